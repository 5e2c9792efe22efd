// The report window as a person sees it: found on the display by its title, its text copied out
// with select-all and copy.

#include <gtest/gtest.h>

#include "documents.h"
#include "end_to_end.h"

namespace dv::e2e {
namespace {

struct Report {
  std::vector<std::string> entry;  // the menu path
  std::string title;               // after "Zavorido — "
  std::string argument;            // the tool's one argument
};

const Report kReports[] = {
    {{"Earnings detail…"}, "earnings", "earnings"},
    {{"Ad history…"}, "ad history", "history"},
    {{"Earnings charts", "Daily"}, "daily", "daily"},
    {{"Earnings charts", "Weekly"}, "weekly", "weekly"},
    {{"Earnings charts", "Monthly"}, "monthly", "monthly"},
    {{"Earnings charts", "Yearly"}, "yearly", "yearly"},
    {{"Status & auth…"}, "status & auth", "auth"},
};

class ReportWindow : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(launchHealthy(documents::kNoUpdates));
  }

  // Clicks `entry` and waits for the report titled `title`; returns its window and text.
  std::pair<std::optional<XWindow>, std::optional<std::string>> show(
      const std::vector<std::string>& entry, const std::string& title) {
    EXPECT_TRUE(panel->click(entry));
    auto window = waitForReport("Zavorido — " + title);
    if (!window) return {};
    return {window, copyAllText(*window)};
  }
};

TEST_F(ReportWindow, EachEntryShowsTheRunningNoticeThenTheToolsCleanedOutput) {
  std::optional<std::string> windowId;
  for (const Report& report : kReports) {
    SCOPED_TRACE(report.title);
    // Colour codes around a word, a cursor code with a private parameter (consumed as a terminal
    // would), error output interleaved after the output, and the trailing blank line kept.
    tool.answer(Query::report, "\x1b[1;32m" + report.argument + "\x1b[0m: $1.23 today\n" +
                                   "\x1b[?25l  total $45.60\n\n");
    tool.complain(Query::report, "warning: cache is 3 hours old\n");
    tool.hold(Query::report);

    auto [notice, noticeText] = show(report.entry, "…");
    ASSERT_TRUE(notice) << "no window titled \"Zavorido — …\"";
    EXPECT_EQ(noticeText, "Running glimmet " + report.argument + "…");
    auto run = waitForRun(Query::report, [&](const ToolRun& run) {
      return run.arguments == std::vector<std::string>{report.argument};
    });
    ASSERT_TRUE(run) << "the tool never ran with " << report.argument;

    tool.release(Query::report);
    auto window = waitForReport("Zavorido — " + report.title);
    ASSERT_TRUE(window);
    EXPECT_EQ(copyAllText(*window), report.argument + ": $1.23 today\n  total $45.60\n\n" +
                                        "warning: cache is 3 hours old\n");
    // One window, reused for every report.
    if (!windowId) windowId = window->id;
    EXPECT_EQ(window->id, *windowId);
    EXPECT_EQ(window->id, notice->id);
  }
}

// Bytes that are not UTF-8 cost only themselves, and a window title set by the tool and carriage
// returns do not reach the window.
TEST_F(ReportWindow, ALatin1ReportShowsItsTextWithReplacementCharacters) {
  tool.answer(Query::report,
              "Caf\xE9 earnings\r\n\x1b]0;glimmet\x07"
              "cr\xE8me: $1.23\r\n");
  auto [window, text] = show({"Earnings detail…"}, "earnings");
  ASSERT_TRUE(window);
  EXPECT_EQ(text, "Caf\uFFFD earnings\ncr\uFFFDme: $1.23\n");
}

TEST_F(ReportWindow, ClosedWindowComesBackForTheNextReport) {
  tool.answer(Query::report, "first\n");
  auto [window, text] = show({"Earnings detail…"}, "earnings");
  ASSERT_TRUE(window);
  EXPECT_EQ(text, "first\n");

  ASSERT_TRUE(closeWindow(*window));
  EXPECT_TRUE(waitForNoWindow(app->pid(), "Zavorido — earnings"));

  tool.answer(Query::report, "second\n");
  auto [again, againText] = show({"Earnings charts", "Weekly"}, "weekly");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->id, window->id);
  EXPECT_EQ(againText, "second\n");
}

// A window closed while its report runs stays closed when the report comes in; the next opening
// shows it again.
TEST_F(ReportWindow, WindowClosedWhileItsReportRunsStaysClosed) {
  tool.answer(Query::report, "late\n");
  tool.hold(Query::report);
  auto [notice, noticeText] = show({"Earnings detail…"}, "…");
  ASSERT_TRUE(notice);
  ASSERT_TRUE(waitForRun(Query::report));
  ASSERT_TRUE(closeWindow(*notice));
  ASSERT_TRUE(waitForNoWindow(app->pid(), "Zavorido — …"));

  tool.release(Query::report);
  ASSERT_TRUE(waitForRunsEnded(Query::report, 1));
  for (const XWindow& window : visibleWindows(app->pid())) {
    EXPECT_FALSE(window.title.starts_with("Zavorido")) << window.title;
  }

  tool.answer(Query::report, "again\n");
  auto [again, text] = show({"Earnings detail…"}, "earnings");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->id, notice->id);
  EXPECT_EQ(text, "again\n");
}

TEST_F(ReportWindow, NothingToShowReadsNoOutput) {
  // Nothing at all, and nothing but colour codes: both are no output. A lone newline is text.
  for (auto [output, shown] : {std::pair<std::string, std::string>{"", "(no output)"},
                               {"\x1b[1;32m\x1b[0m", "(no output)"},
                               {"\n", "\n"}}) {
    tool.answer(Query::report, output);
    tool.hold(Query::report);
    auto [notice, noticeText] = show({"Ad history…"}, "…");
    ASSERT_TRUE(notice);
    tool.release(Query::report);
    auto window = waitForReport("Zavorido — ad history");
    ASSERT_TRUE(window);
    EXPECT_EQ(copyAllText(*window), shown);
  }
}

}  // namespace
}  // namespace dv::e2e
