#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <array>
#include <optional>
#include <string>

#include "platform/color.h"
#include "platform/linux/gobject_ptr.h"

namespace dv::platform::gtk {

// The icons shipped with the application. `directory` is <share>/duruduze-vav/icons.
// Panel: app.zavorido.DuruduzeVav-symbolic (earnings) and app.zavorido.DuruduzeVav-dim-symbolic
// (placeholder and offline), themed icons in <share>/icons/hicolor/symbolic/apps; the panel
// finds them through the indicator's icon theme path, <share>/icons, which also makes an
// uninstalled build tree or an unusual prefix work.
// Menu: menu-<colour>.png in `directory`, one small dot per system colour, carried by styled
// menu rows because the exported menu drops text colour.
class Icons {
 public:
  explicit Icons(std::optional<std::string> directory);

  const std::optional<std::string>& directory() const { return directory_; }
  // The icon theme base directory (holding hicolor/), absent without `directory`.
  const std::optional<std::string>& themeDirectory() const { return themeDirectory_; }
  static const char* panelIconName(const Color& color);
  // Null when the file is missing or unreadable.
  GdkPixbuf* menuDot(const Color& color) const;

 private:
  std::optional<std::string> directory_;
  std::optional<std::string> themeDirectory_;
  std::array<GObjectPtr<GdkPixbuf>, 5> dots_;
};

}  // namespace dv::platform::gtk
