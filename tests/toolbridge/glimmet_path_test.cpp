/*
 * Checks which copy of glimmet is chosen and how the directory list becomes install locations and
 * a search path. The file-based tests place copies through a TestToolEnvironment, which maps
 * system locations to real ones, then compare the unmapped paths that come back. The other tests
 * work on strings alone and need no files.
 */
#include <gtest/gtest.h>

#include "tool_test_environment.h"
#include "toolbridge/glimmet.h"

namespace dv::toolbridge {
namespace {

enum class Copy { none, executable, notExecutable };
// Used as an index into the `expected` array of FindsTheFirstExecutableCopy, so the two must keep
// the same order.
enum class Found { home, homebrew, usrLocal, resources };

struct SearchCase {
  const char* name;
  Copy home, homebrew, usrLocal, resources;
  // When false, the bundle is not told of the directory, though it and any copy in it still exist
  // on disk.
  bool hasResourcesDirectory;
  // Found::home is also the answer when no executable copy is found, so it does not prove that one
  // is there.
  Found expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failures instead of
// the struct's bytes.
void PrintTo(const SearchCase& c, std::ostream* out) {
  *out << c.name;
}

class GlimmetPathTest : public ::testing::TestWithParam<SearchCase> {
 protected:
  // Copy::none matches neither condition, so nothing is placed.
  void place(Copy copy, const std::string& location) {
    if (copy == Copy::executable) tools.install("print_args.sh", location);
    if (copy == Copy::notExecutable) testing::writeFile(tools.real(location), "#!/bin/sh\n", 0644);
  }
  testing::TestToolEnvironment tools;
};

TEST_P(GlimmetPathTest, FindsTheFirstExecutableCopy) {
  const auto& c = GetParam();
  const std::string resources = tools.root / "Resources";
  testing::makeDirectories(resources);
  if (c.hasResourcesDirectory) tools.bundle.resources = resources;
  place(c.home, tools.homeTool());
  place(c.homebrew, "/opt/homebrew/bin/glimmet");
  place(c.usrLocal, "/usr/local/bin/glimmet");
  place(c.resources, resources + "/glimmet");

  const std::string expected[] = {tools.homeTool(), "/opt/homebrew/bin/glimmet",
                                  "/usr/local/bin/glimmet", resources + "/glimmet"};
  EXPECT_EQ(glimmetPath(tools.env()), expected[static_cast<int>(c.expected)]);
}

using C = Copy;
// The four copies follow the field order: home, homebrew, usrLocal, resources. In
// nonExecutableHomeSkipped the home file has mode 0644 and Homebrew's can run, so index 1 is
// expected. The names become test name suffixes, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlimmetPathTest,
    ::testing::Values(SearchCase{"homeWinsOverHomebrew", C::executable, C::executable,
                                 C::executable, C::executable, true, Found::home},
                      SearchCase{"nonExecutableHomeSkipped", C::notExecutable, C::executable,
                                 C::none, C::none, true, Found::homebrew},
                      SearchCase{"usrLocalThird", C::none, C::none, C::executable, C::executable,
                                 true, Found::usrLocal},
                      SearchCase{"resourcesLast", C::none, C::none, C::none, C::executable, true,
                                 Found::resources},
                      SearchCase{"nonExecutableEverywhere", C::notExecutable, C::notExecutable,
                                 C::notExecutable, C::notExecutable, true, Found::home},
                      SearchCase{"noResourcesDirectory", C::none, C::none, C::none, C::executable,
                                 false, Found::home},
                      SearchCase{"noCopyAnywhere", C::none, C::none, C::none, C::none, true,
                                 Found::home}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InstallLocationsTest, AreTheHomeCopyThenThePackageManagers) {
  const std::vector<std::string> expected = {"/home/me/.local/bin/glimmet",
                                             "/opt/homebrew/bin/glimmet", "/usr/local/bin/glimmet"};
  EXPECT_EQ(installLocations("/home/me", {"~/.local/bin", "/opt/homebrew/bin", "/usr/local/bin"}),
            expected);
  // Only a leading "~" followed by a slash (or alone) is the home directory.
  EXPECT_EQ(
      installLocations("/home/me", {"~", "/x/~/bin", "~other/bin"}),
      (std::vector<std::string>{"/home/me/glimmet", "/x/~/bin/glimmet", "~other/bin/glimmet"}));
}

TEST(ToolSearchPathTest, IsTheInstallDirectoriesThenTheSystemOnesEachOnce) {
  struct Case {
    std::vector<std::string> directories;
    std::string path;
  };
  // /usr/bin and /bin are appended unless already listed: the second case names /usr/bin itself,
  // so only /bin is added, and an empty list leaves just the two.
  for (const Case& c : {
           Case{{"~/.local/bin", "/opt/homebrew/bin", "/usr/local/bin"},
                "/home/me/.local/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin"},
           Case{{"~/.local/bin", "/usr/local/bin", "/usr/bin"},
                "/home/me/.local/bin:/usr/local/bin:/usr/bin:/bin"},
           Case{{}, "/usr/bin:/bin"},
       }) {
    EXPECT_EQ(toolSearchPath("/home/me", c.directories), c.path);
  }
}

TEST(GlimmetPathSearchTest, FollowsTheDirectoriesItIsGiven) {
  testing::TestToolEnvironment tools;
  // The mapping must be in place before real() and install() are given paths under /usr/bin.
  tools.map.add("/usr/bin", tools.root / "usr-bin");
  testing::makeDirectories(tools.real("/usr/bin"));
  tools.install("print_args.sh", "/usr/bin/glimmet");
  tools.install("print_args.sh", "/opt/homebrew/bin/glimmet");
  toolbridge::ToolEnvironment linux = tools.env();
  // Changes this copy only; the later tools.env() still has the default directories. Homebrew's
  // directory is left out here, so its executable copy is passed over and the third entry wins.
  linux.directories = {"~/.local/bin", "/usr/local/bin", "/usr/bin"};
  EXPECT_EQ(glimmetPath(linux), "/usr/bin/glimmet");
  EXPECT_EQ(findGlimmet(linux), "/usr/bin/glimmet");
  // The default directories are the other platform's, where Homebrew's comes second.
  EXPECT_EQ(glimmetPath(tools.env()), "/opt/homebrew/bin/glimmet");
  // Places are listed whether or not a copy is there: only the last of these three has one.
  EXPECT_EQ(
      searchedPlaces(linux),
      (std::vector<std::string>{tools.homeTool(), "/usr/local/bin/glimmet", "/usr/bin/glimmet"}));
}

TEST(GlimmetPathSearchTest, IsMadeAnewOnEveryCall) {
  testing::TestToolEnvironment tools;
  tools.install("print_args.sh", "/usr/local/bin/glimmet");
  EXPECT_EQ(glimmetPath(tools.env()), "/usr/local/bin/glimmet");
  // The home copy appears between two calls and outranks the one found first, so an answer
  // remembered from the first call would fail here.
  tools.install("print_args.sh", tools.homeTool());
  EXPECT_EQ(glimmetPath(tools.env()), tools.homeTool());
}

}  // namespace
}  // namespace dv::toolbridge
