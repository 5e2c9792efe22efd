# Runs at install time: writes <prefix>/share/man/man1/duruduze-vav.1.gz naming the installed
# files, known only now (--prefix, or CPack's /usr). Needs DV_MAN_TEMPLATE (the page with every
# other name filled in), DV_MAN_WORK, DV_MAN_DATADIR and DV_MAN_DESTINATION (both relative to
# the prefix) and DV_GZIP.
set(share "${CMAKE_INSTALL_PREFIX}/${DV_MAN_DATADIR}")
# Set as one quoted roff argument: a backslash is \e, a double quote \(dq, a hyphen \- (so that
# it is not broken or drawn as a dash).
string(REPLACE "\\" "\\e" share "${share}")
string(REPLACE "\"" "\\(dq" share "${share}")
string(REPLACE "-" "\\-" share "${share}")
set(DV_MAN_SHARE_DIR "${share}")
get_filename_component(name "${DV_MAN_TEMPLATE}" NAME_WLE)
configure_file("${DV_MAN_TEMPLATE}" "${DV_MAN_WORK}/${name}" @ONLY)
execute_process(COMMAND "${DV_GZIP}" -9 -n -c "${DV_MAN_WORK}/${name}"
                OUTPUT_FILE "${DV_MAN_WORK}/${name}.gz" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${DV_MAN_WORK}/${name}: ${status}")
endif()
file(INSTALL "${DV_MAN_WORK}/${name}.gz" DESTINATION "${CMAKE_INSTALL_PREFIX}/${DV_MAN_DESTINATION}")
