/*
 * Drives the controller's report actions against fake processes, dispatch queues and a fake
 * window, and checks what the window holds after each stage. A report request puts a running
 * notice in the window at once and starts a tool run. When that run ends, its output is cleaned on
 * a background task and handed to the main queue, which puts the text in the window. Tests either
 * walk these stages by hand, with finishRun, runBackground and drainMain in that order, or let
 * runUntilIdle play them all. Output is scripted in toolOutputs under the command's argument
 * before the request, and a command without an entry fails to launch.
 */
#include "controller_test.h"

namespace dv::testing {
namespace {

// Ties a menu action to the tool argument it must run and the words its window title must end in.
// The three can differ: showStatus runs "auth" and is titled "status & auth".
struct ReportCase {
  friend void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.action; }
  const char* action;
  const char* argument;
  const char* title;
};

class ReportActionTest : public ControllerTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ReportActionTest, ShowsTheRunningNoticeThenTheCleanedOutput) {
  const ReportCase& c = GetParam();
  // The colour codes make raw and cleaned output differ: for "daily", the window must end up with
  // "daily report\n" and no escape bytes.
  toolOutputs[c.argument] = std::string("\x1b[1;32m") + c.argument + "\x1b[0m report\n";
  launchAndSettle();
  const std::size_t runs = fake.processes.requests().size();

  // Goes through the status bar by action name, so the link from name to report is covered too;
  // the other tests call the delegate directly.
  fake.statusBar.activate(c.action);

  ASSERT_EQ(fake.reportWindows.shown().size(), 1u);
  EXPECT_EQ(fake.reportWindows.shown()[0],
            (fakes::ShownReport{"Zavorido \u2014 \u2026",
                                std::string("Running glimmet ") + c.argument + "\u2026", true}));
  ASSERT_EQ(fake.processes.pendingRuns(), 1u);
  // A run enters requests() only once it has ended, so an unchanged count beside one pending run
  // shows that the action returned without blocking.
  EXPECT_EQ(fake.processes.requests().size(), runs);  // started, not waited for

  fake.processes.finishRun(0);
  // Can be read only after finishRun: until then the last entry belongs to a launch run.
  const platform::CaptureRequest& request = fake.processes.requests().back();
  EXPECT_EQ(request.arguments, (std::vector<std::string>{c.argument}));
  EXPECT_TRUE(request.mergeStderr);
  EXPECT_EQ(request.timeout, platform::Seconds{20});
  // The text is cleaned off the main thread, then shown from it.
  ASSERT_EQ(fake.dispatch.pendingBackground(), 1u);
  EXPECT_EQ(fake.reportWindows.shown().size(), 1u);
  fake.dispatch.runBackground(0);
  // Cleaning alone must not touch the window; the second showing appears only when the main queue
  // drains.
  EXPECT_EQ(fake.reportWindows.shown().size(), 1u);
  fake.dispatch.drainMain();

  ASSERT_EQ(fake.reportWindows.shown().size(), 2u);
  EXPECT_EQ(fake.reportWindows.shown()[1],
            (fakes::ShownReport{std::string("Zavorido \u2014 ") + c.title,
                                std::string(c.argument) + " report\n", true}));
}

INSTANTIATE_TEST_SUITE_P(Reports, ReportActionTest,
                         ::testing::Values(ReportCase{"showEarnings", "earnings", "earnings"},
                                           ReportCase{"showHistory", "history", "ad history"},
                                           ReportCase{"showDaily", "daily", "daily"},
                                           ReportCase{"showWeekly", "weekly", "weekly"},
                                           ReportCase{"showMonthly", "monthly", "monthly"},
                                           ReportCase{"showYearly", "yearly", "yearly"},
                                           ReportCase{"showStatus", "auth", "status & auth"}),
                         [](const ::testing::TestParamInfo<ReportCase>& info) {
                           // GoogleTest needs these suffixes to be unique and free of spaces or
                           // punctuation, which the action names are and the titles are not.
                           return std::string(info.param.action);
                         });

