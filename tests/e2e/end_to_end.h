#pragma once

// The fixture every end-to-end test starts from: a desktop of its own, the fixture tool's
// controls, and the application with the panel that shows it.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_process.h"
#include "desktop.h"
#include "fixture_tool.h"
#include "panel.h"
#include "support/desktop/x_desktop.h"

namespace dv::e2e {

// The two ways the application is ended from outside: the user's Quit entry, or the session's
// SIGTERM (at logout).
enum class Ending { quitEntry, terminateSignal };
inline const auto kEndingName = [](const ::testing::TestParamInfo<Ending>& info) {
  return info.param == Ending::quitEntry ? std::string("QuitEntry") : std::string("Sigterm");
};

class EndToEnd : public ::testing::Test {
 protected:
  // Skips when this machine has a glimmet of its own at one of the system-wide install
  // locations: the application would find that one, and the tests could not tell.
  void SetUp() override;
  // Ends the application, and any tool process a failed test left behind (by its pid).
  void TearDown() override;

  // Starts the application and waits for its status item; ASSERT through
  // ASSERT_NO_FATAL_FAILURE.
  void launch();
  // The common start: the tool installed, answering the healthy status and `update`; the
  // application launched and showing the healthy earnings title. ASSERT through
  // ASSERT_NO_FATAL_FAILURE.
  void launchHealthy(const std::string& update);
  // Quits the running application the way a session does, and starts it again.
  void restart();
  // Ends the running application `how` and waits for it to exit; its exit status.
  std::optional<int> endApplication(Ending how);

  // Waits for a run of `query` for which `accept` holds (any run when it is empty).
  std::optional<ToolRun> waitForRun(Query query,
                                    const std::function<bool(const ToolRun&)>& accept = {},
                                    std::chrono::milliseconds deadline = kDeadline);
  // Waits until `count` runs of `query` have ended (their processes gone, as the application
  // reaps them) and then lets the application take in their results.
  ::testing::AssertionResult waitForRunsEnded(Query query, std::size_t count,
                                              std::chrono::milliseconds deadline = kDeadline);
  // The menu rows until they equal `expected` or the deadline passes; the failure shows both.
  ::testing::AssertionResult waitForMenu(const std::vector<std::string>& expected,
                                         std::chrono::milliseconds deadline = kDeadline);
  // The menu's rows now (opening it, as a person does).
  std::vector<std::string> menuRows();
  // Opens the menu until it shows a row that starts with `start` or the deadline passes.
  ::testing::AssertionResult waitForRow(const std::string& start,
                                        std::chrono::milliseconds deadline = kDeadline);

  // The application's report window once it shows `title`, and its text.
  std::optional<XWindow> waitForReport(const std::string& title);

  static constexpr std::chrono::milliseconds kDeadline{30000};
  // Long enough for the application to apply what a finished run returned; used only where a
  // test checks that something did not change.
  static constexpr std::chrono::milliseconds kSettle{1500};

  Desktop desktop;
  FixtureTool tool{desktop.fixtureDirectory()};
  std::unique_ptr<AppProcess> app;
  std::unique_ptr<Panel> panel;
};

// The start of the tests of the application's update offer: the healthy start, with that offer
// shown in the menu.
class AppUpdateOffered : public EndToEnd {
 protected:
  void SetUp() override;
};

// The whole menu, every fixed entry included, as the panel shows it for a status and update state;
// tests build their expectation from it.
struct ExpectedMenu {
  std::string header = "loading… · health —";
  std::string headerDot = "secondary";
  std::optional<std::string> token;  // the token row's value
  std::vector<std::string> updates;  // update entry titles, in order
  std::string today = "—", lifetime = "—";
  bool note = false;
  std::optional<std::string> ad;  // the ad entry's title
  std::string mode = "full";
  bool login = false;
  std::vector<std::string> rows() const;
};

}  // namespace dv::e2e
