# Runs at install time: writes <prefix>/share/applications/<app id>.desktop naming the installed
# executable, known only now (--prefix, or CPack's /usr). Needs DV_DESKTOP_TEMPLATE (the entry
# with every other key filled in), DV_DESKTOP_NAME (its file name), DV_PROGRAM_NAME,
# DV_DESKTOP_WORK, DV_DESKTOP_BINDIR and DV_DESKTOP_APPDIR (both relative to the prefix).
set(exe "${CMAKE_INSTALL_PREFIX}/${DV_DESKTOP_BINDIR}/${DV_PROGRAM_NAME}")
# Exec: one argument quoted by the desktop-entry rules ('"', '`', '$', '\' escaped, '%' doubled),
# then the key-file escaping, which doubles every backslash once more. The login item quotes the
# same way (quoteExecArgument, then GKeyFile's escaping).
string(REPLACE "\\" "\\\\" exe "${exe}")
string(REPLACE "\"" "\\\"" exe "${exe}")
string(REPLACE "`" "\\`" exe "${exe}")
string(REPLACE "$" "\\$" exe "${exe}")
string(REPLACE "%" "%%" exe "${exe}")
string(REPLACE "\\" "\\\\" exe "${exe}")
set(DV_DESKTOP_EXEC "\"${exe}\"")
configure_file(${DV_DESKTOP_TEMPLATE} ${DV_DESKTOP_WORK}/${DV_DESKTOP_NAME} @ONLY)
file(INSTALL ${DV_DESKTOP_WORK}/${DV_DESKTOP_NAME}
     DESTINATION "${CMAKE_INSTALL_PREFIX}/${DV_DESKTOP_APPDIR}")
