#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/color.h"

namespace dv::platform::gtk {

// The themed names of the panel icons, looked up by the host in the icon theme path (and, once
// installed, in the desktop's icon theme): the figures, and the placeholder and offline state.
inline constexpr const char* kPanelIconName = "duruduze-vav-symbolic";
inline constexpr const char* kDimPanelIconName = "duruduze-vav-dim-symbolic";
// The application's own icon, for notifications.
inline constexpr const char* kAppIconFile = "duruduze-vav.svg";

// The icons shipped in the resources' icons/ directory. Menu: menu-<colour>.png, one small dot
// per system colour, carried by styled menu rows because the exported menu drops text colour.
// The dots are read once, at construction, as the PNG bytes the exported menu sends.
class Icons {
 public:
  explicit Icons(std::optional<std::string> directory);

  const std::optional<std::string>& directory() const { return directory_; }
  static const char* panelIconName(const Color& color);
  // Null when the file was missing or unreadable.
  const std::string* menuDot(const Color& color) const;
  // The application icon's path; empty when there is none.
  std::string appIconFile() const;

 private:
  std::optional<std::string> directory_;
  std::array<std::optional<std::string>, 5> dots_;
};

}  // namespace dv::platform::gtk
