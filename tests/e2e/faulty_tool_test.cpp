// Tools that misbehave: one that hangs and shrugs off SIGTERM, one that prints garbage, one that
// prints 100 MiB, one that fails with a valid report, and one that is missing until it is
// installed. The bar and the menu follow what was accepted, the application keeps answering,
// and no tool process is left behind.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "documents.h"
#include "end_to_end.h"
#include "support/desktop/desktop_support.h"

namespace dv::e2e {
namespace {

using dv::platform::testing::spinUntil;

// A run cut off by the timeout: 20 s, then 2 s of grace before SIGKILL; generous on top.
constexpr std::chrono::seconds kHungRunDeadline{75};

const std::string kLoadingHeader = "loading… · health — (disabled) ●secondary";
const std::string kHealthyHeader = documents::kHealthyHeader + " (disabled) ●green";

bool hasRowStartingWith(const std::vector<std::string>& rows, const std::string& start) {
  for (const std::string& row : rows) {
    if (row.rfind(start, 0) == 0) return true;
  }
  return false;
}

// "huge-padded" -> "huge_padded": test names take letters, digits and underscores.
std::string behaviourName(const ::testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

class FaultyTool : public EndToEnd {
 protected:
  // Every run so far has ended, with nothing of it left running.
  void expectAllRunsGone() {
    for (const ToolRun& run : tool.runs()) {
      EXPECT_TRUE(runGone(run, app->pid())) << "pid " << run.pid << " outlived its run";
    }
  }
};

TEST_F(FaultyTool, HangingToolIsStoppedWhileTheApplicationKeepsAnswering) {
  desktop.installTool();
  tool.answer(Query::status, documents::kHealthy);
  tool.behave(Query::status, "hang");
  tool.answer(Query::update, documents::kNoUpdates);
  tool.answer(Query::report, "earnings, while the status query hangs\n");
  ASSERT_NO_FATAL_FAILURE(launch());

  auto first = waitForRun(Query::status, [](const ToolRun& run) { return !run.children.empty(); });
  ASSERT_TRUE(first) << "the status query never started";
  EXPECT_EQ(panel->label(), "Zavorido (…)");

  // While that run hangs, the menu opens and answers, and another tool run is not held up.
  std::vector<std::string> rows = menuRows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], kLoadingHeader);
  ASSERT_TRUE(panel->click({"Earnings detail…"}));
  auto report = waitForReport("Zavorido — earnings");
  ASSERT_TRUE(report);
  EXPECT_EQ(copyAllText(*report), "earnings, while the status query hangs\n");

  // The first run is asked to stop, shrugs that off, and is killed with everything it started:
  // when the bar turns offline, its run has returned and nothing of it is left.
  ASSERT_TRUE(panel->waitForLabel("Zavorido (offline)", kHungRunDeadline));
  EXPECT_TRUE(spinUntil([&] { return runGone(*first, app->pid()); }, std::chrono::seconds(10)))
      << "the hung run's processes outlived it";

  // The menu's openings during the hang asked for one follow-up run, no more, started when
  // the hung run ended; it is stopped the same way.
  ASSERT_TRUE(waitForRun(Query::status, [&](const ToolRun& run) { return run.pid != first->pid; }))
      << "no follow-up run after the hang";
  const std::size_t started = tool.runs(Query::status).size();
  EXPECT_EQ(started, 2u);
  ASSERT_TRUE(waitForRunsEnded(Query::status, started, kHungRunDeadline));
  for (const ToolRun& run : tool.runs(Query::status)) {
    EXPECT_FALSE(run.finished) << "pid " << run.pid << " was not stopped";
    EXPECT_EQ(run.terminateRequests, 1) << "pid " << run.pid;
  }
  // Read without opening the menu, which would start another run that hangs.
  auto layout = panel->layout();
  ASSERT_TRUE(layout);
  EXPECT_EQ(panel->describe(layout->root)[0], kLoadingHeader);

