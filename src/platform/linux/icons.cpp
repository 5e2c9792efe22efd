/*
 * Loads the dot images up front, so that menuDot merely indexes an array by colour. Without a
 * directory, menuDot gives null and appIconFile an empty string.
 */
#include "platform/linux/icons.h"

#include <glib.h>

#include "platform/linux/read_file.h"

namespace dv::platform::gtk {
namespace {

// Indexed by SystemColor's value, so the order must follow the enum; the static_assert checks only
// that red is the last of five.
constexpr std::array<const char*, 5> kDotNames = {"label", "secondary", "green", "yellow", "red"};

std::size_t slot(SystemColor color) {
  return static_cast<std::size_t>(color);
}

}  // namespace

Icons::Icons(std::optional<std::string> directory) : directory_(std::move(directory)) {
  static_assert(kDotNames.size() == static_cast<std::size_t>(SystemColor::red) + 1);
  if (!directory_) return;
  // From /usr/share/app/icons this gives /usr/share/icons; the path is worked out as text, so
  // neither directory has to exist.
  gchar* theme = g_canonicalize_filename("../../icons", directory_->c_str());
  themeDirectory_ = theme;
  g_free(theme);
  for (std::size_t i = 0; i < kDotNames.size(); ++i) {
    std::string told;
    dots_[i] = readFileOrTell(*directory_ + "/menu-" + kDotNames[i] + ".png", &told);
  }
}

const char* Icons::panelIconName(const Color& color) {
  return color.system == SystemColor::secondaryLabel ? kDimPanelIconName : kPanelIconName;
}

const std::string* Icons::menuDot(const Color& color) const {
  const auto& dot = dots_[slot(color.system)];
  return dot ? &*dot : nullptr;
}

std::string Icons::appIconFile() const {
  if (!themeDirectory_) return {};
  std::string path = *themeDirectory_ + "/" + kAppIconFile;
  return g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR) ? path : std::string();
}

}  // namespace dv::platform::gtk
