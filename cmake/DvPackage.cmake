# The files that make the application a desktop citizen once installed (desktop entry, metainfo,
# man page, licence), `make uninstall`, and the Debian package (`make package`, CPack).
# The executable, its resources and the icon theme are installed by src/entry.

# The date of the release named by the project version, for the metainfo and the man page.
set(DV_RELEASE_DATE 2026-12-22)
set(DV_PACKAGE_CONTACT "Duruduze Vav developers <developers@zavorido.app>")
# Off in the Debian source package's build, where debhelper installs debian/copyright and
# debian/changelog itself.
option(DV_INSTALL_DOC_FILES "Install the licence and changelog in share/doc/duruduze-vav" ON)

# debian/ is the one source of the changelog, the licence and the package's description, for
# the Debian source package and CPack's packages alike.
set(DV_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/debian)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${DV_DEBIAN_DIR}/changelog ${DV_DEBIAN_DIR}/control)
file(STRINGS ${DV_DEBIAN_DIR}/changelog dv_changelog_top LIMIT_COUNT 1)
if(NOT dv_changelog_top MATCHES "^${DV_PROGRAM_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "debian/changelog begins with \"${dv_changelog_top}\": its newest entry "
                      "must be the release ${PROJECT_VERSION} that project() names")
endif()
# The binary package's Description: the summary after the field name, then the lines that
# continue it (a space first; " ." an empty line).
file(STRINGS ${DV_DEBIAN_DIR}/control dv_control)
set(DV_PACKAGE_SUMMARY)
set(DV_PACKAGE_DESCRIPTION)
set(dv_in_description OFF)
foreach(line IN LISTS dv_control)
  if(line MATCHES "^Description: (.*)$")
    set(DV_PACKAGE_SUMMARY "${CMAKE_MATCH_1}")
    set(dv_in_description ON)
  elseif(dv_in_description AND line MATCHES "^ (.*)$")
    set(text "${CMAKE_MATCH_1}")
    if(text STREQUAL ".")
      set(text "")
    endif()
    string(APPEND DV_PACKAGE_DESCRIPTION "${text}\n")
  else()
    set(dv_in_description OFF)
  endif()
endforeach()
string(STRIP "${DV_PACKAGE_DESCRIPTION}" DV_PACKAGE_DESCRIPTION)
if(NOT DV_PACKAGE_SUMMARY OR NOT DV_PACKAGE_DESCRIPTION)
  message(FATAL_ERROR "debian/control has no Description with a summary and a text")
endif()

set(DV_GENERATED_SHARE ${CMAKE_BINARY_DIR}/share)
set(DV_PACKAGE_WORK ${CMAKE_BINARY_DIR}/package-files)
include(${CMAKE_CURRENT_LIST_DIR}/DvTranslations.cmake)

