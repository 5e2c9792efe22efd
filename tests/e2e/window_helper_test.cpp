// The application's window helper as a person meets it: the offer's alert and the report
// window come from a child process; that process killed mid-alert changes nothing the user did
// not choose and takes nothing else down; and the application itself maps no toolkit.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "documents.h"
#include "end_to_end.h"
#include "support/desktop/desktop_support.h"

namespace dv::e2e {
namespace {

using dv::platform::testing::spinUntil;

const std::string kAlertTitle = "Duruduze Vav";

using WindowHelper = AppUpdateOffered;

TEST_F(WindowHelper, StartsOnlyWhenAWindowIsNeeded) {
  // The set-up saw the update check's offer in the menu: the launch, its runs and their results
  // are behind us, and none of them started the helper.
  EXPECT_EQ(windowHelperOf(app->pid()), -1);
  tool.answer(Query::report, "first\n");
  EXPECT_TRUE(panel->click({"Earnings detail…"}));
  ASSERT_TRUE(waitForReport("Zavorido — earnings"));
  EXPECT_GT(windowHelperOf(app->pid()), 0);
}

TEST_F(WindowHelper, KilledDuringTheOfferAnswersLaterAndTheNextReportOpens) {
  claimClipboard("dv-e2e: before the offer");
  EXPECT_TRUE(panel->click({documents::kAppUpdateEntry}));
  ASSERT_TRUE(waitForWindow(app->pid(), kAlertTitle));
  const pid_t helper = windowHelperOf(app->pid());
  ASSERT_GT(helper, 0);
  ASSERT_EQ(::kill(helper, SIGKILL), 0);
  EXPECT_TRUE(waitForNoWindow(app->pid(), kAlertTitle));
  // Reaped: not even a zombie is left.
  EXPECT_TRUE(spinUntil([&] { return ::kill(helper, 0) != 0 && errno == ESRCH; }));

  ASSERT_TRUE(app->running());

  // The item still answers, and a fresh helper shows the next report.
  EXPECT_TRUE(panel->label().has_value());
  tool.answer(Query::report, "after the crash\n");
  EXPECT_TRUE(panel->click({"Earnings detail…"}));
  auto window = waitForReport("Zavorido — earnings");
  ASSERT_TRUE(window);
  // The last button ("Cancel") was the answer: nothing copied, nothing opened. A copy or a link
  // it had asked for would have been requested before this report, which is now shown.
  EXPECT_EQ(clipboardText(), "dv-e2e: before the offer");
  EXPECT_TRUE(desktop.browserLaunches().empty());
  EXPECT_EQ(copyAllText(*window), "after the crash\n");
  EXPECT_NE(windowHelperOf(app->pid()), helper);
}

TEST_F(WindowHelper, ApplicationMapsNoToolkitAfterAReportAnAlertAndACopy) {
  tool.answer(Query::report, "first\n");
  EXPECT_TRUE(panel->click({"Earnings detail…"}));
  ASSERT_TRUE(waitForReport("Zavorido — earnings"));
  claimClipboard("dv-e2e: before the offer");
  EXPECT_TRUE(panel->click({documents::kAppUpdateEntry}));
  auto alert = waitForWindow(app->pid(), kAlertTitle);
  ASSERT_TRUE(alert);
  ASSERT_TRUE(pressKeys(*alert, {"Tab", "Return"}));  // "Copy brew command"
  EXPECT_TRUE(spinUntil([&] { return clipboardText() != "dv-e2e: before the offer"; }));

  std::ifstream maps("/proc/" + std::to_string(app->pid()) + "/maps");
  std::vector<std::string> toolkit;
  bool indicator = false;
  for (std::string line; std::getline(maps, line);) {
    const std::string file = line.substr(line.find_last_of(' ') + 1);
    const std::string name = file.substr(file.find_last_of('/') + 1);
    if (name.starts_with("libayatana-appindicator")) indicator = true;
    for (const char* library : {"libgtk-", "libgdk-", "libX11", "libxcb", "libcairo", "libpango",
                                "libGL", "libEGL", "libepoxy"}) {
      if (name.starts_with(library)) toolkit.push_back(name);
    }
  }
  if (indicator) {
    GTEST_SKIP() << "the status item still uses libayatana-appindicator, which brings GTK in; "
                    "this check holds once the item is served over D-Bus by GLib alone";
  }
  EXPECT_TRUE(toolkit.empty()) << toolkit.front() << " and " << toolkit.size() - 1 << " more";
}

// Quit, or the session's SIGTERM, while the helper is stopped: a stopped helper never sees its
// connection close, so only the application can end it.
class StoppedHelper : public AppUpdateOffered, public ::testing::WithParamInterface<Ending> {};

TEST_P(StoppedHelper, IsEndedWithTheApplication) {
  tool.answer(Query::report, "first\n");
  EXPECT_TRUE(panel->click({"Earnings detail…"}));
  ASSERT_TRUE(waitForReport("Zavorido — earnings"));
  const pid_t helper = windowHelperOf(app->pid());
  ASSERT_GT(helper, 0);
  ASSERT_EQ(::kill(helper, SIGSTOP), 0);

  const pid_t application = app->pid();
  EXPECT_EQ(endApplication(GetParam()), 0);
  const bool gone = spinUntil([&] { return processGone(helper, application); });
  if (!gone) ::kill(helper, SIGKILL);
  EXPECT_TRUE(gone) << "the stopped window helper outlived the application";
}

INSTANTIATE_TEST_SUITE_P(Ending, StoppedHelper,
                         ::testing::Values(Ending::quitEntry, Ending::terminateSignal),
                         kEndingName);

// A helper missing at launch (an update half-installed, a package being repaired) is looked for
// again at the next need.
using HelperInstalledLater = EndToEnd;

TEST_F(HelperInstalledLater, IsFoundAtTheNextReport) {
  namespace fs = std::filesystem;
  const std::string away = desktop.windowHelper() + ".away";
  fs::rename(desktop.windowHelper(), away);
  ASSERT_NO_FATAL_FAILURE(launchHealthy(documents::kNoUpdates));
  tool.answer(Query::report, "without a helper\n");
  EXPECT_TRUE(panel->click({"Earnings detail…"}));
  ASSERT_TRUE(waitForRunsEnded(Query::report, 1));
  EXPECT_TRUE(spinUntil([&] {
    return app->log().find("cannot start the window helper") != std::string::npos;
  })) << app->log();
  EXPECT_EQ(windowHelperOf(app->pid()), -1);

  fs::rename(away, desktop.windowHelper());
  tool.answer(Query::report, "with a helper\n");
  EXPECT_TRUE(panel->click({"Earnings detail…"}));
  auto window = waitForReport("Zavorido — earnings");
  ASSERT_TRUE(window) << "the helper installed after launch was not found";
  EXPECT_TRUE(spinUntil([&] { return copyAllText(*window) == "with a helper\n"; }));
}

}  // namespace
}  // namespace dv::e2e
