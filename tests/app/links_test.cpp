/*
 * Checks what happens when the user follows a link, opens Terminal or switches the login item. An
 * ad link comes from the tool's report and has to pass a stricter rule than the site address,
 * which comes from the settings. Most tests launch, let the first report arrive, choose a menu
 * entry and then read what the fake workspace, script runner, login item, log or alerts recorded.
 * Failures are set up on the fakes after the launch, so that they meet the chosen action and not
 * the startup.
 */
#include "controller_test.h"
#include "toolbridge/terminal_script.h"

namespace dv::testing {
namespace {

using platform::LoginItemStatus;

// Links from the tool's report open only when they are web links that parse.
struct AdLinkCase {
  // Lets the test framework print the case by name instead of as raw bytes.
  friend void PrintTo(const AdLinkCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  // Absent leaves the member out of the report altogether, which is a different input from an
  // empty string.
  std::optional<std::string> adURL;
  bool opens;
};

// One report and one click for each link; the case says whether the link may reach the workspace.
class AdLinkTest : public ControllerTest, public ::testing::WithParamInterface<AdLinkCase> {};

TEST_P(AdLinkTest, OpensOnlyAWebLink) {
  std::string members = R"("ad_text":"Coffee")";
  // The comma is part of this piece, so the JSON stays valid when the link is left out.
  if (GetParam().adURL) members += R"(,"ad_url":")" + *GetParam().adURL + "\"";
  toolPrintsStatus(statusJson("1", "2", members));
  launchAndSettle();
  // The entry can be chosen even when its link is missing or refused. The refusal happens on the
  // click and is silent, as the alert check at the end shows.
  ASSERT_TRUE(fake.statusBar.choose("Ad: Coffee"));
  if (GetParam().opens) {
    // The link is handed over exactly as the report spelled it: the upper-case HTTP case expects
    // its capitals back.
    EXPECT_EQ(fake.workspace.opened, (std::vector<std::string>{*GetParam().adURL}));
  } else {
    EXPECT_TRUE(fake.workspace.opened.empty());
  }
  EXPECT_TRUE(fake.alerts.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Links, AdLinkTest,
    ::testing::Values(AdLinkCase{"Https", "https://ads.example/c?id=7#top", true},
                      AdLinkCase{"HttpUpperCase", "HTTP://Ads.Example:8080/", true},
                      AdLinkCase{"Absent", std::nullopt, false}, AdLinkCase{"Empty", "", false},
                      AdLinkCase{"File", "file:///Applications/Calculator.app", false},
                      AdLinkCase{"CustomScheme", "glimmet-helper://run?cmd=rm", false},
                      AdLinkCase{"JavaScript", "javascript:alert(1)", false},
                      AdLinkCase{"NoHost", "https:///path", false},
                      AdLinkCase{"Space", "https://ads.example/a b", false},
                      AdLinkCase{"Relative", "/ads/7", false},
                      AdLinkCase{"UserInfo", "https://bank.example@evil.example/login", false},
                      AdLinkCase{"UserAndPassword", "https://u:p@ads.example/", false}),
    [](const ::testing::TestParamInfo<AdLinkCase>& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, AdLinkIsReadFromTheNewestReport) {
  toolPrintsStatus(statusJson("1", "2", R"("ad_text":"Old","ad_url":"https://old.example")"));
  launchAndSettle();
  // Opening does two things here: it builds the entry from the old report and starts a refresh,
  // which stays pending until the queues run.
  fake.statusBar.openMenu();  // built with the old ad
  toolPrintsStatus(statusJson("1", "2", R"("ad_text":"New","ad_url":"https://new.example")"));
  fake.runUntilIdle();  // the refresh the opening started
  // Activates the action directly, so the link has to come from the report held at that moment and
  // not from the one the menu was built with.
  fake.statusBar.activate("openAd");
  EXPECT_EQ(fake.workspace.opened, (std::vector<std::string>{"https://new.example"}));

  toolPrintsStatus(statusJson("1", "2", R"("ad_text":"Newest")"));
  refreshNow();
  fake.statusBar.activate("openAd");
  // Still the one link from before: a newest report without a link does not fall back to an
  // earlier one.
  EXPECT_EQ(fake.workspace.opened.size(), 1u);
}

TEST_F(ControllerTest, AdLinkWithoutAnyReportDoesNothing) {
  // The first refresh is queued but not run, so there is no report to read a link from.
  launch();
  delegate->openAd();
  EXPECT_TRUE(fake.workspace.opened.empty());
}

TEST_F(ControllerTest, SiteEntryOpensTheConfiguredAddress) {
  launchAndSettle();
  ASSERT_TRUE(fake.statusBar.choose("Open zavorido.app"));
  EXPECT_EQ(fake.workspace.opened, (std::vector<std::string>{"https://zavorido.app"}));
}

TEST_F(ControllerTest, SiteAddressOfAnySchemeOpensButOneThatDoesNotParseDoesNot) {
  // The configured address may use a scheme of its own, which an ad link may not. It still needs a
  // scheme and must parse: zavorido.app has no scheme, and the last address has a space in its
  // host.
  for (const auto& [address, opens] :
       std::vector<std::pair<std::string, bool>>{{"zavorido://home", true},
                                                 {"", false},
                                                 {"zavorido.app", false},
                                                 {"https://zavorido app", false}}) {
    // The workspace outlives the controller made for each address, so the links opened in the
    // previous round have to go first.
    fake.workspace.opened.clear();
    make(macSettings(address, "Site"));
    delegate->openSite();
    EXPECT_EQ(fake.workspace.opened.size(), opens ? 1u : 0u) << address;
  }
}

// A link the handler refuses leaves one line in the log, the link cut to a readable length; a
// link that opens, or one refused as unsafe before reaching the handler, leaves none.
TEST_F(ControllerTest, ALinkNoHandlerAcceptsIsLoggedOnce) {
  // 20 characters of address and 5000 of path, far beyond the 200 that the log line keeps.
  const std::string longLink = "https://ads.example/" + std::string(5000, 'a');
  toolPrintsStatus(statusJson("1", "2", R"("ad_text":"Coffee","ad_url":")" + longLink + "\""));
  launchAndSettle();

  ASSERT_TRUE(fake.statusBar.choose("Open zavorido.app"));
  // Checked while links are still accepted, so the lines counted below come from the refusals.
  EXPECT_TRUE(fake.log.lines().empty());

  fake.workspace.accepts = false;
  ASSERT_TRUE(fake.statusBar.choose("Ad: Coffee"));
  ASSERT_EQ(fake.log.lines().size(), 1u);
  // The first 200 characters are the address and 180 times the letter a. The ellipsis marks the
  // cut, and the short site link further down is logged whole without one.
  EXPECT_EQ(fake.log.lines()[0],
            "cannot open " + longLink.substr(0, 200) + "\u2026: no handler accepted the link");
  ASSERT_TRUE(fake.statusBar.choose("Open zavorido.app"));
  ASSERT_EQ(fake.log.lines().size(), 2u);
  EXPECT_EQ(fake.log.lines()[1], "cannot open https://zavorido.app: no handler accepted the link");
  EXPECT_TRUE(fake.alerts.shown().empty());
}

TEST_F(ControllerTest, ALinkRefusedAsUnsafeIsNotLogged) {
  toolPrintsStatus(
      statusJson("1", "2", R"("ad_text":"Coffee","ad_url":"https://bank.example@evil.example/")"));
  launchAndSettle();
  // With the handler refusing everything, a link that got as far as the handler would leave a log
  // line. An empty log therefore shows that it was stopped earlier.
  fake.workspace.accepts = false;
  ASSERT_TRUE(fake.statusBar.choose("Ad: Coffee"));
  EXPECT_TRUE(fake.workspace.opened.empty());
  EXPECT_TRUE(fake.log.lines().empty());
}

TEST_F(ControllerTest, LiveWatchRunsTheToolInTheTerminal) {
  launchAndSettle();
  ASSERT_TRUE(fake.statusBar.choose("Live watch in Terminal\u2026"));
  // The expected text comes from the same function that builds the script, so this checks the
  // tool's path and the subcommand passed to it, not the wording of the script.
  EXPECT_EQ(fake.scripts.sources(),
            (std::vector<std::string>{toolbridge::terminalRunScript(kInstalledTool, "watch")}));
  EXPECT_EQ(fake.scripts.executions(), 1);
  EXPECT_TRUE(fake.alerts.shown().empty());
}

TEST_F(ControllerTest, ToolUpdateRunsTheUpdateSubcommand) {
  launchAndSettle();
  // Called directly and not through a menu entry, as the launch here reports no update to choose.
  delegate->runCliUpdate();
  EXPECT_EQ(fake.scripts.sources(),
            (std::vector<std::string>{toolbridge::terminalRunScript(kInstalledTool, "update")}));
}

struct TerminalFailureCase {
  friend void PrintTo(const TerminalFailureCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  // Absent stands for a script error that carries no message of its own.
  std::optional<std::string> message;
  std::string informative;
};

class TerminalFailureTest : public ControllerTest,
                            public ::testing::WithParamInterface<TerminalFailureCase> {};

TEST_P(TerminalFailureTest, ShowsTheCouldntOpenTerminalAlert) {
  launchAndSettle();
  // Set after the launch, so it is the script started by openWatch() that fails.
  fake.scripts.failExecution(GetParam().message);
  delegate->openWatch();
  ASSERT_EQ(fake.alerts.shown().size(), 1u);
  EXPECT_EQ(fake.alerts.shown()[0].messageText, "Couldn't open Terminal");
  EXPECT_EQ(fake.alerts.shown()[0].informativeText, GetParam().informative);
  // No buttons are named in the request, so the alert leaves them to the platform's default.
  EXPECT_TRUE(fake.alerts.shown()[0].buttons.empty());
}

// A message from the system is shown as it is. Without one, the alert falls back to telling the
// user where to grant the permission.
INSTANTIATE_TEST_SUITE_P(
    Errors, TerminalFailureTest,
    ::testing::Values(
        TerminalFailureCase{"WithMessage", "Not authorized to send Apple events to Terminal.",
                            "Not authorized to send Apple events to Terminal."},
        TerminalFailureCase{"WithoutMessage", std::nullopt,
                            "Grant Automation permission for Terminal in System Settings \u25B8 "
                            "Privacy & Security \u25B8 Automation."}),
    [](const ::testing::TestParamInfo<TerminalFailureCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(ControllerTest, ScriptThatCannotBeMadeIsSilent) {
  launchAndSettle();
  // Differs from a failed execution: the script is never made, so there is nothing to run and no
  // error to show.
  fake.scripts.refuseToCompile();
  delegate->openWatch();
  delegate->runCliUpdate();
  // Both sources were offered, so the silence does not come from the calls being skipped.
  EXPECT_EQ(fake.scripts.sources().size(), 2u);
  EXPECT_EQ(fake.scripts.executions(), 0);
  EXPECT_TRUE(fake.alerts.shown().empty());
}

struct LoginCase {
  // Prints the status as its number, which is enough to tell the four cases apart.
  friend void PrintTo(const LoginCase& c, std::ostream* os) { *os << static_cast<int>(c.before); }
  LoginItemStatus before;
  const char* call;
  LoginItemStatus after;
};

class LoginToggleTest : public ControllerTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginToggleTest, RegistersUnlessEnabled) {
  fake.loginItem.setStatus(GetParam().before);
  launchAndSettle();
  // Removes what the launch wrote, so the single call expected below is the one the click made.
  fake.journal.clear();
  ASSERT_TRUE(fake.statusBar.choose("Launch at login"));
  EXPECT_EQ(fake.journal.withPrefix("loginItem."), (std::vector<std::string>{GetParam().call}));
  EXPECT_EQ(fake.loginItem.status(), GetParam().after);
  EXPECT_TRUE(fake.alerts.shown().empty());
  // The rebuilt menu already carries the new check mark.
  const platform::MenuItem* login = fake.statusBar.findItem("Launch at login");
  ASSERT_NE(login, nullptr);
  // The mark follows the status after the change, and enabled is the one status that sets it.
  EXPECT_EQ(login->state, GetParam().after == LoginItemStatus::enabled
                              ? platform::MenuItemState::on
                              : platform::MenuItemState::off);
}

// Every status but enabled leads to a registration, including the one that waits for approval, so
// choosing the entry again repeats the request instead of withdrawing it.
INSTANTIATE_TEST_SUITE_P(
    Statuses, LoginToggleTest,
    ::testing::Values(
        LoginCase{LoginItemStatus::notRegistered, "loginItem.register", LoginItemStatus::enabled},
        LoginCase{LoginItemStatus::requiresApproval, "loginItem.register",
                  LoginItemStatus::enabled},
        LoginCase{LoginItemStatus::notFound, "loginItem.register", LoginItemStatus::enabled},
        LoginCase{LoginItemStatus::enabled, "loginItem.unregister",
                  LoginItemStatus::notRegistered}));

TEST_F(ControllerTest, ChoosingLaunchAtLoginTwiceUndoesTheFirst) {
  launchAndSettle();
  ASSERT_TRUE(fake.statusBar.choose("Launch at login"));
  ASSERT_TRUE(fake.statusBar.choose("Launch at login"));
  // One call of each kind shows that the second click read the status left by the first, not one
  // remembered from the launch.
  EXPECT_EQ(fake.loginItem.registrations, 1);
  EXPECT_EQ(fake.loginItem.unregistrations, 1);
  EXPECT_EQ(fake.loginItem.status(), LoginItemStatus::notRegistered);
}

TEST_F(ControllerTest, FailedLoginChangeShowsItsDescriptionAfterRedrawingTheMenu) {
  launchAndSettle();
  // The call failed but still changed the item's status.
  fake.loginItem.failNext("Operation not permitted", LoginItemStatus::enabled);
  fake.journal.clear();
  delegate->toggleLogin();
  ASSERT_EQ(fake.alerts.shown().size(), 1u);
  EXPECT_EQ(fake.alerts.shown()[0].messageText, "Couldn't change login item");
  EXPECT_EQ(fake.alerts.shown()[0].informativeText, "Operation not permitted");
  EXPECT_TRUE(fake.alerts.shown()[0].buttons.empty());
  // The menu is redrawn before the alert because a modal alert holds the caller until it is
  // dismissed, and the old check mark would stay in place all that time.
  EXPECT_EQ(fake.journal.entries(),
            (std::vector<std::string>{"loginItem.register", "statusItem.setMenuItems",
                                      "alerts.runModal Couldn't change login item"}));
  // The mark is on despite the error, so it is drawn from the item's real status and not from the
  // result of the call.
  EXPECT_EQ(fake.statusBar.findItem("Launch at login")->state, platform::MenuItemState::on);
}

}  // namespace
}  // namespace dv::testing
