// Runs stay bounded: one run per command in flight, requests made meanwhile folded into one
// follow-up. A run the test does not let finish stands for a hung tool.

#include "controller_test.h"

namespace dv::testing {
namespace {

// How many tool runs with `first` as their first argument have ended. The fake answers a run
// only when the test ends it, so a run still pending (a hung tool) does not count yet.
std::size_t runsOf(const fakes::FakeChildProcesses& processes, const std::string& first) {
  std::size_t n = 0;
  for (const auto& r : processes.requests()) n += !r.arguments.empty() && r.arguments[0] == first;
  return n;
}

class CoalescingTest : public ControllerTest {
 protected:
  // Launch with the update check and the probe done; the launch refresh stays in flight.
  void launchWithARefreshInFlight() {
    toolPrintsStatus(statusJson("1.23", "45.60"));
    launch();
    fake.dispatch.runBackground(0);  // the probe
    fake.processes.finishRun(1);     // the update check
    fake.dispatch.drainMain();
    ASSERT_EQ(fake.processes.pendingRuns(), 1u);
  }
};

TEST_F(CoalescingTest, HundredOpeningsAgainstAHungRunMakeOneFollowUp) {
  launchWithARefreshInFlight();
  for (int i = 0; i < 100; ++i) {
    fake.statusBar.openMenu();
    if (i % 10 == 0) fake.dispatch.fireTimer(platform::Seconds{60});
  }
  ASSERT_TRUE(fake.statusBar.choose("Refresh now"));
  fake.dispatch.drainMain();
  EXPECT_EQ(fake.processes.pendingRuns(), 1u);  // still only the hung run

  fake.processes.finishRun(0);  // the hang ends
  EXPECT_EQ(runsOf(fake.processes, "--json"), 1u);
  fake.dispatch.drainMain();
  ASSERT_EQ(fake.processes.pendingRuns(), 1u);  // exactly one follow-up
  fake.runUntilIdle();
  EXPECT_EQ(runsOf(fake.processes, "--json"), 2u);
  EXPECT_EQ(fake.processes.pendingRuns(), 0u);

  // The gate is open again: the next opening runs at once.
  fake.statusBar.openMenu();
  EXPECT_EQ(fake.processes.pendingRuns(), 1u);
}

TEST_F(CoalescingTest, WithoutRequestsDuringTheRunNoFollowUpStarts) {
  launchWithARefreshInFlight();
  fake.runUntilIdle();
  EXPECT_EQ(runsOf(fake.processes, "--json"), 1u);
}

// A failed run ends its turn like any other, so a hung-then-failing tool never jams the gate.
TEST_F(CoalescingTest, AFailedRunStillStartsItsFollowUp) {
  launchWithARefreshInFlight();
  fake.statusBar.openMenu();
  fake.processes.answerNext(fakes::FakeChildProcesses::printed("garbage"));
  fake.runUntilIdle();
  EXPECT_EQ(runsOf(fake.processes, "--json"), 2u);
  EXPECT_EQ(fake.statusBar.lastTitle().title, "Zavorido ($1.23 today \u00B7 $45.60)");
}

TEST_F(CoalescingTest, UpdateChecksHaveOneInFlightAndOneFollowUp) {
  toolPrintsUpdate(R"({"update_available":true})");
  launch();
  fake.processes.finishRun(0);  // the refresh; the check (now index 0) stays in flight
  fake.dispatch.drainMain();
  for (int i = 0; i < 5; ++i) fake.dispatch.fireTimer(platform::Seconds{21600});
  EXPECT_EQ(fake.processes.pendingRuns(), 1u);       // the hung check
  EXPECT_EQ(fake.dispatch.pendingBackground(), 1u);  // the probe
  fake.runUntilIdle();
  EXPECT_EQ(runsOf(fake.processes, "update"), 2u);
  EXPECT_TRUE(delegate->lastUpdate());
}

// A check that yields no report still ends its turn.
TEST_F(CoalescingTest, AFailedUpdateCheckStillStartsItsFollowUp) {
  launch();
  fake.dispatch.fireTimer(platform::Seconds{21600});
  fake.runUntilIdle();  // no update output: every check fails
  EXPECT_EQ(runsOf(fake.processes, "update"), 2u);
  fake.dispatch.fireTimer(platform::Seconds{21600});
  EXPECT_EQ(fake.processes.pendingRuns(), 1u);
}

TEST_F(CoalescingTest, AReportAskedForAgainDuringItsRunRunsOnceMoreAndShowsTheNewerResult) {
  toolOutputs["daily"] = "first";
  launchAndSettle();
  for (int i = 0; i < 20; ++i) delegate->showDaily();
  ASSERT_EQ(fake.processes.pendingRuns(), 1u);

  fake.processes.finishRun(0);
  toolOutputs["daily"] = "second";
  fake.dispatch.runUntilIdle();
  // The first run's result is older than the latest request: not shown.
  EXPECT_EQ(fake.reportWindows.text(), "Running glimmet daily\u2026");
  ASSERT_EQ(fake.processes.pendingRuns(), 1u);
  fake.runUntilIdle();
  EXPECT_EQ(fake.reportWindows.text(), "second");
  EXPECT_EQ(runsOf(fake.processes, "daily"), 2u);
}

// The status and the update check have gates of their own: when their runs end in reverse
// order, each starts its own one follow-up, and the reports left are those of the follow-ups.
TEST_F(CoalescingTest, RefreshAndUpdateCheckEndingInReverseOrderEachStartTheirFollowUp) {
  toolPrintsStatus(statusJson("1.00", "10.00"));
  toolPrintsUpdate(R"({"update_available":true,"latest":"3.0"})");
  launch();
  for (int i = 0; i < 3; ++i) {
    fake.statusBar.openMenu();
    fake.dispatch.fireTimer(platform::Seconds{21600});
  }
  ASSERT_EQ(fake.processes.pendingRuns(), 2u);

  fake.processes.finishRun(1);  // the update check first
  EXPECT_EQ(runsOf(fake.processes, "update"), 1u);
  ASSERT_EQ(fake.processes.pendingRuns(), 2u);  // the refresh, still in flight, and the check's
  EXPECT_EQ(fake.processes.pendingRequest(1).arguments.front(), "update");
  EXPECT_FALSE(delegate->lastStatus());

  toolPrintsStatus(statusJson("2.00", "20.00"));
  toolPrintsUpdate(R"({"update_available":true,"latest":"3.1"})");
  fake.processes.finishRun(0);  // the launch refresh
  EXPECT_EQ(delegate->lastStatus()->earnings->today_usd, "2.00");
  ASSERT_EQ(fake.processes.pendingRuns(), 2u);  // the check's follow-up, the refresh's
  EXPECT_EQ(fake.processes.pendingRequest(1).arguments.front(), "--json");

  toolPrintsStatus(statusJson("3.00", "30.00"));
  fake.processes.finishRun(1);
  fake.processes.finishRun(0);
  EXPECT_EQ(fake.processes.pendingRuns(), 0u);
  EXPECT_EQ(runsOf(fake.processes, "--json"), 2u);
  EXPECT_EQ(runsOf(fake.processes, "update"), 2u);
  EXPECT_EQ(fake.statusBar.lastTitle().title, "Zavorido ($3.00 today \u00B7 $30.00)");
  ASSERT_TRUE(delegate->lastUpdate());
  EXPECT_EQ(delegate->lastUpdate()->latest, "3.1");
}

// Each report command has a gate of its own: a hung report does not hold up another one.
TEST_F(CoalescingTest, AHungReportDoesNotHoldUpAnotherReport) {
  toolOutputs["daily"] = "daily chart";
  toolOutputs["weekly"] = "weekly chart";
  launchAndSettle();
  delegate->showDaily();  // hangs: never run below
  delegate->showWeekly();
  ASSERT_EQ(fake.processes.pendingRuns(), 2u);
  fake.processes.finishRun(1);
  fake.dispatch.runUntilIdle();
  EXPECT_EQ(fake.reportWindows.text(), "weekly chart");
  // A status refresh is not held up either.
  fake.statusBar.openMenu();
  EXPECT_EQ(fake.processes.pendingRuns(), 2u);
}

// Asking for the first report again after another one makes it current again.
TEST_F(CoalescingTest, TheReportAskedForLastWinsEvenWhenAskedForBefore) {
  toolOutputs["daily"] = "daily chart";
  toolOutputs["weekly"] = "weekly chart";
  launchAndSettle();
  delegate->showDaily();
  delegate->showWeekly();
  delegate->showDaily();  // daily is in flight: one follow-up
  fake.runUntilIdle();
  EXPECT_EQ(fake.reportWindows.title(), "Zavorido \u2014 daily");
  EXPECT_EQ(fake.reportWindows.text(), "daily chart");
  EXPECT_EQ(runsOf(fake.processes, "daily"), 2u);
}

// The same with the runs ending in reverse order: the later report's run ends first, and the
// first one's result, older than its follow-up's request, is never shown.
TEST_F(CoalescingTest, TheReportAskedForLastWinsWhenTheRunsEndInReverseOrder) {
  toolOutputs["daily"] = "old daily chart";
  toolOutputs["weekly"] = "weekly chart";
  launchAndSettle();
  delegate->showDaily();
  delegate->showWeekly();
  delegate->showDaily();
  ASSERT_EQ(fake.processes.pendingRuns(), 2u);

  fake.processes.finishRun(1);  // weekly
  fake.dispatch.runUntilIdle();
  EXPECT_EQ(fake.reportWindows.text(), "Running glimmet daily\u2026");
  toolOutputs["daily"] = "daily chart";
  fake.processes.finishRun(0);  // daily's first run: a follow-up is waiting
  fake.dispatch.runUntilIdle();
  EXPECT_EQ(fake.reportWindows.text(), "Running glimmet daily\u2026");
  ASSERT_EQ(fake.processes.pendingRuns(), 1u);
  fake.runUntilIdle();
  EXPECT_EQ(fake.reportWindows.title(), "Zavorido \u2014 daily");
  EXPECT_EQ(fake.reportWindows.text(), "daily chart");
  EXPECT_EQ(runsOf(fake.processes, "daily"), 2u);
}

struct NoteCase {
  friend void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  bool truncated;
  bool timedOut;
  std::string output;
  std::string body;
};

class ReportNoteTest : public ControllerTest, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(ReportNoteTest, ACutOrTimedOutReportSaysSoOnItsLastLine) {
  launchAndSettle();
  platform::CaptureResult result = fakes::FakeChildProcesses::printed(GetParam().output);
  result.truncated = GetParam().truncated;
  result.timedOut = GetParam().timedOut;
  fake.processes.answerNext(result);
  delegate->showEarnings();
  fake.runUntilIdle();
  EXPECT_EQ(fake.reportWindows.text(), GetParam().body);
}

const std::string kCut = "\u2014 the report was cut at 32 MiB";
const std::string kLate = "\u2014 glimmet did not finish within 20 s";

INSTANTIATE_TEST_SUITE_P(
    Runs, ReportNoteTest,
    ::testing::Values(NoteCase{"Complete", false, false, "all\n", "all\n"},
                      NoteCase{"Cut", true, false, "line\nhalf", "line\nhalf\n" + kCut},
                      NoteCase{"CutAtALineEnd", true, false, "line\n", "line\n" + kCut},
                      NoteCase{"TimedOut", false, true, "first\n", "first\n" + kLate},
                      NoteCase{"TimedOutWithNothingPrinted", false, true, "", kLate},
                      NoteCase{"CutAndTimedOut", true, true, "x", "x\n" + kCut + "\n" + kLate},
                      NoteCase{"CutInsideAColourCode", true, false, "a\x1b[3", "a\n" + kCut}),
    [](const ::testing::TestParamInfo<NoteCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dv::testing
