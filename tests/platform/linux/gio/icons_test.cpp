// The panel icon's pixmaps as the build writes them, read back by the resident process.

#include "platform/linux/gio/icons.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/desktop/desktop_support.h"

namespace dv::platform::gio {
namespace {

using testing::TempDir;
using testing::writeFile;

std::string bigEndian(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::string record(std::uint32_t width, std::uint32_t height, char fill) {
  return bigEndian(width) + bigEndian(height) + std::string(std::size_t{width} * height * 4, fill);
}

// <dir>/share/duruduze-vav/icons, with the theme beside it, as the item is given its directory.
struct IconDirectory {
  TempDir root;
  std::string path = root.path() + "/icons";
  IconDirectory() { g_mkdir_with_parents(path.c_str(), 0755); }
  void write(const std::string& health, const std::string& bytes) {
    writeFile(path + "/panel-" + health + ".pixmaps", bytes);
  }
};

TEST(Icons, PanelPixmapsAreReadSizeBySizeAsTheBuildWroteThem) {
  IconDirectory dir;
  dir.write("failing", record(2, 1, 'a') + record(3, 3, 'b'));
  const Icons icons(dir.path);
  const IconPixmaps pixmaps = icons.panelPixmaps(Health::failing);
  ASSERT_EQ(pixmaps.size(), 2u);
  EXPECT_EQ(pixmaps[0].width, 2);
  EXPECT_EQ(pixmaps[0].height, 1);
  EXPECT_EQ(pixmaps[0].argb, std::string(8, 'a'));
  EXPECT_EQ(pixmaps[1].width, 3);
  EXPECT_EQ(pixmaps[1].argb, std::string(36, 'b'));
  // Each health has a file of its own.
  EXPECT_TRUE(icons.panelPixmaps(Health::healthy).empty());
}

// A damaged file costs the sizes from the damage on, never a crash or a huge allocation.
TEST(Icons, ADamagedPixmapFileKeepsOnlyTheSizesBeforeTheDamage) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t kept;
  };
  for (const Case& c : {
           Case{"cut short", record(2, 2, 'a') + record(4, 4, 'b').substr(0, 40), 1},
           Case{"cut in a header", record(2, 2, 'a') + bigEndian(4), 1},
           Case{"zero width", bigEndian(0) + bigEndian(4) + record(1, 1, 'a'), 0},
           Case{"absurd size", record(1, 1, 'a') + bigEndian(0xffffffff) + bigEndian(0xffffffff),
                1},
           Case{"empty", "", 0},
       }) {
    IconDirectory dir;
    dir.write("degraded", c.bytes);
    EXPECT_EQ(Icons(dir.path).panelPixmaps(Health::degraded).size(), c.kept) << c.name;
  }
  EXPECT_TRUE(Icons(std::nullopt).panelPixmaps(Health::degraded).empty());
  IconDirectory none;
  EXPECT_TRUE(Icons(none.path).panelPixmaps(Health::degraded).empty());
}

}  // namespace
}  // namespace dv::platform::gio