  // A tool that answers again is taken at once.
  tool.behave(Query::status, "normal");
  ASSERT_TRUE(panel->click({"Refresh now"}));
  EXPECT_TRUE(panel->waitForLabel(documents::kHealthyTitle));
  EXPECT_TRUE(app->running());
}

// Openings against a run that does not end pile nothing up: one run in flight, one follow-up
// once it ends, and then the state shown is that of the follow-up.
TEST_F(FaultyTool, HundredOpeningsDuringAHungRunMakeOneFollowUpRun) {
  desktop.installTool();
  tool.answer(Query::status, documents::kHealthy);
  tool.answer(Query::update, documents::kNoUpdates);
  tool.hold(Query::status);
  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_TRUE(waitForRun(Query::status)) << "the status query never started";

  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(panel->open()) << "opening " << i << " got no answer";
    panel->close();
  }
  EXPECT_EQ(tool.runs(Query::status).size(), 1u);

  tool.release(Query::status);
  ASSERT_TRUE(waitForRunsEnded(Query::status, 2));
  EXPECT_TRUE(panel->waitForLabel(documents::kHealthyTitle));
  EXPECT_EQ(tool.runs(Query::status).size(), 2u);
  expectAllRunsGone();
}

// Output that is no report: the stored report stays, whatever size the output has.
class RejectedOutput : public FaultyTool, public ::testing::WithParamInterface<const char*> {};

TEST_P(RejectedOutput, KeepsTheReportHeld) {
  desktop.installTool();
  tool.answer(Query::status, documents::kHealthy);
  tool.answer(Query::update, documents::kToolUpdate);
  tool.behave(Query::status, GetParam());
  tool.behave(Query::update, GetParam());
  ASSERT_NO_FATAL_FAILURE(launch());

  // Never a report: offline, and neither status nor offers in the menu.
  EXPECT_TRUE(panel->waitForLabel("Zavorido (offline)"));
  ASSERT_TRUE(waitForRunsEnded(Query::update, 1));
  std::vector<std::string> rows = menuRows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], kLoadingHeader);
  EXPECT_FALSE(hasRowStartingWith(rows, "⬆"));

  // A good report, then bad output again: the good report stays.
  tool.behave(Query::status, "normal");
  ASSERT_TRUE(panel->click({"Refresh now"}));
  ASSERT_TRUE(panel->waitForLabel(documents::kHealthyTitle));
  ASSERT_TRUE(waitForRunsEnded(Query::status, tool.runs(Query::status).size()));
  tool.behave(Query::status, GetParam());
  const std::size_t before = tool.runs(Query::status).size();
  ASSERT_TRUE(panel->click({"Refresh now"}));
  ASSERT_TRUE(waitForRunsEnded(Query::status, before + 2));  // the opening's and the entry's
  EXPECT_EQ(panel->label(), documents::kHealthyTitle);
  rows = menuRows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], kHealthyHeader);

  ASSERT_TRUE(waitForRunsEnded(Query::status, tool.runs(Query::status).size()));
  expectAllRunsGone();
}

INSTANTIATE_TEST_SUITE_P(Tool, RejectedOutput, ::testing::Values("garbage", "huge"), behaviourName);

// Output that is a report, however it comes: taken.
class AcceptedOutput : public FaultyTool, public ::testing::WithParamInterface<const char*> {};

TEST_P(AcceptedOutput, UpdatesTheBarAndTheMenu) {
  desktop.installTool();
  tool.answer(Query::status, documents::kHealthy);
  tool.answer(Query::update, documents::kToolUpdate);
  tool.behave(Query::status, GetParam());
  tool.behave(Query::update, GetParam());
  ASSERT_NO_FATAL_FAILURE(launch());

  EXPECT_TRUE(panel->waitForLabel(documents::kHealthyTitle));
  EXPECT_TRUE(waitForRow(documents::kToolUpdateEntry + " ●green"))
      << "the update report was not taken";
  ASSERT_TRUE(waitForRunsEnded(Query::status, tool.runs(Query::status).size()));
  expectAllRunsGone();
}

// "nonzero": a valid report and exit status 3. "huge-padded": a valid report followed by
// 100 MiB of white space, which is still one JSON document with white space around it.
INSTANTIATE_TEST_SUITE_P(Tool, AcceptedOutput, ::testing::Values("nonzero", "huge-padded"),
                         behaviourName);

