# Runs at install time: writes <prefix>/share/applications/app.zavorido.DuruduzeVav.desktop naming
# the installed executable, known only now (--prefix, or CPack's /usr). Needs DV_DESKTOP_TEMPLATE,
# DV_DESKTOP_WORK, DV_DESKTOP_BINDIR and DV_DESKTOP_APPDIR (both relative to the prefix).
set(exe "${CMAKE_INSTALL_PREFIX}/${DV_DESKTOP_BINDIR}/duruduze-vav")
# Exec: one argument quoted by the desktop-entry rules ('"', '`', '$', '\' escaped, '%' doubled),
# then the key-file escaping, which doubles every backslash once more.
string(REPLACE "\\" "\\\\" exe "${exe}")
string(REPLACE "\"" "\\\"" exe "${exe}")
string(REPLACE "`" "\\`" exe "${exe}")
string(REPLACE "$" "\\$" exe "${exe}")
string(REPLACE "%" "%%" exe "${exe}")
string(REPLACE "\\" "\\\\" exe "${exe}")
set(DV_DESKTOP_EXEC "\"${exe}\"")
configure_file(${DV_DESKTOP_TEMPLATE} ${DV_DESKTOP_WORK}/app.zavorido.DuruduzeVav.desktop @ONLY)
file(INSTALL ${DV_DESKTOP_WORK}/app.zavorido.DuruduzeVav.desktop
     DESTINATION "${CMAKE_INSTALL_PREFIX}/${DV_DESKTOP_APPDIR}")
