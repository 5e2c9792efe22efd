// The application-update offer: its alert found on the display and answered with the keyboard
// (the focus starts on the first button; Tab moves to the next), each button doing what it
// says.

#include <gtest/gtest.h>

#include "documents.h"
#include "end_to_end.h"
#include "support/desktop/desktop_support.h"

namespace dv::e2e {
namespace {

using dv::platform::testing::spinUntil;

const std::string kAlertTitle = "Duruduze Vav";
const std::string kDownloadUrl = "https://example.com/download/0.2.0?from=0.1.0";
const std::string kUpgrade = "brew upgrade --cask duruduze-vav@beta";

class UpdateOffer : public AppUpdateOffered {
 protected:
  // Chooses the application-update entry and waits for the offer's alert.
  std::optional<XWindow> openOffer() {
    EXPECT_TRUE(panel->click({documents::kAppUpdateEntry}));
    return waitForWindow(app->pid(), kAlertTitle);
  }
};

TEST_F(UpdateOffer, DownloadOpensTheDownloadPage) {
  auto alert = openOffer();
  ASSERT_TRUE(alert);
  ASSERT_TRUE(pressKeys(*alert, {"Return"}));  // the first button, which has the focus
  EXPECT_TRUE(waitForNoWindow(app->pid(), kAlertTitle));
  EXPECT_TRUE(spinUntil([&] { return !desktop.browserLaunches().empty(); }));
  EXPECT_EQ(desktop.browserLaunches(), (std::vector<std::vector<std::string>>{{kDownloadUrl}}));
}

TEST_F(UpdateOffer, CopyPutsTheCommandOnTheClipboard) {
  claimClipboard("dv-e2e: before the offer");
  auto alert = openOffer();
  ASSERT_TRUE(alert);
  ASSERT_TRUE(pressKeys(*alert, {"Tab", "Return"}));
  EXPECT_TRUE(waitForNoWindow(app->pid(), kAlertTitle));
  std::optional<std::string> copied;
  EXPECT_TRUE(spinUntil([&] {
    copied = clipboardText();
    return copied != "dv-e2e: before the offer";
  }));
  EXPECT_EQ(copied, kUpgrade);
  EXPECT_TRUE(desktop.browserLaunches().empty());
}

TEST_F(UpdateOffer, CancelDoesNothing) {
  claimClipboard("dv-e2e: before the offer");
  auto alert = openOffer();
  ASSERT_TRUE(alert);
  ASSERT_TRUE(pressKeys(*alert, {"Tab", "Tab", "Return"}));
  EXPECT_TRUE(waitForNoWindow(app->pid(), kAlertTitle));
  // The entry stays: choosing it changes nothing that was held. The helper takes the
  // application's requests in order, so a copy the cancel had asked for is in place once this
  // second offer shows.
  alert = openOffer();
  ASSERT_TRUE(alert);
  EXPECT_EQ(clipboardText(), "dv-e2e: before the offer");
  // Its download opens the browser once: had the cancel opened a page, that start came first.
  ASSERT_TRUE(pressKeys(*alert, {"Return"}));
  ASSERT_TRUE(spinUntil([&] { return !desktop.browserLaunches().empty(); }));
  EXPECT_EQ(desktop.browserLaunches(), (std::vector<std::vector<std::string>>{{kDownloadUrl}}));
}

}  // namespace
}  // namespace dv::e2e
