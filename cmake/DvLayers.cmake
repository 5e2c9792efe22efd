# Each layer's library exposes its own headers only. Sources include headers by their path from
# src/ ("reports/status.h", "platform/linux/gio/icons.h"); instead of one include root for all,
# every layer gets a tree of its own under build/include/<target>/ holding links to just its
# headers, and only that tree goes on the target's public include path. A layer sees another's
# headers only by linking it, so a header of a layer it may not use is simply not found.
#
# The trees are made at configure time; the globs are re-checked at every build
# (CONFIGURE_DEPENDS), so a new header shows up without a manual re-configure.
#
# The same link graph is the layer rule's only table: dv_write_include_graph() writes each
# target's sources and include path to build/include_graph.json, and scripts/check-layers reads
# every #include against it (see docs/architecture.md, "How the rule is kept").

# dv_layer_headers(<target> <folder> <include prefix> [INTERNAL <names>...])
#   Links the headers of <folder> (not of its subfolders: a subfolder is a layer of its own) as
#   <include prefix>/<name>.h in the target's tree. INTERNAL names headers for the library's own
#   sources only: they go in a private tree, which other layers never see.
function(dv_layer_headers target folder prefix)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "INTERNAL")
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  set(internal_root ${CMAKE_BINARY_DIR}/include/${target}.internal)
  # Links only, never the files they point to: a stale link goes with the tree.
  file(REMOVE_RECURSE ${root} ${internal_root})
  file(MAKE_DIRECTORY ${root}/${prefix})
  file(GLOB headers CONFIGURE_DEPENDS ${folder}/*.h)
  foreach(header IN LISTS headers)
    cmake_path(GET header FILENAME name)
    if(name IN_LIST arg_INTERNAL)
      file(MAKE_DIRECTORY ${internal_root}/${prefix})
      file(CREATE_LINK ${header} ${internal_root}/${prefix}/${name} SYMBOLIC)
    else()
      file(CREATE_LINK ${header} ${root}/${prefix}/${name} SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
    if(arg_INTERNAL)
      target_include_directories(${target} PRIVATE ${internal_root})
    endif()
  endif()
  # The folder's headers belong to this target even where no source of it is compiled.
  set_property(GLOBAL APPEND PROPERTY DV_LAYER_FOLDERS "${target}=${folder}")
endfunction()

function(dv_collect_targets directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    dv_collect_targets(${subdirectory} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# dv_write_include_graph(<output>)
#   Writes, for every C/C++ target of the build, the folder it is defined in, the files it
#   compiles, the folders whose headers are its own and the include path the compiler gives it
#   (the link graph's result), as JSON.
#   Called once, after every target is defined.
function(dv_write_include_graph output)
  dv_collect_targets(${PROJECT_SOURCE_DIR} targets)
  get_property(layer_folders GLOBAL PROPERTY DV_LAYER_FOLDERS)
  set(entries "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE|INTERFACE_LIBRARY)$")
      continue()
    endif()
    get_target_property(directory ${target} SOURCE_DIR)
    set(sources "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(listed ${target} SOURCES)
      foreach(source IN LISTS listed)
        if(source MATCHES "\\.(c|cc|cpp|h)$")
          cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${directory} NORMALIZE)
          list(APPEND sources "\"${source}\"")
        endif()
      endforeach()
    endif()
    set(folders "")
    foreach(pair IN LISTS layer_folders)
      if(pair MATCHES "^${target}=(.*)$")
        list(APPEND folders "\"${CMAKE_MATCH_1}\"")
      endif()
    endforeach()
    if(NOT sources AND NOT folders)
      continue()
    endif()
    if(type STREQUAL "INTERFACE_LIBRARY")
      set(property INTERFACE_INCLUDE_DIRECTORIES)
    else()
      set(property INCLUDE_DIRECTORIES)
    endif()
    list(JOIN sources ", " sources)
    list(JOIN folders ", " folders)
    set(include_path "$<TARGET_PROPERTY:${target},${property}>")
    list(APPEND entries
      "  \"${target}\": {\"directory\": \"${directory}\", \"sources\": [${sources}], \"folders\": [${folders}], \"include_path\": \"$<JOIN:${include_path},|>\"}")
  endforeach()
  list(JOIN entries ",\n" entries)
  file(GENERATE OUTPUT ${output} CONTENT "{\n${entries}\n}\n")
endfunction()
