#include <gtest/gtest.h>

#include "tool_test_environment.h"
#include "toolbridge/glimmet.h"

namespace dv::toolbridge {
namespace {

enum class Copy { none, executable, notExecutable };
enum class Found { home, homebrew, usrLocal, resources };

struct SearchCase {
  const char* name;
  Copy home, homebrew, usrLocal, resources;
  bool hasResourcesDirectory;
  Found expected;
};

void PrintTo(const SearchCase& c, std::ostream* out) {
  *out << c.name;
}

class GlimmetPathTest : public ::testing::TestWithParam<SearchCase> {
 protected:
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
  const std::array<std::string, 3> expected = {
      "/home/me/.local/bin/glimmet", "/opt/homebrew/bin/glimmet", "/usr/local/bin/glimmet"};
  EXPECT_EQ(installLocations("/home/me"), expected);
}

TEST(GlimmetPathSearchTest, IsMadeAnewOnEveryCall) {
  testing::TestToolEnvironment tools;
  tools.install("print_args.sh", "/usr/local/bin/glimmet");
  EXPECT_EQ(glimmetPath(tools.env()), "/usr/local/bin/glimmet");
  tools.install("print_args.sh", tools.homeTool());
  EXPECT_EQ(glimmetPath(tools.env()), tools.homeTool());
}

}  // namespace
}  // namespace dv::toolbridge
