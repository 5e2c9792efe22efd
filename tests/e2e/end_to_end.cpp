/*
 * Drives the application from start to end for a test and waits for what it shows or runs. The
 * tool's answers are set first, then launch() starts the process and attaches a panel to its pid,
 * and the wait functions poll tool runs or menu rows until a condition holds or a deadline passes.
 * Menu checks compare plain text rows, which ExpectedMenu::rows() builds in the form the panel
 * describes them. TearDown() stops the application before it looks for leftover tool processes.
 */
#include "end_to_end.h"

#include <signal.h>
#include <unistd.h>

#include "documents.h"
#include "support/desktop/desktop_support.h"

namespace dv::e2e {
namespace {

using dv::platform::testing::spinFor;
using dv::platform::testing::spinUntil;

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n    " + line;
  return text;
}

}  // namespace

// GTEST_SKIP returns from this function alone, so a derived SetUp() must check IsSkipped() before
// it goes on.
void EndToEnd::SetUp() {
  for (const char* path : {"/opt/homebrew/bin/glimmet", "/usr/local/bin/glimmet"}) {
    if (::access(path, X_OK) == 0) {
      GTEST_SKIP() << path << " exists on this machine; the application would run it";
    }
  }
}

void EndToEnd::TearDown() {
  // This also runs after a skip or a failed start, when there may be no application; -1 then
  // stands in for its pid.
  const pid_t pid = app ? app->pid() : -1;
  if (app) {
    app->stop();
    if (HasFailure()) std::cerr << "--- application output ---\n" << app->log();
  }
  // Read after the application has stopped, so it can't start another run behind this loop.
  for (const ToolRun& run : tool.runs()) {
    // Tool runs lead process groups of their own; what survived a failed test goes with them.
    if (!processGone(run.pid, pid)) {
      ::kill(-run.pid, SIGKILL);
      ::kill(run.pid, SIGKILL);
    }
    // The group signal misses a child that has moved to another process group, so children are
    // also checked one by one.
    for (pid_t child : run.children) {
      if (!processGone(child, pid)) ::kill(child, SIGKILL);
    }
  }
  panel.reset();
  app.reset();
}

void EndToEnd::launch() {
  panel.reset();
  // The new process is spawned before the assignment destroys the old AppProcess, so restart()
  // stops the old one first; otherwise two would overlap.
  app = std::make_unique<AppProcess>(desktop);
  panel = std::make_unique<Panel>(app->pid(), desktop.resources());
  ASSERT_TRUE(panel->waitForItem()) << app->log();
}

void EndToEnd::launchHealthy(const std::string& update) {
  desktop.installTool();
  // The answers must be in place before the launch, or the application's first queries could run
  // without them.
  tool.answer(Query::status, documents::kHealthy);
  tool.answer(Query::update, update);
  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_TRUE(panel->waitForLabel(documents::kHealthyTitle));
}

void EndToEnd::restart() {
  panel.reset();
  app->stop();
  launch();
}

std::optional<int> EndToEnd::endApplication(Ending how) {
  // A failed expectation does not return here, so the wait below still runs and yields nothing if
  // the application stays alive.
  if (how == Ending::quitEntry) {
    EXPECT_TRUE(panel->click({"Quit Duruduze Vav"}));
  } else {
    EXPECT_EQ(::kill(app->pid(), SIGTERM), 0);
  }
  return app->waitForExit();
}

std::optional<ToolRun> EndToEnd::waitForRun(Query query,
                                            const std::function<bool(const ToolRun&)>& accept,
                                            std::chrono::milliseconds deadline) {
  std::optional<ToolRun> found;
  spinUntil(
      [&] {
        for (ToolRun& run : tool.runs(query)) {
          // An empty accept converts to false, so the first run listed is taken.
          if (!accept || accept(run)) {
            found = std::move(run);
            return true;
          }
        }
        spinFor(std::chrono::milliseconds(50));
        return false;
      },
      deadline);
  return found;
}

::testing::AssertionResult EndToEnd::waitForRunsEnded(Query query, std::size_t count,
                                                      std::chrono::milliseconds deadline) {
  std::vector<ToolRun> runs;
  bool ended = spinUntil(
      [&] {
        runs = tool.runs(query);
        std::size_t gone = 0;
        // Counts all ended runs that the tool reports for this query, including earlier ones: if
        // two have already ended, waiting for one more takes a count of 3.
        for (const ToolRun& run : runs) gone += runGone(run, app->pid()) ? 1 : 0;
        if (gone >= count) return true;
        spinFor(std::chrono::milliseconds(50));
        return false;
      },
      deadline);
  if (!ended) {
    return ::testing::AssertionFailure()
           << "fewer than " << count << " runs ended; runs seen: " << runs.size();
  }
  // A process can be gone before the application has applied its result, so callers that check for
  // no change need this pause.
  spinFor(kSettle);
  return ::testing::AssertionSuccess();
}

