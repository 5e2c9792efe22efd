/*
 * Follows an update report from the tool's output to the menu entries, and from there to the offer
 * alert or the terminal script. The top level of the report concerns the glimmet CLI and its "app"
 * member concerns the application. Some tests settle everything at launch, while others step the
 * fake process runner and the dispatch queues by hand to pin down where decoding happens and when
 * the result is applied. The offer tests script the alert's answer first, because the call that
 * shows the alert also acts on the answer.
 */
#include "controller_test.h"
#include "toolbridge/tool_output.h"

namespace dv::testing {
namespace {

// Both prefixes end in the arrow and a space, so a test can append a version and the ellipsis for
// an exact match, or search by prefix when the version does not matter.
constexpr const char* kAppEntry = "\u2B06 Update Duruduze Vav \u2192 ";
constexpr const char* kToolEntry = "\u2B06 Update glimmet CLI \u2192 ";

TEST_F(ControllerTest, AcceptedUpdateReportShowsItsEntriesAtOnce) {
  toolPrintsUpdate(
      R"({"update_available":true,"latest":"3.1","app":{"update_available":true,"latest":"2.0"}})");
  launchAndSettle();
  ASSERT_TRUE(delegate->lastUpdate());
  EXPECT_NE(fake.statusBar.findItem(std::string(kAppEntry) + "2.0\u2026"), nullptr);
  EXPECT_NE(fake.statusBar.findItem(std::string(kToolEntry) + "3.1\u2026"), nullptr);
}

TEST_F(ControllerTest, AnUpdateReportIsAppliedAsItsRunEnds) {
  toolPrintsUpdate(R"({"update_available":true,"latest":"3.1"})");
  launch();
  // Index 1 picks the update check among the runs pending after launch. A small report is decoded
  // and applied inside this call, which is why the entry is there before any queue has been
  // drained.
  fake.processes.finishRun(1);
  EXPECT_NE(fake.statusBar.findItem(std::string(kToolEntry) + "3.1\u2026"), nullptr);
  EXPECT_EQ(fake.dispatch.pendingBackground(), 1u);  // the probe only
  EXPECT_EQ(fake.dispatch.pendingMain(), 0u);
}

TEST_F(ControllerTest, AnUpdateReportOverAMebibyteIsDecodedOffTheMainThread) {
  // Trailing spaces are valid JSON whitespace, so the padding pushes the output past kLargeOutput
  // without changing what the report says.
  toolPrintsUpdate(R"({"update_available":true,"latest":"3.1"})" +
                   std::string(toolbridge::kLargeOutput, ' '));
  launch();
  fake.dispatch.runBackground(0);  // the probe, out of the way
  fake.processes.finishRun(1);
  // With the probe already run, the one job left in the background is the decoding of this report.
  ASSERT_EQ(fake.dispatch.pendingBackground(), 1u);
  fake.dispatch.runBackground(0);
  // Decoding has finished, but the controller's state changes on the main thread only, so the
  // report is not visible until the main queue is drained.
  EXPECT_FALSE(delegate->lastUpdate());
  fake.dispatch.drainMain();
  ASSERT_TRUE(delegate->lastUpdate());
  EXPECT_NE(fake.statusBar.findItem(std::string(kToolEntry) + "3.1\u2026"), nullptr);
}

TEST_F(ControllerTest, FailedCheckKeepsTheEntriesAndALaterReportRemovesThem) {
  toolPrintsUpdate(R"({"update_available":true,"app":{"update_available":true}})");
  launchAndSettle();
  // A copy, so that later checks can be compared with the report as it stood before them.
  const std::optional<reports::UpdateInfo> held = delegate->lastUpdate();
  ASSERT_NE(fake.statusBar.findItemStartingWith(kToolEntry), nullptr);

  // None of these is accepted as a report. The last is well-formed JSON, but its update_available
  // is a string instead of a boolean, so it must not be read as an update.
  for (const char* failure : {"", "update check failed", R"({"update_available":"true"})"}) {
    toolPrintsUpdate(failure);
    tick(21600);
    EXPECT_EQ(delegate->lastUpdate(), held) << failure;
    EXPECT_NE(fake.statusBar.findItemStartingWith(kToolEntry), nullptr) << failure;
  }

  // An accepted report replaces the held one, so saying false in both places clears both entries,
  // which the failed checks could not do.
  toolPrintsUpdate(R"({"update_available":false,"app":{"update_available":false}})");
  tick(21600);
  EXPECT_EQ(fake.statusBar.findItemStartingWith(kToolEntry), nullptr);
  EXPECT_EQ(fake.statusBar.findItemStartingWith(kAppEntry), nullptr);
}

TEST_F(ControllerTest, UpdateResultAfterTheControllerIsGoneIsDropped) {
  toolPrintsUpdate(R"({"update_available":true})");
  launch();
  fake.processes.finishRun(1);
  // Counted before the controller is destroyed, so a menu rebuild by anything still queued for the
  // main thread would show as a difference.
  const int rebuilds = fake.statusBar.setMenuItemsCalls();
  delegate.reset();
  fake.dispatch.drainMain();
  EXPECT_EQ(fake.statusBar.setMenuItemsCalls(), rebuilds);
}

// The offer, for each form of the report's app section.
struct OfferCase {
  friend void PrintTo(const OfferCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  // Spliced into the report as raw JSON, so "null" yields {"app":null} as well as the object
  // forms.
  std::string app;  // the "app" member of the update report
  std::string message;
  std::string command;                   // shown and copied
  // Absent when the report has no link or one that is not a web link; choosing "Download" then
  // opens nothing.
  std::optional<std::string> downloads;  // what "Download" opens
};

class OfferTest : public ControllerTest, public ::testing::WithParamInterface<OfferCase> {
 public:
  void SetUp() override {
    // Must come before the launch, whose own update check reads this output. The report has no
    // top-level update_available.
    toolPrintsUpdate(R"({"app":)" + GetParam().app + "}");
    launchAndSettle();
  }
};

TEST_P(OfferTest, ShowsTheVersionAndTheCommand) {
  // Answers count up from 1000 in button order: 1000 is "Download", 1001 is "Copy brew command"
  // and 1002 is "Cancel".
  fake.alerts.answerNext(1002);
  // Called directly instead of through the menu, since several cases do not say that an update is
  // available. The offer must work for them too.
  delegate->downloadAppUpdate();
  ASSERT_EQ(fake.alerts.shown().size(), 1u);
  const platform::AlertSpec& alert = fake.alerts.shown()[0];
  EXPECT_EQ(alert.messageText, GetParam().message);
  EXPECT_EQ(alert.informativeText,
            "Installed via Homebrew? Run:\n    " + GetParam().command +
                "\n\nOtherwise download the new app, then quit this one and replace it in your "
                "Applications folder.");
  EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Download", "Copy brew command", "Cancel"}));
  // Cancel: nothing at all.
  EXPECT_TRUE(fake.workspace.opened.empty());
  EXPECT_EQ(fake.pasteboard.clears, 0);
  EXPECT_FALSE(fake.pasteboard.text);
}

TEST_P(OfferTest, DownloadOpensOnlyAWebLink) {
  fake.alerts.answerNext(1000);
  delegate->downloadAppUpdate();
  if (GetParam().downloads) {
    EXPECT_EQ(fake.workspace.opened, (std::vector<std::string>{*GetParam().downloads}));
  } else {
    EXPECT_TRUE(fake.workspace.opened.empty());
  }
  EXPECT_FALSE(fake.pasteboard.text);
}

TEST_P(OfferTest, CopyPutsExactlyTheCommandOnThePasteboard) {
  // Older content gives the clear something to remove, so leftovers would be noticed.
  fake.pasteboard.text = "something older";
  fake.alerts.answerNext(1001);
  delegate->downloadAppUpdate();
  EXPECT_EQ(fake.pasteboard.clears, 1);
  EXPECT_EQ(fake.pasteboard.text, GetParam().command);
  // The journal fixes the order: clearing after the text was set would wipe the command again.
  EXPECT_EQ(fake.journal.withPrefix("pasteboard."),
            (std::vector<std::string>{"pasteboard.clearContents",
                                      "pasteboard.setString " + GetParam().command}));
  EXPECT_TRUE(fake.workspace.opened.empty());
}

INSTANTIATE_TEST_SUITE_P(
    AppSections, OfferTest,
    ::testing::Values(
        OfferCase{"UpgradeAbsentUrlAbsent", R"({"update_available":true})", "Update Duruduze Vav",
                  "brew upgrade --cask duruduze-vav", std::nullopt},
        OfferCase{
            "UpgradeEmpty",
            R"({"update_available":true,"latest":"2.0","upgrade":"","url":"https://zavorido.app/dl"})",
            "Update Duruduze Vav \u2192 2.0", "", "https://zavorido.app/dl"},
        OfferCase{
            "UpgradePresent",
            R"({"latest":"2.1","upgrade":"brew upgrade --cask dv-beta","url":"HTTPS://Zavorido.app/2.1"})",
            "Update Duruduze Vav \u2192 2.1", "brew upgrade --cask dv-beta",
            "HTTPS://Zavorido.app/2.1"},
        OfferCase{"LatestEmptyUrlFile", R"({"latest":"","url":"file:///Applications/Evil.app"})",
                  "Update Duruduze Vav", "brew upgrade --cask duruduze-vav", std::nullopt},
        OfferCase{"UrlCustomScheme", R"({"latest":"2.0","url":"zavorido-installer://now"})",
                  "Update Duruduze Vav \u2192 2.0", "brew upgrade --cask duruduze-vav",
                  std::nullopt},
        OfferCase{"LatestWithControlCharacters", R"({"latest":"2\u00070\u202e"})",
                  "Update Duruduze Vav \u2192 2 0", "brew upgrade --cask duruduze-vav",
                  std::nullopt},
        OfferCase{"UrlNotAUrl", R"({"url":"download here"})", "Update Duruduze Vav",
                  "brew upgrade --cask duruduze-vav", std::nullopt},
        OfferCase{"AppNull", "null", "Update Duruduze Vav", "brew upgrade --cask duruduze-vav",
                  std::nullopt}),
    [](const ::testing::TestParamInfo<OfferCase>& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, OfferWithoutAnyUpdateReportUsesTheDefaults) {
  // Without settling, no update report has arrived, so message and command come from the same
  // defaults as for a null app section.
  launch();
  fake.alerts.answerNext(1001);
  delegate->downloadAppUpdate();
  ASSERT_EQ(fake.alerts.shown().size(), 1u);
  EXPECT_EQ(fake.alerts.shown()[0].messageText, "Update Duruduze Vav");
  EXPECT_EQ(fake.pasteboard.text, "brew upgrade --cask duruduze-vav");
}

TEST_F(ControllerTest, DownloadReadsTheReportHeldWhenTheButtonIsChosen) {
  toolPrintsUpdate(R"({"app":{"update_available":true,"latest":"2.0","url":"https://a.example"}})");
  launchAndSettle();
  // A check completes while the alert is up, with another link.
  fake.alerts.answerNext(1000, [this] {
    toolPrintsUpdate(
        R"({"app":{"update_available":true,"latest":"2.1","url":"https://b.example"}})");
    // Completes a second check while the alert is still open. The message keeps the 2.0 it was
    // built with, but the link is looked up after the answer, so the newer one is opened.
    tick(21600);
  });
  ASSERT_TRUE(fake.statusBar.choose("\u2B06 Update Duruduze Vav \u2192 2.0\u2026"));
  EXPECT_EQ(fake.alerts.shown()[0].messageText, "Update Duruduze Vav \u2192 2.0");
  EXPECT_EQ(fake.workspace.opened, (std::vector<std::string>{"https://b.example"}));
}

TEST_F(ControllerTest, ToolUpdateEntryRunsTheUpdateInTheTerminalAndStays) {
  toolPrintsUpdate(R"({"update_available":true,"latest":"3.1"})");
  launchAndSettle();
  ASSERT_TRUE(fake.statusBar.choose("\u2B06 Update glimmet CLI \u2192 3.1\u2026"));
  ASSERT_EQ(fake.scripts.sources().size(), 1u);
  // Only the end of the script is compared, which leaves the path in front of the tool's name
  // open. The closing quote after glimmet shows that the path is quoted and "update" stands
  // outside it as an argument.
  EXPECT_TRUE(fake.scripts.sources()[0].ends_with("glimmet' update\"\nend tell"));
  EXPECT_EQ(fake.scripts.executions(), 1);
  EXPECT_EQ(fake.processes.pendingRuns(), 0u);  // no new check
  fake.statusBar.openMenu();
  // Starting the update says nothing about its outcome, so the entry stays even when the menu is
  // opened again.
  EXPECT_NE(fake.statusBar.findItemStartingWith(kToolEntry), nullptr);
}

}  // namespace
}  // namespace dv::testing