# --- the directories an install creates, so that uninstall can take them away again -----------
# Recorded before anything is copied, beside the install manifest and named like it (an install
# of one component writes install_manifest_<component>.txt); a staged install (DESTDIR, as CPack
# does) is thrown away whole and records nothing.
set(DV_CREATED_DIRS_FILE ${CMAKE_BINARY_DIR}/install_created_dirs.txt)
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    set(record \"${CMAKE_BINARY_DIR}/install_created_dirs.txt\")
    if(CMAKE_INSTALL_COMPONENT)
      set(record \"${CMAKE_BINARY_DIR}/install_created_dirs_\${CMAKE_INSTALL_COMPONENT}.txt\")
    endif()
    set(created)
    if(EXISTS \"\${record}\")
      file(STRINGS \"\${record}\" created)
    endif()
    foreach(dir ${CMAKE_INSTALL_BINDIR} ${DV_INSTALL_HELPERDIR} ${DV_INSTALL_RESOURCEDIR}/icons
                ${DV_INSTALL_ICONDIR}/hicolor/scalable/apps
                ${CMAKE_INSTALL_DATADIR}/applications ${CMAKE_INSTALL_DATADIR}/metainfo
                ${CMAKE_INSTALL_MANDIR}/man1 ${CMAKE_INSTALL_DOCDIR} ${DV_LOCALE_INSTALL_DIRS})
      set(path \"\${CMAKE_INSTALL_PREFIX}/\${dir}\")
      # Up to the first directory that exists: a new prefix is the install's own too.
      while(NOT EXISTS \"\${path}\")
        list(APPEND created \"\${path}\")
        get_filename_component(path \"\${path}\" DIRECTORY)
      endwhile()
    endforeach()
    list(REMOVE_DUPLICATES created)
    list(JOIN created \"\\n\" text)
    file(WRITE \"\${record}\" \"\${text}\\n\")
  endif()")

# --- desktop entry: its Exec names the installed executable, known only when installing -------
# One template for the installed entry and the autostart entry the login item writes: the names
# are filled in now, Exec is left for the install step (and replaced by the login item). The
# installed entry carries the translations; the autostart entry is the English one.
set(DV_DESKTOP_EXEC "@DV_DESKTOP_EXEC@")
set(DV_DESKTOP_TEMPLATE ${DV_PACKAGE_WORK}/${DV_APP_ID}.desktop.in)
configure_file(${PROJECT_SOURCE_DIR}/resources/${DV_APP_ID}.desktop.in ${DV_DESKTOP_TEMPLATE} @ONLY)
set(DV_DESKTOP_TRANSLATED ${DV_PACKAGE_WORK}/translated/${DV_APP_ID}.desktop.in)
dv_translate_desktop(${DV_DESKTOP_TEMPLATE} ${DV_DESKTOP_TRANSLATED})
install(CODE "
  set(DV_DESKTOP_TEMPLATE \"${DV_DESKTOP_TRANSLATED}\")
  set(DV_DESKTOP_NAME \"${DV_APP_ID}.desktop\")
  set(DV_PROGRAM_NAME \"${DV_PROGRAM_NAME}\")
  set(DV_DESKTOP_WORK \"${DV_PACKAGE_WORK}/install\")
  set(DV_DESKTOP_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(DV_DESKTOP_APPDIR \"${CMAKE_INSTALL_DATADIR}/applications\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/DvInstallDesktopEntry.cmake)

# --- metainfo -----------------------------------------------------------------------------------
# Named as the installed file, so that msgfmt finds AppStream's rules for it by its name.
set(DV_METAINFO_TEMPLATE ${DV_PACKAGE_WORK}/metainfo/${DV_APP_ID}.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/resources/${DV_APP_ID}.metainfo.xml.in ${DV_METAINFO_TEMPLATE}
               @ONLY)
set(DV_METAINFO ${DV_GENERATED_SHARE}/metainfo/${DV_APP_ID}.metainfo.xml)
dv_translate_metainfo(${DV_METAINFO_TEMPLATE} ${DV_METAINFO})
install(FILES ${DV_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# --- the translations' catalogues ---------------------------------------------------------------
foreach(lang IN LISTS DV_LINGUAS)
  install(FILES ${DV_LOCALE_BUILD_DIR}/${lang}/LC_MESSAGES/${DV_GETTEXT_DOMAIN}.mo
          DESTINATION ${DV_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES)
endforeach()

# --- man page and changelog, compressed the way Debian ships them (-n: no name or time stamp) --
# The man page names the shipped tool by its installed path, known only when installing (the
# prefix given then, or CPack's /usr), so it is filled in and compressed by the install step.
find_program(DV_GZIP gzip REQUIRED)
set(DV_MAN_SHARE_DIR "@DV_MAN_SHARE_DIR@")
set(DV_MAN_TEMPLATE ${DV_PACKAGE_WORK}/${DV_PROGRAM_NAME}.1.in)
configure_file(${PROJECT_SOURCE_DIR}/resources/${DV_PROGRAM_NAME}.1.in ${DV_MAN_TEMPLATE} @ONLY)
install(CODE "
  set(DV_MAN_TEMPLATE \"${DV_MAN_TEMPLATE}\")
  set(DV_MAN_WORK \"${DV_PACKAGE_WORK}/install\")
  set(DV_MAN_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  set(DV_MAN_DESTINATION \"${CMAKE_INSTALL_MANDIR}/man1\")
  set(DV_GZIP \"${DV_GZIP}\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/DvInstallManPage.cmake)
set(DV_CHANGELOG ${DV_PACKAGE_WORK}/changelog)
configure_file(${DV_DEBIAN_DIR}/changelog ${DV_CHANGELOG} COPYONLY)
add_custom_command(OUTPUT ${DV_CHANGELOG}.gz
  COMMAND ${DV_GZIP} -9 -n -c ${DV_CHANGELOG} > ${DV_CHANGELOG}.gz
  DEPENDS ${DV_CHANGELOG})
add_custom_target(dv_package_files ALL DEPENDS ${DV_CHANGELOG}.gz ${DV_DESKTOP_TRANSLATED}
                  ${DV_METAINFO})

# --- licence: the Debian copyright file, and the changelog Debian wants beside it ---------------
if(DV_INSTALL_DOC_FILES)
  install(FILES ${DV_DEBIAN_DIR}/copyright ${DV_CHANGELOG}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# --- make uninstall ----------------------------------------------------------------------------
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DDV_MANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -DDV_CREATED_DIRS=${DV_CREATED_DIRS_FILE}
          -P ${CMAKE_CURRENT_LIST_DIR}/DvUninstall.cmake
  COMMENT "Removing the files the last install put in place"
  VERBATIM)

# --- make package and make rpm: the Debian and RPM packages built with CPack ------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${DV_PROGRAM_NAME})
set(CPACK_PACKAGE_VENDOR "Duruduze Vav developers")
set(CPACK_PACKAGE_CONTACT "${DV_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${DV_SITE_URL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${DV_PACKAGE_SUMMARY}")
set(CPACK_PACKAGE_DESCRIPTION "${DV_PACKAGE_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DV_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${DV_SITE_URL}")
# The libraries' packages come from dpkg-shlibdeps; Python runs glimmet, which is a script.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS python3)

# The RPM: the libraries it needs found by rpmbuild, python3 as above, and none of the shared
# directories (they belong to the file system's own package), only the ones of its own.
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_URL "${DV_SITE_URL}")
# RPM summaries begin with a capital letter, Debian's do not.
string(SUBSTRING "${DV_PACKAGE_SUMMARY}" 0 1 dv_first)
string(SUBSTRING "${DV_PACKAGE_SUMMARY}" 1 -1 dv_rest)
string(TOUPPER "${dv_first}" dv_first)
set(CPACK_RPM_PACKAGE_SUMMARY "${dv_first}${dv_rest}")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${DV_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_PACKAGE_REQUIRES python3)
set(CPACK_RPM_PACKAGE_AUTOREQ ON)
set(CPACK_RPM_PACKAGE_RELEASE 1)
# The installed files name /usr (desktop entry, man page): not relocatable.
set(CPACK_PACKAGE_RELOCATABLE OFF)
set(CPACK_RPM_PACKAGE_RELOCATABLE OFF)
# The packager, and no /usr/lib/.build-id links (a directory every package would share).
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${DV_PACKAGE_CONTACT}\n%define _build_id_links none")
set(dv_shared_dirs
    /usr/libexec /usr/share/applications /usr/share/metainfo /usr/share/icons
    /usr/share/icons/hicolor /usr/share/icons/hicolor/scalable
    /usr/share/icons/hicolor/scalable/apps /usr/share/man /usr/share/man/man1 /usr/share/locale)
# The licence marked as such; each message catalogue (po/LINGUAS) marked with its language.
set(CPACK_RPM_USER_FILELIST "%license /usr/share/doc/${DV_PROGRAM_NAME}/copyright")
foreach(language IN LISTS DV_LINGUAS)
  list(APPEND dv_shared_dirs /usr/share/locale/${language}
       /usr/share/locale/${language}/LC_MESSAGES)
  list(APPEND CPACK_RPM_USER_FILELIST
       "%lang(${language}) /usr/share/locale/${language}/LC_MESSAGES/${DV_GETTEXT_DOMAIN}.mo")
endforeach()
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION ${dv_shared_dirs})
# debian/changelog, in the RPM's own form: "* Tue Dec 22 2026 Name <mail> - version-release",
# then the entry's lines.
set(dv_rpm_changelog)
set(dv_entry)
file(STRINGS ${DV_DEBIAN_DIR}/changelog dv_lines)
foreach(line IN LISTS dv_lines)
  if(line MATCHES "^[a-z0-9.+-]+ \\(([^)]+)\\)")
    set(dv_version "${CMAKE_MATCH_1}")
    set(dv_entry)
  elseif(line MATCHES "^  \\* (.*)$")
    string(APPEND dv_entry "- ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^    (.*)$")
    string(APPEND dv_entry "  ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^ -- (.+)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    string(APPEND dv_rpm_changelog "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3} "
           "${CMAKE_MATCH_5} ${CMAKE_MATCH_1} - ${dv_version}-${CPACK_RPM_PACKAGE_RELEASE}\n"
           "${dv_entry}\n")
  endif()
endforeach()
file(WRITE ${DV_PACKAGE_WORK}/rpm-changelog "${dv_rpm_changelog}")
set(CPACK_RPM_CHANGELOG_FILE ${DV_PACKAGE_WORK}/rpm-changelog)
include(CPack)

# --- checks of the installed files --------------------------------------------------------------
if(BUILD_TESTING AND DV_BUILD_LINUX)  # the checks need the application
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/package ${CMAKE_BINARY_DIR}/tests/package)
endif()
