#pragma once

#include <array>
#include <optional>
#include <string>

#include "build_info.h"
#include "platform/color.h"
#include "platform/linux/gio/status_notifier_item.h"
#include "platform/status_item.h"

namespace dv::platform::gio {

// The themed names of the panel icons (hicolor/scalable/apps) begin with this, looked up by the
// host in the icon theme path and, once installed, in the desktop's icon theme.
using build::kPanelIconPrefix;
// The application's own icon, for notifications, under the icon theme path.
using build::kAppIconFile;

// The icons shipped with the application. `directory` is <share>/duruduze-vav/icons; the icon
// theme path is <share>/icons, which also makes an uninstalled build tree or an unusual prefix
// work. Menu: menu-<colour>.png in `directory`, one small dot per system colour, carried by
// styled menu rows because the exported menu drops text colour. The dots are read once, at
// construction, as the PNG bytes the exported menu sends. Panel: panel-<health>.pixmaps in
// `directory`, the panel icon drawn at the build (see tools/render_pixmaps.cpp), read when asked.
class Icons {
 public:
  explicit Icons(std::optional<std::string> directory);

  const std::optional<std::string>& directory() const { return directory_; }
  // The icon theme base directory (holding hicolor/), absent without `directory`.
  const std::optional<std::string>& themeDirectory() const { return themeDirectory_; }
  // One icon per health, each in colours of its own that read on light and dark panels alike,
  // so no host needs to recolour it.
  static std::string panelIconName(Health health);
  // The same icon at every size the build drew; empty when the file is missing or unreadable,
  // and only the sizes before the first damaged one.
  IconPixmaps panelPixmaps(Health health) const;
  // Null when the file was missing or unreadable.
  const std::string* menuDot(const Color& color) const;
  // The application icon's path; empty when there is none.
  std::string appIconFile() const;

 private:
  std::optional<std::string> directory_;
  std::optional<std::string> themeDirectory_;
  std::array<std::optional<std::string>, 5> dots_;
};

}  // namespace dv::platform::gio
