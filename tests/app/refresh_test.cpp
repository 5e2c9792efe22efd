#include <algorithm>

#include "controller_test.h"
#include "toolbridge/tool_output.h"

namespace dv::testing {
namespace {

const fakes::TitleDraw kEarnings{"Zavorido ($1.23 today \u00B7 $45.60)", kLabel};
const fakes::TitleDraw kOffline{"Zavorido (offline)", kSecondary};

TEST_F(ControllerTest, AcceptedStatusIsStoredAndDrawnInTheLabelColour) {
  toolPrintsStatus(statusJson("1.23", "45.60"));
  launchAndSettle();
  ASSERT_TRUE(delegate->lastStatus());
  EXPECT_EQ(delegate->lastStatus()->earnings->today_usd, "1.23");
  EXPECT_EQ(fake.statusBar.lastTitle(), kEarnings);
}

TEST_F(ControllerTest, WithoutAnyReportTheBarTurnsOffline) {
  launchAndSettle();  // the tool cannot be started
  EXPECT_FALSE(delegate->lastStatus());
  EXPECT_EQ(fake.statusBar.lastTitle(), kOffline);
}

// Output that is not exactly one status document, in any form, keeps the report held and still
// redraws the title from it.
struct FailedRun {
  friend void PrintTo(const FailedRun& c, std::ostream* os) { *os << c.name; }
  const char* name;
  platform::CaptureResult result;
};

class FailedRefreshTest : public ControllerTest, public ::testing::WithParamInterface<FailedRun> {};

TEST_P(FailedRefreshTest, KeepsTheLastReportAndRedrawsFromIt) {
  toolPrintsStatus(statusJson("1.23", "45.60"));
  launchAndSettle();
  ASSERT_EQ(fake.statusBar.lastTitle(), kEarnings);
  const std::optional<reports::Status> held = delegate->lastStatus();
  const std::size_t drawn = fake.statusBar.titles().size();

  fake.processes.answerNext(GetParam().result);
  refreshNow();

  EXPECT_EQ(delegate->lastStatus(), held);
  ASSERT_EQ(fake.statusBar.titles().size(), drawn + 1);
  EXPECT_EQ(fake.statusBar.lastTitle(), kEarnings);
}

using fakes::FakeChildProcesses;
INSTANTIATE_TEST_SUITE_P(
    Outputs, FailedRefreshTest,
    ::testing::Values(
        FailedRun{"LaunchFailure", FakeChildProcesses::launchFailure("Permission denied")},
        FailedRun{"Empty", FakeChildProcesses::printed("")},
        FailedRun{"PlainText", FakeChildProcesses::printed("not json")},
        FailedRun{"BannerBeforeTheDocument",
                  FakeChildProcesses::printed("glimmet 2.0\n" + statusJson("9.99", "99.99"))},
        FailedRun{
            "AmountAsNumber",
            FakeChildProcesses::printed(R"({"verdict":"active","earnings":{"today_usd":1.25}})")},
        FailedRun{"TruncatedByTimeout",
                  FakeChildProcesses::printed(statusJson("9.99", "99.99").substr(0, 30))}),
    [](const ::testing::TestParamInfo<FailedRun>& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, ANewReportReplacesTheOldOneWhole) {
  toolPrintsStatus(statusJson("1.23", "45.60", R"("ad_text":"Buy","token_source":"keychain")"));
  launchAndSettle();
  toolPrintsStatus(R"({"verdict":"active"})");
  refreshNow();
  ASSERT_TRUE(delegate->lastStatus());
  EXPECT_FALSE(delegate->lastStatus()->ad_text);
  EXPECT_FALSE(delegate->lastStatus()->earnings);
  EXPECT_EQ(fake.statusBar.lastTitle(), kOffline);
}

TEST_F(ControllerTest, ReportWithAnEarningsErrorIsStoredButShownOffline) {
  toolPrintsStatus(statusJson("1.23", "45.60", R"("earnings_error":"timeout")"));
  launchAndSettle();
  ASSERT_TRUE(delegate->lastStatus());
  EXPECT_EQ(fake.statusBar.lastTitle(), kOffline);
  ASSERT_NE(fake.statusBar.findItem("note\tlive fetch unavailable"), nullptr);
}

// A refresh asked for during a run waits for it, so the two can never finish in reverse
// order: the report of the later request is the one left stored.
TEST_F(ControllerTest, ARefreshDuringARunFollowsItAndItsReportIsTheOneLeft) {
  launch();
  fake.dispatch.runBackground(0);  // the probe, out of the way
  fake.processes.finishRun(1);     // the update check
  fake.dispatch.drainMain();
  delegate->refreshNow();
  ASSERT_EQ(fake.processes.pendingRuns(), 1u);  // only the launch refresh

  fake.processes.answerNext(fakes::FakeChildProcesses::printed(statusJson("1.00", "10.00")));
  fake.processes.finishRun(0);
  fake.dispatch.drainMain();
  EXPECT_EQ(delegate->lastStatus()->earnings->today_usd, "1.00");
  ASSERT_EQ(fake.processes.pendingRuns(), 1u);  // the follow-up, started only now

  fake.processes.answerNext(fakes::FakeChildProcesses::printed(statusJson("2.00", "20.00")));
  fake.runUntilIdle();
  ASSERT_TRUE(delegate->lastStatus());
  EXPECT_EQ(delegate->lastStatus()->earnings->today_usd, "2.00");
  EXPECT_EQ(fake.statusBar.lastTitle().title, "Zavorido ($2.00 today \u00B7 $20.00)");
  EXPECT_EQ(fake.processes.requests().size(), 3u);  // two refreshes and the update check
}

// A status document is decoded as its run ends, on the main thread, with no thread hop; only
// one large enough to stall the main loop is decoded on a background thread. Either way it is
// applied, and the run's turn lasts until then.
struct DocumentSize {
  friend void PrintTo(const DocumentSize& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::size_t bytes;  // padded with trailing white space to this size (0: as it is)
  bool offMainThread;
};

class DocumentSizeTest : public ControllerTest,
                         public ::testing::WithParamInterface<DocumentSize> {};

TEST_P(DocumentSizeTest, IsDecodedOffTheMainThreadOnlyWhenLarge) {
  std::string document = statusJson("3.00", "30.00");
  document.resize(std::max(document.size(), GetParam().bytes), ' ');
  toolPrintsStatus(document);
  launch();
  fake.dispatch.runBackground(0);  // the probe, out of the way
  const std::size_t drawn = fake.statusBar.titles().size();

  fake.processes.finishRun(0);  // the refresh; the update check stays in flight
  if (GetParam().offMainThread) {
    EXPECT_FALSE(delegate->lastStatus());
    EXPECT_EQ(fake.statusBar.titles().size(), drawn);
    ASSERT_EQ(fake.dispatch.pendingBackground(), 1u);
    delegate->refreshNow();  // asked for while the document decodes: it waits its turn
    fake.dispatch.runBackground(0);
    EXPECT_EQ(fake.statusBar.titles().size(), drawn);  // decoded, handed back, not applied yet
    EXPECT_EQ(fake.processes.pendingRuns(), 1u);
    ASSERT_EQ(fake.dispatch.pendingMain(), 1u);
    fake.dispatch.drainMain();
    EXPECT_EQ(fake.processes.pendingRuns(), 2u);  // the follow-up starts once it is applied
  } else {
    EXPECT_EQ(fake.dispatch.pendingBackground(), 0u);
    EXPECT_EQ(fake.dispatch.pendingMain(), 0u);
  }
  ASSERT_TRUE(delegate->lastStatus());
  EXPECT_EQ(delegate->lastStatus()->earnings->today_usd, "3.00");
  ASSERT_EQ(fake.statusBar.titles().size(), drawn + 1);
  EXPECT_EQ(fake.statusBar.lastTitle().title, "Zavorido ($3.00 today \u00B7 $30.00)");
}

INSTANTIATE_TEST_SUITE_P(
    Documents, DocumentSizeTest,
    ::testing::Values(DocumentSize{"Small", 0, false},
                      DocumentSize{"AtTheLimit", toolbridge::kLargeOutput, false},
                      DocumentSize{"OneByteOver", toolbridge::kLargeOutput + 1, true},
                      DocumentSize{"SeveralMebibytes", 5 * toolbridge::kLargeOutput, true}),
    [](const ::testing::TestParamInfo<DocumentSize>& info) {
      return std::string(info.param.name);
    });

// A run that prints exactly what the report held came from is that report again, accepted
// now; any other output is decoded anew. Each step refreshes at 10:0N, N its number.
struct OutputStep {
  std::string output;
  std::string title;  // the bar title after the step
  int updatedMinute;  // the tooltip's "Updated 10:0N" after it
};
struct OutputSequence {
  friend void PrintTo(const OutputSequence& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::vector<OutputStep> steps;
};

class OutputSequenceTest : public ControllerTest,
                           public ::testing::WithParamInterface<OutputSequence> {};

TEST_P(OutputSequenceTest, ShowsTheReportOfEachRunsBytes) {
  launchAndSettle();
  int minute = 0;
  for (const OutputStep& step : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(minute + 1));
    fake.clock.current = fakes::ManualClock::at(10, ++minute);
    toolPrintsStatus(step.output);
    refreshNow();
    EXPECT_EQ(fake.statusBar.lastTitle().title, step.title);
    EXPECT_EQ(fake.statusBar.toolTips().back().text,
              "Duruduze Vav \u00B7 healthy\nUpdated 10:0" + std::to_string(step.updatedMinute));
  }
}

const std::string kFirst = statusJson("1.23", "45.60");
const std::string kSecond = statusJson("2.00", "50.00");
const std::string kFirstTitle = "Zavorido ($1.23 today \u00B7 $45.60)";
const std::string kSecondTitle = "Zavorido ($2.00 today \u00B7 $50.00)";
// Too large to be kept beside its report, small enough to be decoded on the main thread.
const std::string kSecondLarge =
    kSecond + std::string(toolbridge::kLargeOutput - kSecond.size(), ' ');

INSTANTIATE_TEST_SUITE_P(Runs, OutputSequenceTest,
                         ::testing::Values(OutputSequence{"TheSameBytesAgain",
                                                          {{kFirst, kFirstTitle, 1},
                                                           {kFirst, kFirstTitle, 2},
                                                           {kFirst, kFirstTitle, 3}}},
                                           OutputSequence{"BackToAnEarlierReport",
                                                          {{kFirst, kFirstTitle, 1},
                                                           {kSecond, kSecondTitle, 2},
                                                           {kFirst, kFirstTitle, 3}}},
                                           OutputSequence{"BackAfterALargeReport",
                                                          {{kFirst, kFirstTitle, 1},
                                                           {kSecondLarge, kSecondTitle, 2},
                                                           {kFirst, kFirstTitle, 3},
                                                           {kSecondLarge, kSecondTitle, 4},
                                                           {kSecondLarge, kSecondTitle, 5}}},
                                           OutputSequence{"AroundAFailedRun",
                                                          {{kFirst, kFirstTitle, 1},
                                                           {"not json", kFirstTitle, 1},
                                                           {kFirst, kFirstTitle, 3},
                                                           {"", kFirstTitle, 3},
                                                           {kSecond, kSecondTitle, 5}}},
                                           OutputSequence{"TheSameReportInOtherBytes",
                                                          {{kFirst, kFirstTitle, 1},
                                                           {kFirst + "\n", kFirstTitle, 2},
                                                           {kSecond, kSecondTitle, 3}}}),
                         [](const ::testing::TestParamInfo<OutputSequence>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(ControllerTest, ALargeDocumentDecodedAfterTheControllerIsGoneIsDropped) {
  toolPrintsStatus(statusJson("3.00", "30.00") + std::string(toolbridge::kLargeOutput, ' '));
  launch();
  fake.processes.finishRun(0);
  ASSERT_EQ(fake.dispatch.pendingBackground(), 2u);  // the probe and the decoding
  const std::weak_ptr<app::AppDelegate> weak = delegate;
  delegate.reset();
  EXPECT_TRUE(weak.expired());
  const std::size_t drawn = fake.statusBar.titles().size();
  fake.runUntilIdle();
  EXPECT_EQ(fake.statusBar.titles().size(), drawn);
}

TEST_F(ControllerTest, ResultArrivingAfterTheControllerIsGoneIsDropped) {
  toolPrintsStatus(statusJson("1.23", "45.60"));
  toolPrintsUpdate(R"({"update_available":true})");
  launch();  // the refresh and the update check are in flight
  const std::weak_ptr<app::AppDelegate> weak = delegate;
  delegate.reset();
  EXPECT_TRUE(weak.expired());  // nothing in flight or queued keeps the controller alive

  const std::size_t titles = fake.statusBar.titles().size();
  const int rebuilds = fake.statusBar.setMenuItemsCalls();
  fake.runUntilIdle();  // both runs end, then the probe
  EXPECT_EQ(fake.processes.requests().size(), 2u);

  EXPECT_EQ(fake.statusBar.titles().size(), titles);
  EXPECT_EQ(fake.statusBar.setMenuItemsCalls(), rebuilds);
  EXPECT_TRUE(fake.alerts.shown().empty());
}

TEST_F(ControllerTest, AStatusReportArrivingWhileTheMenuIsOpenUpdatesItToo) {
  toolPrintsStatus(statusJson("1.23", "45.60"));
  launchAndSettle();
  ASSERT_NE(fake.statusBar.findItem("Today\t$1.23"), nullptr);

  fake.statusBar.openMenu();
  // Built from the report held when it opened.
  ASSERT_NE(fake.statusBar.findItem("Today\t$1.23"), nullptr);
  toolPrintsStatus(statusJson("2.50", "46.87"));
  fake.runUntilIdle();
  EXPECT_NE(fake.statusBar.findItem("Today\t$2.50"), nullptr);
  EXPECT_EQ(fake.statusBar.lastTitle().title, "Zavorido ($2.50 today \u00B7 $46.87)");
}

}  // namespace
}  // namespace dv::testing
