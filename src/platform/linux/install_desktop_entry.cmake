# Runs at install time: writes <prefix>/share/applications/duruduze-vav.desktop naming the
# installed executable and icon. Needs DV_DESKTOP_TEMPLATE and DV_DESKTOP_WORK.
set(exe "${CMAKE_INSTALL_PREFIX}/bin/duruduze-vav")
# Exec: one argument quoted by the desktop-entry rules ('"', '`', '$', '\' escaped, '%' doubled),
# then the key-file escaping, which doubles every backslash once more.
string(REPLACE "\\" "\\\\" exe "${exe}")
string(REPLACE "\"" "\\\"" exe "${exe}")
string(REPLACE "`" "\\`" exe "${exe}")
string(REPLACE "$" "\\$" exe "${exe}")
string(REPLACE "%" "%%" exe "${exe}")
string(REPLACE "\\" "\\\\" exe "${exe}")
set(DV_DESKTOP_EXEC "\"${exe}\"")
set(icon "${CMAKE_INSTALL_PREFIX}/share/duruduze-vav/icons/duruduze-vav.svg")
string(REPLACE "\\" "\\\\" DV_DESKTOP_ICON "${icon}")
configure_file(${DV_DESKTOP_TEMPLATE} ${DV_DESKTOP_WORK}/duruduze-vav.desktop @ONLY)
file(INSTALL ${DV_DESKTOP_WORK}/duruduze-vav.desktop
     DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications")
