#include "platform/linux/icons.h"

#include <glib.h>

namespace dv::platform::gtk {
namespace {

constexpr std::array<const char*, 5> kDotNames = {"label", "secondary", "green", "yellow", "red"};

std::size_t slot(SystemColor color) {
  return static_cast<std::size_t>(color);
}

std::optional<std::string> readBytes(const std::string& path) {
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return std::nullopt;
  std::string bytes(contents, length);
  g_free(contents);
  return bytes;
}

}  // namespace

Icons::Icons(std::optional<std::string> directory) : directory_(std::move(directory)) {
  static_assert(kDotNames.size() == static_cast<std::size_t>(SystemColor::red) + 1);
  if (!directory_) return;
  gchar* theme = g_canonicalize_filename("../../icons", directory_->c_str());
  themeDirectory_ = theme;
  g_free(theme);
  for (std::size_t i = 0; i < kDotNames.size(); ++i) {
    dots_[i] = readBytes(*directory_ + "/menu-" + kDotNames[i] + ".png");
  }
}

std::string Icons::panelIconName(Health health) {
  switch (health) {
    case Health::healthy:
      return std::string(kPanelIconPrefix) + "healthy";
    case Health::degraded:
      return std::string(kPanelIconPrefix) + "degraded";
    case Health::failing:
      return std::string(kPanelIconPrefix) + "failing";
    case Health::unknown:
      break;
  }
  return std::string(kPanelIconPrefix) + "unknown";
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