std::vector<std::string> EndToEnd::menuRows() {
  auto layout = panel->open();
  panel->close();
  // A placeholder row instead of an empty list: the polling callers see a mismatch and try again,
  // and their failure text shows the reason.
  if (!layout) return {"<the menu did not answer>"};
  return panel->describe(layout->root);
}

::testing::AssertionResult EndToEnd::waitForMenu(const std::vector<std::string>& expected,
                                                 std::chrono::milliseconds deadline) {
  std::vector<std::string> shown;
  bool matched = spinUntil(
      [&] {
        // Opened each time, as a person looks: the menu shows what is held when it opens.
        shown = menuRows();
        // The whole list must match, order and separators included.
        if (shown == expected) return true;
        spinFor(std::chrono::milliseconds(500));
        return false;
      },
      deadline);
  if (matched) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "menu shows:" << joined(shown) << "\n  expected:" << joined(expected);
}

::testing::AssertionResult EndToEnd::waitForRow(const std::string& start,
                                                std::chrono::milliseconds deadline) {
  std::vector<std::string> shown;
  bool found = spinUntil(
      [&] {
        shown = menuRows();
        for (const std::string& row : shown) {
          // Searching backwards from position 0 can match only at the start: "Today: " accepts
          // "Today: $1.23 (disabled)" but not a row with that text further in.
          if (row.rfind(start, 0) == 0) return true;
        }
        spinFor(std::chrono::milliseconds(500));
        return false;
      },
      deadline);
  if (found) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "no row starting with \"" << start << "\"; menu shows:" << joined(shown);
}

std::optional<XWindow> EndToEnd::waitForReport(const std::string& title) {
  return waitForWindow(app->pid(), title);
}

void AppUpdateOffered::SetUp() {
  EndToEnd::SetUp();
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(launchHealthy(documents::kAppUpdate));
  ASSERT_TRUE(waitForRow(documents::kAppUpdateEntry));
}

// The row order and the suffixes are a contract with Panel::describe(): a change to a menu entry
// or to the description format must be repeated here. With the default fields the first row is
// "loading… · health — (disabled) ●secondary".
std::vector<std::string> ExpectedMenu::rows() const {
  std::vector<std::string> rows;
  rows.push_back(header + " (disabled) ●" + headerDot);
  if (token) rows.push_back("token: " + *token + " (disabled)");
  rows.push_back("---");
  for (const std::string& update : updates) rows.push_back(update + " ●green");
  // The update section brings its own separator, so without updates there are not two in a row.
  if (!updates.empty()) rows.push_back("---");
  rows.push_back("Today: " + today + " (disabled)");
  rows.push_back("Lifetime: " + lifetime + " (disabled)");
  if (note) rows.push_back("note: live fetch unavailable (disabled)");
  rows.push_back("---");
  rows.push_back("Earnings detail…");
  rows.push_back("Ad history…");
  rows.push_back("Earnings charts ▸");
  rows.push_back("  Daily");
  rows.push_back("  Weekly");
  rows.push_back("  Monthly");
  rows.push_back("  Yearly");
  rows.push_back("Status & auth…");
  rows.push_back("---");
  if (ad) rows.push_back(*ad);
  rows.push_back(std::string("Open ") + DV_SITE_NAME);
  rows.push_back("Live watch in Terminal…");
  rows.push_back("---");
  rows.push_back("Display ▸");
  for (auto [label, raw] :
       {std::pair{"Zavorido + today + total", "full"}, std::pair{"Today only", "today"},
        std::pair{"Total only", "total"}, std::pair{"Today · total (no label)", "compact"}}) {
    // The mode is compared with the raw name, not the label: "today" marks "Today only" with [x]
    // and leaves the other three at [ ].
    rows.push_back(std::string("  ") + label + (mode == raw ? " [x]" : " [ ]"));
  }
  rows.push_back("---");
  rows.push_back("Refresh now");
  rows.push_back(std::string("Launch at login") + (login ? " [x]" : " [ ]"));
  rows.push_back("---");
  rows.push_back("Quit Duruduze Vav");
  return rows;
}

}  // namespace dv::e2e
