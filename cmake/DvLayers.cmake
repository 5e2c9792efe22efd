# Each layer's library exposes its own headers only. Sources include headers by their path from
# src/ ("reports/status.h", "platform/linux/icons.h"); instead of one include root for all, every
# layer gets a tree of its own under build/include/<target>/ holding links to just its headers,
# and only that tree goes on the target's public include path. A layer sees another's headers
# only by linking it, so a header of a layer it may not use is simply not found.
#
# The trees are made at configure time; the globs are re-checked at every build
# (CONFIGURE_DEPENDS), so a new header shows up without a manual re-configure.
# scripts/check-layers holds the same picture as a table of folders, for the test suite.

# dv_layer_headers(<target> <folder> <include prefix> [ONLY <names>...] [EXCEPT <names>...])
#   Links the headers of <folder> (not of its subfolders) as <include prefix>/<name>.h in the
#   target's tree. ONLY takes just the named headers; EXCEPT leaves the named ones out.
function(dv_layer_headers target folder prefix)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "ONLY;EXCEPT")
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  # Links only, never the files they point to: a stale link goes with the tree.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${prefix})
  if(arg_ONLY)
    list(TRANSFORM arg_ONLY PREPEND ${folder}/ OUTPUT_VARIABLE headers)
  else()
    file(GLOB headers CONFIGURE_DEPENDS ${folder}/*.h)
  endif()
  foreach(header IN LISTS headers)
    cmake_path(GET header FILENAME name)
    if(NOT name IN_LIST arg_EXCEPT)
      file(CREATE_LINK ${header} ${root}/${prefix}/${name} SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