TEST_F(FaultyTool, MissingToolIsFoundOnceInstalledWithoutARestart) {
  tool.answer(Query::status, documents::kHealthy);
  tool.answer(Query::update, documents::kNoUpdates);
  tool.answer(Query::report, "earnings, now that the tool is there\n");
  ASSERT_NO_FATAL_FAILURE(launch());

  EXPECT_TRUE(panel->waitForLabel("Zavorido (offline)"));
  std::vector<std::string> rows = menuRows();
  ASSERT_FALSE(rows.empty());
  // No report will come: the header says why instead of waiting.
  EXPECT_EQ(rows[0], "glimmet not found (disabled) \u25CFsecondary");
  ASSERT_TRUE(panel->click({"Earnings detail…"}));
  auto report = waitForReport("Zavorido — earnings");
  ASSERT_TRUE(report);
  auto text = copyAllText(*report);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->rfind("Couldn't run glimmet:\n", 0), 0u) << *text;
  EXPECT_GT(text->size(), std::string("Couldn't run glimmet:\n").size()) << "no reason given";
  EXPECT_TRUE(tool.runs().empty());

  const pid_t pid = app->pid();
  desktop.installTool();
  ASSERT_TRUE(panel->click({"Refresh now"}));
  EXPECT_TRUE(panel->waitForLabel(documents::kHealthyTitle));
  ASSERT_TRUE(panel->click({"Earnings detail…"}));
  report = waitForReport("Zavorido — earnings");
  ASSERT_TRUE(report);
  EXPECT_TRUE(
      spinUntil([&] { return copyAllText(*report) == "earnings, now that the tool is there\n"; }));
  EXPECT_EQ(app->pid(), pid);
  EXPECT_TRUE(app->running());
}

// VmRSS of process `pid`, in bytes; 0 when it cannot be read.
std::size_t residentBytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with("VmRSS:")) continue;
    std::istringstream fields(line.substr(6));
    std::size_t kib = 0;
    fields >> kib;
    return kib * 1024;
  }
  return 0;
}

// A document refused for its size, then a report of 10 MiB: once each has been handled and one
// refresh has gone by, the application is back within 1 MiB of where it was before them.
TEST_F(FaultyTool, MemoryComesBackAfterAHugeDocumentAndAHugeReport) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the application's allocator is the sanitizer's, which keeps freed memory";
#endif
  constexpr std::size_t kMiB = 1024 * 1024;
  desktop.installTool();
  tool.answer(Query::status, documents::kHealthy);
  tool.answer(Query::update, documents::kNoUpdates);
  tool.answer(Query::report, "earnings\n");
  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_TRUE(panel->waitForLabel(documents::kHealthyTitle));
  // One refresh from the menu, run to its end (the opening's run and the entry's).
  auto refreshed = [&] {
    const std::size_t before = tool.runs(Query::status).size();
    return panel->click({"Refresh now"}) && waitForRunsEnded(Query::status, before + 2);
  };
  // Everything the application builds once is built before the count: a report in its window,
  // the menu opened and refreshed.
  ASSERT_TRUE(panel->click({"Earnings detail…"}));
  ASSERT_TRUE(waitForReport("Zavorido — earnings"));
  ASSERT_TRUE(refreshed());
  ASSERT_TRUE(refreshed());
  const pid_t pid = app->pid();
  const std::size_t idle = residentBytes(pid);
  ASSERT_GT(idle, 0u);
  auto backNearIdle = [&](const char* after) {
    std::size_t now = 0;
    const bool back = spinUntil([&] {
      now = residentBytes(pid);
      return now <= idle + kMiB;
    });
    return back ? ::testing::AssertionSuccess()
                : ::testing::AssertionFailure() << "after " << after << ": " << (now - idle) / 1024
                                                << " KiB more than before it";
  };

  tool.behave(Query::status, "huge");
  ASSERT_TRUE(refreshed());
  tool.behave(Query::status, "normal");
  ASSERT_TRUE(refreshed());
  EXPECT_EQ(panel->label(), documents::kHealthyTitle);
  EXPECT_TRUE(backNearIdle("a refused 32 MiB document"));

  std::string report;
  while (report.size() < 10 * kMiB) report += "2026-12-01  $1.23 today  ad 12345  $45.60 total\n";
  tool.answer(Query::report, report);
  const std::size_t reports = tool.runs(Query::report).size();
  ASSERT_TRUE(panel->click({"Earnings detail…"}));
  ASSERT_TRUE(waitForRunsEnded(Query::report, reports + 1));
  ASSERT_TRUE(refreshed());
  EXPECT_TRUE(backNearIdle("a 10 MiB report"));
  EXPECT_TRUE(app->running());
}

}  // namespace
}  // namespace dv::e2e
