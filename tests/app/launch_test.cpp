/*
 * Checks what the controller does when it is built, launched, ticked by its timers, refreshed by
 * hand and quit. The tests read the fakes' shared journal for the order of calls, and their queues
 * for work that has been started but not yet carried out. Tool runs stay pending until a test
 * finishes them, so a test can stop between the start of a run and its answer. A test about a
 * later action first lets the launch settle or clears the journal, because launching already
 * starts runs and writes entries of its own.
 */
#include <algorithm>

#include "controller_test.h"

namespace dv::testing {
namespace {

using platform::Seconds;

// Gives the position of the first match, or -1 when there is none, so callers must rule out -1
// before they trust a comparison of positions.
std::ptrdiff_t indexOf(const std::vector<std::string>& entries, const std::string& entry) {
  const auto it = std::find(entries.begin(), entries.end(), entry);
  return it == entries.end() ? -1 : it - entries.begin();
}

TEST_F(ControllerTest, ConstructionBuildsTheHiddenReportWindowAndNothingElse) {
  make();
  // One layout shows that the window was built, and the checks below that it stays hidden and that
  // no menu, queue or run has been touched before launch().
  EXPECT_EQ(fake.reportWindows.layouts().size(), 1u);
  EXPECT_FALSE(fake.reportWindows.visible());
  EXPECT_EQ(fake.statusBar.itemsMade(), 0);
  EXPECT_EQ(fake.dispatch.pendingBackground(), 0u);
  EXPECT_EQ(fake.processes.pendingRuns(), 0u);
}

TEST_F(ControllerTest, LaunchRunsItsStepsInOrder) {
  // A machine without an installed tool, so that the install is part of the sequence.
  fakes::FakePlatform& f = fake;
  (void)f.files.setPermissions(kInstalledTool, 0644);
  // The copy in the bundle's resources is the source of the install. The one in the home directory
  // has just lost its execute permission and does not count as installed.
  f.bundle.resources = "/opt/app/share/duruduze-vav";
  f.files.addFile("/opt/app/share/duruduze-vav/glimmet", "tool", 0755);
  // Drops the entries made by the setup, so that the positions below refer to the launch.
  f.journal.clear();

  launch();

  const std::vector<std::string>& j = fake.journal.entries();
  // The rename from the temporary name is the step that puts the tool in its final place, so it
  // marks the end of the install.
  const std::ptrdiff_t installed =
      indexOf(j, "files.rename /home/tester/.local/bin/.tmp-1 /home/tester/.local/bin/glimmet");
  const std::ptrdiff_t made = indexOf(j, "statusBar.makeStatusItem");
  // A missing status item is caught too: it would give -1, which cannot be greater than an install
  // position of at least 0.
  ASSERT_GE(installed, 0);
  EXPECT_LT(installed, made);

  // From the status item on, the exact sequence.
  std::vector<std::string> rest;
  // File calls are left out, so the sequence does not depend on how often the controller looks at
  // the disk between its steps.
  for (std::size_t i = static_cast<std::size_t>(made); i < j.size(); ++i) {
    if (!j[i].starts_with("files.")) rest.push_back(j[i]);
  }
  // The placeholder title and the menu come before the first run, so the user has something to see
  // while the tool works. The runs appear as started, not as answered.
  EXPECT_EQ(rest, (std::vector<std::string>{
                      "statusBar.makeStatusItem", "statusItem.setTitle Zavorido (\u2026)",
                      "statusItem.attachMenu", "statusItem.setMenuItems",
                      "processes.startCapture /home/tester/.local/bin/glimmet --json --no-log",
                      "dispatch.scheduleRepeating 60.000000",
                      "processes.startCapture /home/tester/.local/bin/glimmet update --check "
                      "--json --app-version 1.2.3",
                      "dispatch.scheduleRepeating 21600.000000",
                      "dispatch.asyncGlobal",  // python probe
                  }));
}

TEST_F(ControllerTest, LaunchShowsThePlaceholderDim) {
  launch();
  // Exactly one title means that nothing has been drawn over the placeholder yet.
  ASSERT_EQ(fake.statusBar.titles().size(), 1u);
  EXPECT_EQ(fake.statusBar.lastTitle(), (fakes::TitleDraw{"Zavorido (\u2026)", kSecondary}));
  EXPECT_EQ(fake.statusBar.itemsMade(), 1);
  EXPECT_EQ(fake.statusBar.setMenuItemsCalls(), 1);
  // The main thread never waits for the tool: nothing has run yet.
  EXPECT_TRUE(fake.processes.requests().empty());
}

TEST_F(ControllerTest, LaunchQueuesOneRefreshThenOneUpdateCheckThenTheProbe) {
  launch();
  ASSERT_EQ(fake.processes.pendingRuns(), 2u);
  ASSERT_EQ(fake.dispatch.pendingBackground(), 1u);
  // In seconds: one minute for the refresh and 6 x 3600 = 21600 for the update check.
  EXPECT_EQ(fake.dispatch.timerIntervals(), (std::vector<Seconds>{Seconds{60}, Seconds{21600}}));

  // Index 0 is the oldest pending run. Once it is finished the update check moves up to 0, which
  // is why the same index is used again below. A request is listed when its run is carried out,
  // not when it is started.
  fake.processes.finishRun(0);
  ASSERT_EQ(fake.processes.requests().size(), 1u);
  const platform::CaptureRequest& status = fake.processes.requests()[0];
  EXPECT_EQ(status.executable, kInstalledTool);
  EXPECT_EQ(status.arguments, (std::vector<std::string>{"--json", "--no-log"}));
  // Kept apart so that warnings on standard error cannot mix with the JSON.
  EXPECT_FALSE(status.mergeStderr);
  EXPECT_EQ(status.timeout, Seconds{20});

  fake.processes.finishRun(0);
  ASSERT_EQ(fake.processes.requests().size(), 2u);
  const platform::CaptureRequest& update = fake.processes.requests()[1];
  EXPECT_EQ(update.arguments,
            (std::vector<std::string>{"update", "--check", "--json", "--app-version", "1.2.3"}));
  EXPECT_FALSE(update.mergeStderr);
  EXPECT_EQ(update.timeout, Seconds{20});

  // The probe looks at the file system only.
  fake.dispatch.runBackground(0);
  EXPECT_EQ(fake.processes.pendingRuns(), 0u);
  EXPECT_EQ(fake.processes.requests().size(), 2u);
}

TEST_F(ControllerTest, TimersRefreshEveryMinuteAndCheckForUpdatesEverySixHours) {
  launchAndSettle();
  // The launch has already made requests, so the timers are measured by what they add to this
  // number.
  const std::size_t before = fake.processes.requests().size();

  // The returned count is the number of timers that fired: a second one with the same interval
  // would give 2.
  EXPECT_EQ(fake.dispatch.fireTimer(Seconds{60}), 1);
  ASSERT_EQ(fake.processes.pendingRuns(), 1u);
  fake.runUntilIdle();
  ASSERT_EQ(fake.processes.requests().size(), before + 1);
  EXPECT_EQ(fake.processes.requests().back().arguments.front(), "--json");

  EXPECT_EQ(fake.dispatch.fireTimer(Seconds{21600}), 1);
  fake.runUntilIdle();
  ASSERT_EQ(fake.processes.requests().size(), before + 2);
  EXPECT_EQ(fake.processes.requests().back().arguments.front(), "update");
}

TEST_F(ControllerTest, TimersDoNothingOnceTheControllerIsGone) {
  launchAndSettle();
  // Destroys the controller while its timers may still be scheduled. The results of fireTimer are
  // ignored below because either outcome is fine, as long as a late tick starts and queues
  // nothing.
  delegate.reset();
  fake.dispatch.fireTimer(Seconds{60});
  fake.dispatch.fireTimer(Seconds{21600});
  EXPECT_EQ(fake.processes.pendingRuns(), 0u);
  EXPECT_EQ(fake.dispatch.pendingBackground(), 0u);
  EXPECT_EQ(fake.dispatch.pendingMain(), 0u);
}

TEST_F(ControllerTest, OpeningTheMenuRebuildsItAndStartsARefresh) {
  launchAndSettle();
  // Launching has already built the menu, so the test looks for one more build, not for a fixed
  // total.
  const int rebuilds = fake.statusBar.setMenuItemsCalls();
  fake.statusBar.openMenu();
  EXPECT_EQ(fake.statusBar.setMenuItemsCalls(), rebuilds + 1);
  // The run is still pending, so the menu was rebuilt from what was already known, without waiting
  // for the tool.
  ASSERT_EQ(fake.processes.pendingRuns(), 1u);
}

TEST_F(ControllerTest, RefreshNowEntryStartsARefresh) {
  launchAndSettle();
  ASSERT_TRUE(fake.statusBar.choose("Refresh now"));
  ASSERT_EQ(fake.processes.pendingRuns(), 1u);
  fake.processes.finishRun(0);
  EXPECT_EQ(fake.processes.requests().back().arguments,
            (std::vector<std::string>{"--json", "--no-log"}));
}

TEST_F(ControllerTest, QuitTerminatesAtOnceEvenWithARunPending) {
  launch();
  ASSERT_TRUE(fake.statusBar.choose("Quit Duruduze Vav"));
  EXPECT_EQ(fake.application.terminations, 1);
  // Both launch runs, the status and the update check, are still unanswered, as is the probe in
  // the background queue.
  EXPECT_EQ(fake.processes.pendingRuns(), 2u);  // not waited for
  EXPECT_EQ(fake.dispatch.pendingBackground(), 1u);
}

TEST_F(ControllerTest, QuitEndsTheToolRunsBeforeTheApplication) {
  launch();
  fake.journal.clear();
  ASSERT_TRUE(fake.statusBar.choose("Quit Duruduze Vav"));
  // The order matters: once the application has terminated, nothing would be left to end the
  // tool's child processes.
  EXPECT_EQ(fake.journal.entries(),
            (std::vector<std::string>{"processes.terminateAll", "application.terminate"}));
}

TEST_F(ControllerTest, UnknownActionsDoNothing) {
  launchAndSettle();
  fake.journal.clear();
  // Neither an unknown name nor an empty one with a value may reach a service. An empty journal
  // proves it across the journalled fakes at once.
  delegate->perform("eraseEverything", std::nullopt);
  delegate->perform("", std::string("full"));
  EXPECT_TRUE(fake.journal.entries().empty());
}

}  // namespace
}  // namespace dv::testing
