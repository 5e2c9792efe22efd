/*
 * Turns the icon files of one directory into names, PNG bytes, pixmaps and a path. The constructor
 * derives the theme path and caches the menu dots, so looking one up touches no disk, while panel
 * pixmaps are read and parsed again at each call. Without a directory the results are empty or
 * null, except the panel icon name, which needs none.
 */
#include "platform/linux/gio/icons.h"

#include <glib.h>

#include <cstdint>

#include "platform/linux/gio/read_file.h"

namespace dv::platform::gio {
namespace {

// Indexed by the SystemColor value, so the order must follow the enum; the assertion in the
// constructor checks only the count.
constexpr std::array<const char*, 5> kDotNames = {"label", "secondary", "green", "yellow", "red"};

std::size_t slot(SystemColor color) {
  return static_cast<std::size_t>(color);
}

// Larger than any panel draws an icon; a bigger figure means a damaged file.
constexpr std::uint32_t kLargestPixmap = 1024;

const char* healthWord(Health health) {
  switch (health) {
    case Health::healthy:
      return "healthy";
    case Health::degraded:
      return "degraded";
    case Health::failing:
      return "failing";
    case Health::unknown:
      break;
  }
  return "unknown";
}

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

}  // namespace

Icons::Icons(std::optional<std::string> directory) : directory_(std::move(directory)) {
  static_assert(kDotNames.size() == static_cast<std::size_t>(SystemColor::red) + 1);
  if (!directory_) return;
  // From /usr/share/duruduze-vav/icons this gives /usr/share/icons.
  g_autofree gchar* theme = g_canonicalize_filename("../../icons", directory_->c_str());
  themeDirectory_ = theme;
  for (std::size_t i = 0; i < kDotNames.size(); ++i) {
    std::string told;
    dots_[i] = readFileOrTell(*directory_ + "/menu-" + kDotNames[i] + ".png", &told);
  }
}

std::string Icons::panelIconName(Health health) {
  return std::string(kPanelIconPrefix) + healthWord(health);
}

IconPixmaps Icons::panelPixmaps(Health health) const {
  IconPixmaps pixmaps;
  if (!directory_) return pixmaps;
  std::string told;
  const std::optional<std::string> bytes =
      readFileOrTell(*directory_ + "/panel-" + healthWord(health) + ".pixmaps", &told);
  if (!bytes) return pixmaps;
  std::size_t at = 0;
  // `at` never passes the end, so the unsigned subtraction cannot wrap; fewer than 8 leftover
  // bytes are ignored.
  while (bytes->size() - at >= 8) {
    const std::uint32_t width = bigEndian(*bytes, at);
    const std::uint32_t height = bigEndian(*bytes, at + 4);
    if (width == 0 || height == 0 || width > kLargestPixmap || height > kLargestPixmap) break;
    // Four bytes per pixel: a 22 by 22 icon takes 1936 bytes, and `at` then advances by 1944,
    // header included.
    const std::size_t length = std::size_t{width} * height * 4;
    if (bytes->size() - at - 8 < length) break;
    pixmaps.push_back({static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                       bytes->substr(at + 8, length)});
    at += 8 + length;
  }
  return pixmaps;
}

const std::string* Icons::menuDot(const Color& color) const {
  const auto& dot = dots_[slot(color.system)];
  // Points into the cache, so it is valid only while this object lives.
  return dot ? &*dot : nullptr;
}

std::string Icons::appIconFile() const {
  if (!themeDirectory_) return {};
  std::string path = *themeDirectory_ + "/" + kAppIconFile;
  return g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR) ? path : std::string();
}

}  // namespace dv::platform::gio
