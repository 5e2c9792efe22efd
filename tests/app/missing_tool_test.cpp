// Without a tool that starts, the menu says so and the log hears of it once.

#include "controller_test.h"

namespace dv::testing {
namespace {

const std::string kNotFound = "glimmet not found";

class MissingToolTest : public ControllerTest {
 public:
  std::string header() const {
    const std::vector<platform::MenuItem>& items = fake.statusBar.menuItems();
    return items.empty() ? "" : items.front().title;
  }
};

TEST_F(MissingToolTest, NoToolAnywhereSaysSoInTheHeaderAndOnceInTheLog) {
  (void)fake.files.remove(kInstalledTool);
  fake.bundle.resources = "/opt/dv/share/duruduze-vav";  // with no shipped tool in it
  make(entry::linuxSettings(kSiteURL, kSiteName));
  launch();
  EXPECT_EQ(header(), "loading\u2026 \u00b7 health \u2014");  // nothing known yet
  fake.runUntilIdle();
  EXPECT_EQ(header(), kNotFound);
  EXPECT_EQ(
      fake.log.lines(),
      (std::vector<std::string>{
          "glimmet not found or cannot be started; looked in /home/tester/.local/bin/glimmet, "
          "/usr/local/bin/glimmet, /usr/bin/glimmet, /opt/dv/share/duruduze-vav/glimmet"}));
  // Still missing at the next runs: no new line.
  tick(60.0);
  refreshNow();
  EXPECT_EQ(header(), kNotFound);
  EXPECT_EQ(fake.log.lines().size(), 1u);
}

TEST_F(MissingToolTest, AToolThatCannotStartCountsAsMissingAndComingBackClearsIt) {
  // The tool is there, but every run fails to start.
  make(entry::linuxSettings(kSiteURL, kSiteName));
  launchAndSettle();
  EXPECT_EQ(header(), kNotFound);
  EXPECT_EQ(fake.log.lines().size(), 1u);

  // It starts again: the header waits for its report no more, nothing is logged.
  toolPrintsStatus(statusJson("1.00", "2.00"));
  refreshNow();
  EXPECT_EQ(header(), "active \u00b7 health ok");
  EXPECT_EQ(fake.log.lines().size(), 1u);

  // It goes missing again: a change of state, so one more line. The header keeps the verdict
  // of the report held, as it does for any failed run.
  toolOutputs.clear();
  refreshNow();
  tick(60.0);
  EXPECT_EQ(fake.log.lines().size(), 2u);
  EXPECT_EQ(header(), "active \u00b7 health ok");
}

// A run that finds no descriptor free (the table full of this process's own files) says so,
// once per spell, and does not call the tool missing: it is there and fine.
TEST_F(MissingToolTest, ARunWithNoDescriptorFreeSaysSoAndDoesNotCallTheToolMissing) {
  toolPrintsStatus(statusJson("1.00", "2.00"));
  make(entry::linuxSettings(kSiteURL, kSiteName));
  launchAndSettle();
  EXPECT_EQ(header(), "active \u00b7 health ok");

  bool full = true;
  fake.processes.respondWith([&](const platform::CaptureRequest&) {
    if (!full) return fakes::FakeChildProcesses::printed(statusJson("3.00", "4.00"));
    platform::CaptureResult result =
        fakes::FakeChildProcesses::launchFailure("Too many open files");
    result.outOfDescriptors = true;
    return result;
  });
  refreshNow();
  tick(60.0);
  EXPECT_EQ(header(), "active \u00b7 health ok");
  EXPECT_EQ(fake.log.lines(),
            (std::vector<std::string>{"glimmet could not be started: no file descriptor was free "
                                      "to start it (Too many open files)"}));

  // Descriptors free again: the run goes through, and the next spell is told of anew.
  full = false;
  refreshNow();
  EXPECT_EQ(fake.log.lines().size(), 1u);
  full = true;
  refreshNow();
  EXPECT_EQ(fake.log.lines().size(), 2u);
}

TEST_F(MissingToolTest, AToolThatRunsButPrintsNoReportIsNotMissing) {
  toolPrintsStatus("not json");
  launchAndSettle();
  EXPECT_EQ(header(), "loading\u2026 \u00b7 health \u2014");
  EXPECT_TRUE(fake.log.lines().empty());
}

}  // namespace
}  // namespace dv::testing
