#pragma once

// The names both processes go by: the resident one and the window helper. Their one home is the
// build (build_info.h); these are the backend's names for them.

#include "build_info.h"

namespace dv::platform::glib {

// The application id: the D-Bus names, the desktop and autostart entries' names, the icon.
using build::kAppId;
using build::kAppName;
// The executable's name, also the preferences directory's (kept so no preference is lost).
using build::kProgramName;

}  // namespace dv::platform::glib
