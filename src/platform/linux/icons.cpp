#include "platform/linux/icons.h"

#include <glib.h>

namespace dv::platform::gtk {
namespace {

constexpr std::array<const char*, 5> kDotNames = {"label", "secondary", "green", "yellow", "red"};

std::size_t slot(SystemColor color) {
  return static_cast<std::size_t>(color);
}

}  // namespace

Icons::Icons(std::optional<std::string> directory) : directory_(std::move(directory)) {
  static_assert(kDotNames.size() == static_cast<std::size_t>(SystemColor::red) + 1);
  if (!directory_) return;
  gchar* theme = g_canonicalize_filename("../../icons", directory_->c_str());
  themeDirectory_ = theme;
  g_free(theme);
  for (std::size_t i = 0; i < kDotNames.size(); ++i) {
    std::string path = *directory_ + "/menu-" + kDotNames[i] + ".png";
    dots_[i] = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_file(path.c_str(), nullptr));
  }
}

const char* Icons::panelIconName(const Color& color) {
  return color.system == SystemColor::secondaryLabel ? "app.zavorido.DuruduzeVav-dim-symbolic"
                                                     : "app.zavorido.DuruduzeVav-symbolic";
}

GdkPixbuf* Icons::menuDot(const Color& color) const {
  return dots_[slot(color.system)].get();
}

}  // namespace dv::platform::gtk
