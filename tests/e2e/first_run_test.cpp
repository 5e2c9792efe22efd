// First run: a package that ships the tool, and a home directory that has none.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "documents.h"
#include "end_to_end.h"
#include "support/desktop/desktop_support.h"

namespace dv::e2e {
namespace {

using dv::platform::testing::writeFile;

class FirstRun : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    if (IsSkipped()) return;
    tool.answer(Query::status, documents::kHealthy);
    tool.answer(Query::update, documents::kNoUpdates);
  }
  std::string shipped() const { return readText(desktop.resources() + "/glimmet").value_or(""); }
};

TEST_F(FirstRun, EmptyHomeGetsTheShippedToolWhichASecondLaunchLeavesAlone) {
  desktop.shipTool();
  ASSERT_FALSE(exists(desktop.home() + "/.local"));
  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_TRUE(panel->waitForLabel(documents::kHealthyTitle));

  const std::string installed = desktop.toolPath();
  EXPECT_EQ(modeOf(installed), 0755);
  EXPECT_EQ(readText(installed), shipped());
  // The runs were the installed copy's, not the package's.
  auto runs = tool.runs(Query::status);
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs[0].self, installed);

  // The user's copy is theirs now, whatever it holds: a second launch does not touch it.
  writeFile(installed, readText(installed).value_or("") + "# the user's own edit\n", 0755);
  const FileIdentity before = identityOf(installed);
  const std::string contents = readText(installed).value_or("");
  ASSERT_NO_FATAL_FAILURE(restart());
  ASSERT_TRUE(panel->waitForLabel(documents::kHealthyTitle));
  EXPECT_EQ(identityOf(installed), before);
  EXPECT_EQ(readText(installed), contents);
  EXPECT_EQ(modeOf(installed), 0755);
}

TEST_F(FirstRun, ANonExecutableFileInTheWayIsReplaced) {
  desktop.shipTool();
  ::mkdir((desktop.home() + "/.local").c_str(), 0755);
  ::mkdir((desktop.home() + "/.local/bin").c_str(), 0755);
  writeFile(desktop.toolPath(), "not a program\n", 0644);
  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_TRUE(panel->waitForLabel(documents::kHealthyTitle));
  EXPECT_EQ(modeOf(desktop.toolPath()), 0755);
  EXPECT_EQ(readText(desktop.toolPath()), shipped());
}

// What a removed package leaves: the first run's link to its copy, pointing at nothing now.
TEST_F(FirstRun, ALinkLeftByARemovedPackageIsReplacedByTheShippedTool) {
  desktop.shipTool();
  ::mkdir((desktop.home() + "/.local").c_str(), 0755);
  ::mkdir((desktop.home() + "/.local/bin").c_str(), 0755);
  ASSERT_EQ(::symlink("/usr/share/duruduze-vav-removed/glimmet", desktop.toolPath().c_str()), 0);
  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_TRUE(panel->waitForLabel(documents::kHealthyTitle));
  struct stat info {};
  ASSERT_EQ(::lstat(desktop.toolPath().c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(modeOf(desktop.toolPath()), 0755);
  EXPECT_EQ(readText(desktop.toolPath()), shipped());
}

TEST_F(FirstRun, NothingShippedInstallsNothing) {
  ASSERT_NO_FATAL_FAILURE(launch());
  EXPECT_TRUE(panel->waitForLabel("Zavorido (offline)"));
  EXPECT_FALSE(exists(desktop.home() + "/.local"));
  EXPECT_TRUE(app->running());
}

}  // namespace
}  // namespace dv::e2e