struct BodyCase {
  friend void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::string output;
  std::string body;
};

class ReportBodyTest : public ControllerTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(ReportBodyTest, ShowsWhatIsLeftAfterCleaning) {
  toolOutputs["daily"] = GetParam().output;
  launchAndSettle();
  delegate->showDaily();
  fake.runUntilIdle();
  EXPECT_EQ(fake.reportWindows.text(), GetParam().body);
}

// The "(no output)" text depends on what is left after cleaning: colour codes alone give it, while
// a lone newline or three spaces count as output and stay. Each stray Latin-1 byte becomes one
// U+FFFD, so "caf\xE9" keeps its length in characters. The literal after \x07 is split because a
// hex escape would otherwise swallow the following "a".
INSTANTIATE_TEST_SUITE_P(
    Outputs, ReportBodyTest,
    ::testing::Values(BodyCase{"Nothing", "", "(no output)"},
                      BodyCase{"OnlyColourCodes", "\x1b[1;32m\x1b[0m", "(no output)"},
                      BodyCase{"OneNewline", "\n", "\n"}, BodyCase{"OnlySpaces", "   ", "   "},
                      BodyCase{"ColourCodesInText", "\x1b[31mred\x1b[0m and \x1b[1mbold\x1b[m\n\n",
                               "red and bold\n\n"},
                      BodyCase{"CursorCodeGoes", "\x1b[?25lhidden", "hidden"},
                      BodyCase{"TitleAndCarriageReturns",
                               "\x1b]0;t\x07"
                               "a\r\nb\r\n",
                               "a\nb\n"},
                      BodyCase{"Latin1BytesBecomeReplacementCharacters", "caf\xE9\nd\xE9j\xE0\n",
                               "caf\uFFFD\nd\uFFFDj\uFFFD\n"},
                      BodyCase{"DirectionOverridesGo",
                               "Today  $\u202E10.99\u202C\n\u2067Total\u2069  $45.60\n",
                               "Today  $10.99\nTotal  $45.60\n"},
                      BodyCase{"RightToLeftTextStays", "\u05D4\u05D9\u05D5\u05DD  $1.23\n",
                               "\u05D4\u05D9\u05D5\u05DD  $1.23\n"}),
    [](const ::testing::TestParamInfo<BodyCase>& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, ToolThatCannotStartShowsTheFailureAsTheReport) {
  launchAndSettle();
  delegate->showStatus();  // no output scripted for "auth": the launch fails
  fake.runUntilIdle();
  EXPECT_EQ(fake.reportWindows.title(), "Zavorido \u2014 status & auth");
  // Only the opening line is pinned; the reason after it is left open.
  EXPECT_TRUE(fake.reportWindows.text().starts_with("Couldn't run glimmet:\n"));
}

TEST_F(ControllerTest, OneWindowServesEveryReportAndComesBackAfterClosing) {
  toolOutputs["weekly"] = "w";
  toolOutputs["yearly"] = "y";
  launchAndSettle();
  delegate->showWeekly();
  fake.runUntilIdle();
  fake.reportWindows.close();
  ASSERT_FALSE(fake.reportWindows.visible());

  delegate->showYearly();
  // Checked before the run ends: the notice itself reopens the window.
  EXPECT_TRUE(fake.reportWindows.visible());
  fake.runUntilIdle();
  EXPECT_EQ(fake.reportWindows.text(), "y");
  // One layout after two reports and a close means the window was reused, not built again.
  ASSERT_EQ(fake.reportWindows.layouts().size(), 1u);
  EXPECT_EQ(fake.reportWindows.layouts()[0], platform::ReportWindowLayout{});
  const platform::ReportWindowLayout& layout = fake.reportWindows.layouts()[0];
  // The defaults are compared above as a whole; the literal values here make a change to those
  // defaults fail as well.
  EXPECT_EQ(layout.width, 680);
  EXPECT_EQ(layout.height, 480);
  EXPECT_TRUE(layout.monospaced);
  EXPECT_EQ(layout.fontSize, 12.5);
}

// The window shows the report asked for last, whichever run finishes last.
TEST_F(ControllerTest, ReportsFinishingInEitherOrderLeaveTheOneAskedForLast) {
  toolOutputs["daily"] = "daily chart";
  toolOutputs["weekly"] = "weekly chart";
  launchAndSettle();
  // Both passes share one controller, so the second starts with "weekly chart" still in the
  // window; the notice check below proves that text was replaced before the final comparison.
  for (const bool olderFinishesFirst : {false, true}) {
    SCOPED_TRACE(olderFinishesFirst);
    delegate->showDaily();
    delegate->showWeekly();
    EXPECT_EQ(fake.reportWindows.text(), "Running glimmet weekly\u2026");
    ASSERT_EQ(fake.processes.pendingRuns(), 2u);

    // Daily is run 0 and weekly run 1. Ending either leaves the other at index 0, which is why the
    // second call always takes 0.
    fake.processes.finishRun(olderFinishesFirst ? 0 : 1);
    // Drains the queues only; the fixture's own runUntilIdle would end the other run too and lose
    // the order under test.
    fake.dispatch.runUntilIdle();
    fake.processes.finishRun(0);
    fake.dispatch.runUntilIdle();
    EXPECT_EQ(fake.reportWindows.title(), "Zavorido \u2014 weekly");
    EXPECT_EQ(fake.reportWindows.text(), "weekly chart");
  }
}

TEST_F(ControllerTest, WindowWithoutATitleStillShowsTheText) {
  fake.reportWindows.setHasWindow(false);
  toolOutputs["earnings"] = "$1.23";
  launchAndSettle();
  delegate->showEarnings();
  fake.runUntilIdle();
  EXPECT_TRUE(fake.journal.withPrefix("reportWindow.setTitle").empty());
  EXPECT_EQ(fake.reportWindows.text(), "$1.23");
  EXPECT_TRUE(fake.reportWindows.visible());
}

TEST_F(ControllerTest, ReportArrivingAfterTheControllerIsGoneIsDropped) {
  toolOutputs["history"] = "h";
  launchAndSettle();
  delegate->showHistory();
  fake.processes.finishRun(0);
  fake.dispatch.runBackground(0);  // cleaned; the text waits on the main queue
  // The cleaned text is already queued here, so the queued task outlives the controller and must
  // do nothing when it runs.
  delegate.reset();
  fake.dispatch.drainMain();
  EXPECT_EQ(fake.reportWindows.shown().size(), 1u);  // the running notice only
  EXPECT_EQ(fake.reportWindows.text(), "Running glimmet history\u2026");
}

// A window the user closed while its report ran stays closed when the report comes in; the
// report is in it, and the next opening shows the window again, as every opening does.
TEST_F(ControllerTest, WindowClosedWhileItsReportRunsStaysClosed) {
  toolOutputs["earnings"] = "$1.23";
  toolOutputs["daily"] = "daily chart";
  launchAndSettle();
  delegate->showEarnings();
  fake.reportWindows.close();
  // Counted after the close, so a report that reopened the window would raise it; title and text
  // still change below.
  const std::size_t shown = fake.reportWindows.shown().size();
  fake.runUntilIdle();
  EXPECT_FALSE(fake.reportWindows.visible());
  EXPECT_EQ(fake.reportWindows.shown().size(), shown);
  EXPECT_EQ(fake.reportWindows.title(), "Zavorido \u2014 earnings");
  EXPECT_EQ(fake.reportWindows.text(), "$1.23");

  // Left open, the window shows the report as it comes.
  delegate->showDaily();
  EXPECT_TRUE(fake.reportWindows.visible());
  fake.runUntilIdle();
  EXPECT_TRUE(fake.reportWindows.visible());
  // Two more showings: the notice and the finished report.
  ASSERT_EQ(fake.reportWindows.shown().size(), shown + 2);
  EXPECT_EQ(fake.reportWindows.shown().back(),
            (fakes::ShownReport{"Zavorido \u2014 daily", "daily chart", true}));
}

}  // namespace
}  // namespace dv::testing
