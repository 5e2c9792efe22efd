#pragma once

#include <optional>
#include <string>

namespace dv::platform::gtk {

// Gives every window and alert of this process the application's icon (the window manager shows
// a generic one otherwise). The icon comes from the icon theme that belongs to `executable`, the
// helper's own path: the build tree's share/icons beside it, or the install's <prefix>/share/icons;
// with neither, from the desktop's icon theme (an install where the desktop looks anyway).
// Returns the theme directory added to the search path, if any. After gtk_init.
std::optional<std::string> useApplicationIcon(const std::string& executable);

// Reads this process's translated texts from the catalogues that belong to `executable`, found
// the way the icon theme is (<prefix>/share/locale, or build/share/locale beside it); with
// neither, from the system's. Returns the directory used, if any. Before any text is shown.
std::optional<std::string> useTranslations(const std::string& executable);

}  // namespace dv::platform::gtk
