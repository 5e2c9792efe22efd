# The files that make the application a desktop citizen once installed (desktop entry, metainfo,
# man page, licence), `make uninstall`, and the Debian package (`make package`, CPack).
# The executable, its resources and the icon theme are installed by src/entry.

# The date of the release named by the project version, for the metainfo, man page and changelog.
set(DV_RELEASE_DATE 2026-12-22)
set(DV_RELEASE_DATE_RFC2822 "Tue, 22 Dec 2026 00:00:00 +0000")
set(DV_PACKAGE_CONTACT "Duruduze Vav developers <developers@zavorido.app>")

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
find_program(DV_GZIP gzip REQUIRED)
set(DV_MAN_SHARE_DIR ${CMAKE_INSTALL_FULL_DATADIR})
set(DV_MAN_PAGE ${DV_GENERATED_SHARE}/man/man1/${DV_PROGRAM_NAME}.1)
configure_file(${PROJECT_SOURCE_DIR}/resources/${DV_PROGRAM_NAME}.1.in ${DV_MAN_PAGE} @ONLY)
set(DV_CHANGELOG ${DV_PACKAGE_WORK}/changelog)
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/changelog.in ${DV_CHANGELOG} @ONLY)
foreach(plain ${DV_MAN_PAGE} ${DV_CHANGELOG})
  add_custom_command(OUTPUT ${plain}.gz
    COMMAND ${DV_GZIP} -9 -n -c ${plain} > ${plain}.gz
    DEPENDS ${plain})
endforeach()
add_custom_target(dv_package_files ALL DEPENDS ${DV_MAN_PAGE}.gz ${DV_CHANGELOG}.gz
                  ${DV_DESKTOP_TRANSLATED} ${DV_METAINFO})
install(FILES ${DV_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# --- licence: the Debian copyright file, and the changelog Debian wants beside it ---------------
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/copyright ${DV_CHANGELOG}.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- make uninstall ----------------------------------------------------------------------------
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DDV_MANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -DDV_CREATED_DIRS=${DV_CREATED_DIRS_FILE}
          -P ${CMAKE_CURRENT_LIST_DIR}/DvUninstall.cmake
  COMMENT "Removing the files the last install put in place"
  VERBATIM)

# --- make package: a Debian package built with CPack ------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${DV_PROGRAM_NAME})
set(CPACK_PACKAGE_VENDOR "Duruduze Vav developers")
set(CPACK_PACKAGE_CONTACT "${DV_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${DV_SITE_URL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "status item showing your glimmet earnings")
set(CPACK_PACKAGE_DESCRIPTION
  "Duruduze Vav lives in the desktop panel as one status item and shows what\n\
the companion tool glimmet reports: today's and lifetime earnings, the\n\
tool's health, the current ad, and whether newer versions exist. Its menu\n\
opens the tool's reports, runs its live watch and self-update in a\n\
terminal, and turns starting at login on or off.")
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
include(CPack)

# --- checks of the installed files --------------------------------------------------------------
if(BUILD_TESTING AND DV_BUILD_LINUX)  # the checks need the application
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/package ${CMAKE_BINARY_DIR}/tests/package)
endif()
