#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <array>
#include <optional>
#include <string>

#include "platform/color.h"
#include "platform/linux/gobject_ptr.h"

namespace dv::platform::gtk {

// The icons shipped in the resources' icons/ directory.
// Panel: duruduze-vav-symbolic (earnings) and duruduze-vav-dim-symbolic (placeholder and
// offline), found by the panel through the indicator's icon theme path.
// Menu: menu-<colour>.png, one small dot per system colour, carried by styled menu rows
// because the exported menu drops text colour.
class Icons {
 public:
  explicit Icons(std::optional<std::string> directory);

  const std::optional<std::string>& directory() const { return directory_; }
  static const char* panelIconName(const Color& color);
  // Null when the file is missing or unreadable.
  GdkPixbuf* menuDot(const Color& color) const;

 private:
  std::optional<std::string> directory_;
  std::array<GObjectPtr<GdkPixbuf>, 5> dots_;
};

}  // namespace dv::platform::gtk
