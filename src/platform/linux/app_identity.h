#pragma once

// The names both processes go by: the resident one and the window helper.

namespace dv::platform::gtk {

// The application id: the D-Bus names, the desktop and autostart entries' names, the icon.
inline constexpr const char* kAppId = "app.zavorido.DuruduzeVav";
// The executable's name, also the preferences directory's (kept so no preference is lost).
inline constexpr const char* kProgramName = "duruduze-vav";
inline constexpr const char* kAppName = "Duruduze Vav";

}  // namespace dv::platform::gtk
