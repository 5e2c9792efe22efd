// A flood of clicks on the entry that opens the update offer, as a stuck host or a hostile
// client on the session bus sends them: one alert shows, however many clicks come and whether
// or not the window helper is answering, and the application keeps answering throughout.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstddef>
#include <string>

#include "documents.h"
#include "end_to_end.h"
#include "support/desktop/desktop_support.h"

namespace dv::e2e {
namespace {

using dv::platform::testing::spinFor;

const std::string kAlertTitle = "Duruduze Vav";
// Each alert opened over another would nest one more main loop on the application's stack;
// well beyond what an 8 MiB stack holds that way.
constexpr int kClicks = 10000;

std::size_t alertsShown(pid_t app) {
  std::size_t shown = 0;
  for (const XWindow& window : visibleWindows(app)) shown += window.title == kAlertTitle ? 1 : 0;
  return shown;
}

enum class Helper { answering, stopped };

class AlertFlood : public AppUpdateOffered, public ::testing::WithParamInterface<Helper> {};

TEST_P(AlertFlood, ShowsOneAlertAndTheApplicationKeepsAnswering) {
  ASSERT_TRUE(panel->click({documents::kAppUpdateEntry}));
  auto alert = waitForWindow(app->pid(), kAlertTitle);
  ASSERT_TRUE(alert);
  const pid_t helper = windowHelperOf(app->pid());
  ASSERT_GT(helper, 0);
  if (GetParam() == Helper::stopped) {
    ASSERT_EQ(::kill(helper, SIGSTOP), 0);
  }

  EXPECT_TRUE(panel->clickRepeatedly(documents::kAppUpdateEntry, kClicks));
  EXPECT_TRUE(app->running());
  EXPECT_EQ(panel->label(), documents::kHealthyTitle);
  EXPECT_TRUE(panel->open().has_value()) << "the menu stopped answering";
  panel->close();

  if (GetParam() == Helper::stopped) ::kill(helper, SIGCONT);
  // Whatever the flood asked the helper for has reached it by now.
  spinFor(kSettle);
  // A flood that outlasts the answer deadline (a slow machine) sees the stopped helper ended
  // for not answering, and its alert with it; the clicks after that may have opened the offer
  // again in a fresh helper. Resumed in time, it still shows the one alert.
  const bool ended = GetParam() == Helper::stopped &&
                     app->log().find("the window helper did not answer") != std::string::npos;
  const std::size_t shown = alertsShown(app->pid());
  if (ended) {
    EXPECT_LE(shown, 1u);
  } else {
    EXPECT_EQ(shown, 1u);
  }

  // The offer still works as before: dismissed, and shown again for the next click.
  if (shown > 0) {
    alert = waitForWindow(app->pid(), kAlertTitle);
    ASSERT_TRUE(alert);
    ASSERT_TRUE(pressKeys(*alert, {"Escape"}));
    EXPECT_TRUE(waitForNoWindow(app->pid(), kAlertTitle));
  }
  ASSERT_TRUE(panel->click({documents::kAppUpdateEntry}));
  alert = waitForWindow(app->pid(), kAlertTitle);
  ASSERT_TRUE(alert);
  ASSERT_TRUE(pressKeys(*alert, {"Escape"}));
  EXPECT_TRUE(waitForNoWindow(app->pid(), kAlertTitle));
  EXPECT_TRUE(app->running());
}

INSTANTIATE_TEST_SUITE_P(Helper, AlertFlood, ::testing::Values(Helper::answering, Helper::stopped),
                         [](const ::testing::TestParamInfo<Helper>& info) {
                           return info.param == Helper::answering ? "Answering" : "Stopped";
                         });

}  // namespace
}  // namespace dv::e2e
