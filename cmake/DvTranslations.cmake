# The translations (po/): each language's catalogue compiled at build time into
# build/share/locale/<lang>/LC_MESSAGES/duruduze-vav.mo, where an uninstalled build finds it
# beside its resources (build/share/duruduze-vav), and installed as
# <prefix>/share/locale/<lang>/LC_MESSAGES/duruduze-vav.mo (by DvPackage.cmake, once it has
# recorded the directories an install creates). The desktop entry and the metainfo
# get their translations from the same catalogues (dv_translate_desktop, dv_translate_metainfo).
# `pot` (make pot) writes po/duruduze-vav.pot anew from the files in po/POTFILES.
find_program(DV_MSGFMT msgfmt REQUIRED)
set(DV_PO_DIR ${PROJECT_SOURCE_DIR}/po)
set(DV_GETTEXT_DOMAIN ${DV_PROGRAM_NAME})  # the same name as dv::i18n::kDomain
# The application looks for its catalogues as its resources' ../locale.
set(DV_INSTALL_LOCALEDIR ${CMAKE_INSTALL_DATADIR}/locale)
set(DV_LOCALE_BUILD_DIR ${CMAKE_BINARY_DIR}/${DV_INSTALL_LOCALEDIR})

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DV_PO_DIR}/LINGUAS)
file(STRINGS ${DV_PO_DIR}/LINGUAS DV_LINGUAS REGEX "^[^#]")
string(REPLACE " " ";" DV_LINGUAS "${DV_LINGUAS}")
set(DV_PO_FILES)
set(DV_MO_FILES)
set(DV_LOCALE_INSTALL_DIRS)  # what an install may create, for uninstall
foreach(lang IN LISTS DV_LINGUAS)
  set(po ${DV_PO_DIR}/${lang}.po)
  set(mo ${DV_LOCALE_BUILD_DIR}/${lang}/LC_MESSAGES/${DV_GETTEXT_DOMAIN}.mo)
  # --check: a translation whose placeholders, format or header are wrong fails the build.
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DV_LOCALE_BUILD_DIR}/${lang}/LC_MESSAGES
    COMMAND ${DV_MSGFMT} --check -o ${mo} ${po}
    DEPENDS ${po} VERBATIM)
  list(APPEND DV_PO_FILES ${po})
  list(APPEND DV_MO_FILES ${mo})
  list(APPEND DV_LOCALE_INSTALL_DIRS ${DV_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES)
endforeach()
add_custom_target(dv_translations ALL DEPENDS ${DV_MO_FILES})

# dv_translate_desktop(<template> <output>): the desktop entry with every language's
# GenericName, Comment and Keywords.
function(dv_translate_desktop template output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${DV_MSGFMT} --desktop --template=${template} -d ${DV_PO_DIR} -o ${output}
    DEPENDS ${template} ${DV_PO_FILES} ${DV_PO_DIR}/LINGUAS VERBATIM)
endfunction()

# dv_translate_metainfo(<template> <output>): the metainfo with every language's texts, by
# AppStream's rules for what is translated (metainfo.its, found from the file's name).
function(dv_translate_metainfo template output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${DV_MSGFMT} --xml --template=${template} -d ${DV_PO_DIR} -o ${output}
    DEPENDS ${template} ${DV_PO_FILES} ${DV_PO_DIR}/LINGUAS VERBATIM)
endfunction()

add_custom_target(pot
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/update-pot
  COMMENT "Writing po/duruduze-vav.pot from the files in po/POTFILES"
  VERBATIM)
