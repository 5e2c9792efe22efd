// Finding the resources, the translations and the window helper from the executable's own
// location, in an installed tree and in the build tree.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/linux/gio/linux_services.h"
#include "support/desktop/desktop_support.h"

namespace dv::platform::gio {
namespace {

using testing::TempDir;
using testing::writeFile;

void makeDirs(const std::string& path) {
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0755);
  }
}

// The temporary directory's real path: what the lookups, which resolve links, hand back.
std::string realPathOf(const TempDir& root) {
  char* real = ::realpath(root.path().c_str(), nullptr);
  const std::string r = real;
  std::free(real);
  return r;
}

// Under `r`: an installed tree (prefix/bin/duruduze-vav, prefix/share/duruduze-vav), a build
// tree (build/duruduze-vav, build/share/duruduze-vav) and links/duruduze-vav, a link to the
// installed executable.
void makeInstalledAndBuildTrees(const std::string& r) {
  makeDirs(r + "/prefix/bin");
  makeDirs(r + "/prefix/share/duruduze-vav");
  writeFile(r + "/prefix/bin/duruduze-vav", "", 0755);
  makeDirs(r + "/build/share/duruduze-vav");
  writeFile(r + "/build/duruduze-vav", "", 0755);
  makeDirs(r + "/links");
  ASSERT_EQ(
      ::symlink((r + "/prefix/bin/duruduze-vav").c_str(), (r + "/links/duruduze-vav").c_str()), 0);
}

TEST(Bundle, ResourcesOfAnInstalledTreeAndOfTheBuildTree) {
  TempDir root;
  const std::string r = realPathOf(root);
  makeInstalledAndBuildTrees(r);
  makeDirs(r + "/bare");
  writeFile(r + "/bare/duruduze-vav", "", 0755);

  EXPECT_EQ(makeBundle(r + "/prefix/bin/duruduze-vav", "1")->resourcesDirectory(),
            r + "/prefix/share/duruduze-vav");
  EXPECT_EQ(makeBundle(r + "/build/duruduze-vav", "1")->resourcesDirectory(),
            r + "/build/share/duruduze-vav");
  EXPECT_EQ(makeBundle(r + "/bare/duruduze-vav", "1")->resourcesDirectory(), std::nullopt);
  // A link to the executable finds the resources of the real one.
  EXPECT_EQ(makeBundle(r + "/links/duruduze-vav", "1")->resourcesDirectory(),
            r + "/prefix/share/duruduze-vav");
  EXPECT_EQ(makeBundle(r + "/missing/duruduze-vav", "1")->resourcesDirectory(), std::nullopt);
}

// The catalogues are the resources' ../locale: <prefix>/share/locale, build/share/locale; a
// tree that has resources but no catalogues has none.
TEST(Bundle, TranslationsBesideTheResources) {
  TempDir root;
  const std::string r = realPathOf(root);
  makeInstalledAndBuildTrees(r);
  makeDirs(r + "/prefix/share/locale/de/LC_MESSAGES");
  makeDirs(r + "/build/share/locale");
  makeDirs(r + "/untranslated/bin");
  makeDirs(r + "/untranslated/share/duruduze-vav");
  writeFile(r + "/untranslated/bin/duruduze-vav", "", 0755);

  EXPECT_EQ(findLocaleDirectory(r + "/prefix/bin/duruduze-vav"), r + "/prefix/share/locale");
  EXPECT_EQ(findLocaleDirectory(r + "/build/duruduze-vav"), r + "/build/share/locale");
  EXPECT_EQ(findLocaleDirectory(r + "/links/duruduze-vav"), r + "/prefix/share/locale");
  EXPECT_EQ(findLocaleDirectory(r + "/untranslated/bin/duruduze-vav"), std::nullopt);
  EXPECT_EQ(findLocaleDirectory(r + "/missing/duruduze-vav"), std::nullopt);
}

TEST(Bundle, WindowHelperBesideTheExecutableElseInLibexec) {
  TempDir root;
  const std::string r = realPathOf(root);
  makeDirs(r + "/prefix/bin");
  makeDirs(r + "/prefix/libexec/duruduze-vav");
  writeFile(r + "/prefix/bin/duruduze-vav", "", 0755);
  writeFile(r + "/prefix/libexec/duruduze-vav/duruduze-vav-windows", "", 0755);
  makeDirs(r + "/build");
  writeFile(r + "/build/duruduze-vav", "", 0755);
  writeFile(r + "/build/duruduze-vav-windows", "", 0755);
  makeDirs(r + "/not-executable/bin");
  makeDirs(r + "/not-executable/libexec/duruduze-vav");
  writeFile(r + "/not-executable/bin/duruduze-vav", "", 0755);
  writeFile(r + "/not-executable/libexec/duruduze-vav/duruduze-vav-windows", "", 0644);
  makeDirs(r + "/links");
  ASSERT_EQ(
      ::symlink((r + "/prefix/bin/duruduze-vav").c_str(), (r + "/links/duruduze-vav").c_str()), 0);

  EXPECT_EQ(findWindowHelper(r + "/prefix/bin/duruduze-vav"),
            r + "/prefix/libexec/duruduze-vav/duruduze-vav-windows");
  EXPECT_EQ(findWindowHelper(r + "/build/duruduze-vav"), r + "/build/duruduze-vav-windows");
  EXPECT_EQ(findWindowHelper(r + "/links/duruduze-vav"),
            r + "/prefix/libexec/duruduze-vav/duruduze-vav-windows");
  EXPECT_EQ(findWindowHelper(r + "/not-executable/bin/duruduze-vav"), std::nullopt);
  EXPECT_EQ(findWindowHelper(r + "/missing/duruduze-vav"), std::nullopt);
}

TEST(Bundle, CarriesTheBuildsVersion) {
  EXPECT_EQ(makeBundle("/nonexistent", "0.1.0")->appVersion(), "0.1.0");
}

}  // namespace
}  // namespace dv::platform::gio
