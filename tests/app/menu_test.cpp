/*
 * Runs the controller against fake platform services and checks the menu it hands to the status
 * bar: what the rows hold, when the menu is built again and what an opening reads. A test scripts
 * the tool's output and the stored settings, launches, lets the queued work finish, then acts and
 * compares with values taken before the act. Scripted output stays in force until it is replaced,
 * so a later refresh sees the same report unless the test changes it. Scripting must therefore
 * come before the launch, tick or opening that is meant to read it.
 */
#include <functional>

#include "controller_test.h"

namespace dv::testing {
namespace {

using platform::MenuItem;
using platform::MenuItemKind;
using platform::SystemColor;

// The header's colour follows the health of the held report.
struct HeaderCase {
  friend void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::optional<std::string> status;  // what the tool prints; absent: it cannot be started
  SystemColor color;
};

class HeaderColourTest : public ControllerTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderColourTest, MapsTheStatusColourToThePlatformColour) {
  // With nothing scripted the tool cannot be started, which leaves the controller without a
  // report.
  if (GetParam().status) toolPrintsStatus(*GetParam().status);
  launchAndSettle();
  const std::vector<MenuItem>& items = fake.statusBar.menuItems();
  ASSERT_FALSE(items.empty());
  const MenuItem& header = items.front();
  EXPECT_EQ(header.kind, MenuItemKind::header);
  // The style is optional, so its presence is asserted before the next line looks inside it.
  ASSERT_TRUE(header.style);
  EXPECT_EQ(header.style->color, platform::Color{GetParam().color});
  // No action: the platform's automatic enabling makes the header unselectable.
  EXPECT_TRUE(header.action.empty());
  EXPECT_FALSE(header.enabled);
}

// Verdict and health both count: "active" with health "ok" is green, "paused" with the same health
// is yellow, and a health text such as "token expired" is red although the verdict is still
// "active".
INSTANTIATE_TEST_SUITE_P(
    Reports, HeaderColourTest,
    ::testing::Values(
        HeaderCase{"NoReport", std::nullopt, SystemColor::secondaryLabel},
        HeaderCase{"Healthy", R"({"verdict":"active","health":"ok"})", SystemColor::green},
        HeaderCase{"Degraded", R"({"verdict":"paused","health":"ok"})", SystemColor::yellow},
        HeaderCase{"Error", R"({"verdict":"active","health":"token expired"})", SystemColor::red}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, MenuRowsCarryTheEntriesAsThePlatformShowsThem) {
  toolPrintsStatus(statusJson("1.23", "45.60", R"("token_source":"keychain")"));
  // The outer "latest" belongs to the command-line tool and the inner object describes the
  // application. The inner one gives no version, so its row ends in "?" while the tool's row shows
  // 3.1.
  toolPrintsUpdate(R"({"update_available":true,"latest":"3.1","app":{"update_available":true}})");
  // Stored before the launch so that the first menu is already built with this mode; it is what
  // puts the check mark on the third Display row below.
  fake.preferences.values["displayMode"] = "total";
  launchAndSettle();

  // The tab parts the label from the value; findItem is given the whole title, tab included.
  const MenuItem* token = fake.statusBar.findItem("token\tkeychain \u00B7 CC ?");
  ASSERT_NE(token, nullptr);
  EXPECT_EQ(token->kind, MenuItemKind::info);
  EXPECT_FALSE(token->enabled);

  for (const char* title : {"\u2B06 Update Duruduze Vav \u2192 ?\u2026",
                            "\u2B06 Update glimmet CLI \u2192 3.1\u2026"}) {
    const MenuItem* update = fake.statusBar.findItem(title);
    ASSERT_NE(update, nullptr) << title;
    ASSERT_TRUE(update->style);
    EXPECT_EQ(update->style->color, platform::Color{SystemColor::green});
    EXPECT_TRUE(update->enabled);
  }

  const MenuItem* earnings = fake.statusBar.findItem("Earnings detail\u2026");
  ASSERT_NE(earnings, nullptr);
  EXPECT_EQ(earnings->action, "showEarnings");
  EXPECT_EQ(earnings->keyEquivalent, "e");
  EXPECT_TRUE(earnings->enabled);
  EXPECT_FALSE(earnings->style);

  const MenuItem* charts = fake.statusBar.findItem("Earnings charts");
  ASSERT_NE(charts, nullptr);
  EXPECT_EQ(charts->kind, MenuItemKind::submenuParent);
  EXPECT_TRUE(charts->enabled);  // it opens a submenu
  EXPECT_TRUE(charts->action.empty());
  ASSERT_EQ(charts->submenu.size(), 4u);
  EXPECT_EQ(charts->submenu[0].action, "showDaily");
  EXPECT_EQ(charts->submenu[0].keyEquivalent, "d");

  const MenuItem* display = fake.statusBar.findItem("Display");
  ASSERT_NE(display, nullptr);
  ASSERT_EQ(display->submenu.size(), 4u);
  // The state is optional because plain rows have no check mark at all, which is different from a
  // mark that is off.
  std::vector<std::optional<platform::MenuItemState>> states;
  for (const MenuItem& mode : display->submenu) {
    // The four rows share one action, so the chosen mode travels in representedObject, as the row
    // for "total" shows.
    EXPECT_EQ(mode.action, "selectMode");
    states.push_back(mode.state);
  }
  using platform::MenuItemState;
  EXPECT_EQ(states,
            (std::vector<std::optional<MenuItemState>>{MenuItemState::off, MenuItemState::off,
                                                       MenuItemState::on, MenuItemState::off}));
  EXPECT_EQ(display->submenu[2].representedObject, "total");

  const MenuItem* site = fake.statusBar.findItem("Open zavorido.app");
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(site->action, "openSite");

  const MenuItem* login = fake.statusBar.findItem("Launch at login");
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->state, MenuItemState::off);

  int separators = 0;
  for (const MenuItem& item : fake.statusBar.menuItems()) {
    if (item.kind != MenuItemKind::separator) continue;
    ++separators;
    // Comparing with an otherwise untouched item shows that a separator carries no leftover title,
    // action, style or state.
    MenuItem bare;
    bare.kind = MenuItemKind::separator;
    EXPECT_EQ(item, bare);
  }
  EXPECT_EQ(separators, 7);
}

TEST_F(ControllerTest, AdRowCarriesItsTooltip) {
  // The "ad_fresh":false in the report is what adds the "(stale)" note, two spaces after the
  // address in the tooltip.
  toolPrintsStatus(statusJson(
      "1", "2", R"("ad_text":"Fresh coffee","ad_url":"https://cafe.example","ad_fresh":false)"));
  launchAndSettle();
  const MenuItem* ad = fake.statusBar.findItem("Ad: Fresh coffee");
  ASSERT_NE(ad, nullptr);
  EXPECT_EQ(ad->action, "openAd");
  EXPECT_EQ(ad->toolTip, "https://cafe.example  (stale)");
}

// The menu is rebuilt exactly when one of its inputs changes, and when the platform asks.
struct RebuildCase {
  friend void PrintTo(const RebuildCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  // Takes the fixture as an argument because the cases are created before any test object exists;
  // whatever the action uses must be public in the fixture.
  std::function<void(ControllerTest&)> act;
  int rebuilds;
};

class RebuildTest : public ControllerTest, public ::testing::WithParamInterface<RebuildCase> {};

TEST_P(RebuildTest, RebuildsOnlyWhenAnInputChanged) {
  toolPrintsStatus(statusJson("1.23", "45.60"));
  // An empty object is a valid answer that offers nothing. It lets the update check succeed, so
  // AcceptedUpdate can count a rebuild where FailedCheck counts none.
  toolPrintsUpdate("{}");
  launchAndSettle();
  // The launch builds the menu too, so the count is taken here and the case is judged by the
  // difference.
  const int before = fake.statusBar.setMenuItemsCalls();
  GetParam().act(*this);
  EXPECT_EQ(fake.statusBar.setMenuItemsCalls() - before, GetParam().rebuilds);
}

// t.refreshNow() carries a refresh to its end, while t.delegate->refreshNow() just starts one,
// hence 1 rebuild against 0. Mode names are compared with their case: "today" is taken and "Today"
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Triggers, RebuildTest,
    ::testing::Values(
        RebuildCase{"MenuAboutToShow",
                    [](ControllerTest& t) { t.fake.statusBar.menuNeedsUpdate(); }, 1},
        RebuildCase{"AcceptedStatus", [](ControllerTest& t) { t.refreshNow(); }, 1},
        RebuildCase{"FailedRefresh",
                    [](ControllerTest& t) {
                      // This is not JSON, so the refresh fails, the held report stays and there is
                      // nothing new to draw.
                      t.toolPrintsStatus("oops");
                      t.refreshNow();
                    },
                    0},
        RebuildCase{"AcceptedUpdate", [](ControllerTest& t) { t.tick(21600); }, 1},
        RebuildCase{"FailedCheck",
                    [](ControllerTest& t) {
                      t.toolPrintsUpdate("");
                      // This tick makes the update check run, as tick(60) makes the status refresh
                      // run in the tests further down.
                      t.tick(21600);
                    },
                    0},
        RebuildCase{"ModeChosen",
                    [](ControllerTest& t) { t.fake.statusBar.activate("selectMode", "today"); }, 1},
        RebuildCase{"UnknownModeIgnored",
                    [](ControllerTest& t) { t.fake.statusBar.activate("selectMode", "Today"); }, 0},
        RebuildCase{"LoginToggled",
                    [](ControllerTest& t) { t.fake.statusBar.activate("toggleLogin"); }, 1},
        RebuildCase{"LoginToggleFailed",
                    [](ControllerTest& t) {
                      // A refused toggle still builds the menu once.
                      t.fake.loginItem.failNext("denied");
                      t.fake.statusBar.activate("toggleLogin");
                    },
                    1},
        RebuildCase{"RefreshStartedNotFinished",
                    [](ControllerTest& t) { t.delegate->refreshNow(); }, 0}),
    [](const ::testing::TestParamInfo<RebuildCase>& info) { return std::string(info.param.name); });

// One opening, as a host makes it (about-to-show, then opened, then the refresh it starts):
// the menu is built once unless the refresh brings other figures, and each settings file is
// read once whatever the refresh brings.
struct OpeningCase {
  friend void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::string statusAfter;  // what the opening's refresh prints
  int builds;
  const char* today;  // the Today row after the refresh
};

class OpeningTest : public ControllerTest, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(OpeningTest, BuildsTheMenuOnceAndReadsEachSettingOnce) {
  toolPrintsStatus(statusJson("1.23", "45.60"));
  launchAndSettle();
  const int builds = fake.statusBar.setMenuItemsCalls();
  const std::size_t titles = fake.statusBar.titles().size();
  // The launch reads the settings as well; clearing both counters leaves just the reads made by
  // the opening.
  fake.preferences.reads = 0;
  fake.loginItem.statusReads = 0;

  // Replaced after the launch, so the held report is still the old one when the menu opens and the
  // new output arrives with the opening's refresh.
  toolPrintsStatus(GetParam().statusAfter);
  fake.statusBar.openMenu();
  fake.runUntilIdle();

  // The opening accounts for one build. NewFigures expects 2 because its refresh turns 1.23 into
  // 2.50 while the menu is open; the same report or a failed run adds none.
  EXPECT_EQ(fake.statusBar.setMenuItemsCalls() - builds, GetParam().builds);
  EXPECT_EQ(fake.preferences.reads, 1);
  EXPECT_EQ(fake.loginItem.statusReads, 1);
  EXPECT_EQ(fake.statusBar.titles().size(), titles + 1);  // the refresh did run and redraw
  EXPECT_NE(fake.statusBar.findItem(std::string("Today\t$") + GetParam().today), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Refreshes, OpeningTest,
    ::testing::Values(OpeningCase{"SameReport", statusJson("1.23", "45.60"), 1, "1.23"},
                      OpeningCase{"NewFigures", statusJson("2.50", "46.87"), 2, "2.50"},
                      OpeningCase{"FailedRefresh", "oops", 1, "1.23"}),
    [](const ::testing::TestParamInfo<OpeningCase>& info) { return std::string(info.param.name); });

// What one opening read is not kept beyond it: a change made outside the application shows at
// the next refresh of the timer, and at the next opening.
TEST_F(ControllerTest, SettingsChangedOutsideShowAfterAnOpening) {
  toolPrintsStatus(statusJson("1.23", "45.60"));
  launchAndSettle();
  fake.statusBar.openMenu();
  fake.runUntilIdle();

  // Written straight into the store, as another program would do it: the controller is not told
  // and has to read the value again.
  fake.preferences.values["displayMode"] = "today";
  tick(60);
  EXPECT_EQ(fake.statusBar.lastTitle().title, "$1.23 today");

  fake.preferences.values["displayMode"] = "total";
  fake.loginItem.setStatus(platform::LoginItemStatus::enabled);
  fake.statusBar.openMenu();
  // Looked up before the queued refresh runs, so the mark must come from the opening itself.
  const platform::MenuItem* login = fake.statusBar.findItem("Launch at login");
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->state, platform::MenuItemState::on);
  fake.runUntilIdle();
  EXPECT_EQ(fake.statusBar.lastTitle().title, "$45.60");

  // A choice made in the open menu is drawn at once, and its refresh keeps it.
  fake.statusBar.openMenu();
  // The opening has already read "total". The choice must replace that value too, or the refresh
  // still waiting would put "$45.60" back in the title.
  fake.statusBar.activate("selectMode", "today");
  EXPECT_EQ(fake.statusBar.lastTitle().title, "$1.23 today");
  fake.statusBar.activate("toggleLogin");
  fake.runUntilIdle();
  EXPECT_EQ(fake.statusBar.lastTitle().title, "$1.23 today");
  // Toggling builds the menu again, so the pointer found earlier may no longer point at a current
  // row. The status was enabled above, hence the mark is now off.
  login = fake.statusBar.findItem("Launch at login");
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->state, platform::MenuItemState::off);
}

// A menu built again from the same inputs hands the same rows over; whichever input changes
// alone, the next opening shows it.
struct InputChangeCase {
  friend void PrintTo(const InputChangeCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::function<void(ControllerTest&)> change;
  std::string row;  // the row the next opening shows; "" for the very rows shown before
  std::optional<platform::MenuItemState> state;  // the row's check mark, when it has one
};

class InputChangeTest : public ControllerTest,
                        public ::testing::WithParamInterface<InputChangeCase> {};

TEST_P(InputChangeTest, TheNextOpeningShowsIt) {
  toolPrintsStatus(statusJson("1.23", "45.60"));
  toolPrintsUpdate("{}");
  launchAndSettle();
  // A full opening, refresh included, comes first, so that the comparison below is between two
  // openings and not between an opening and a launch.
  fake.statusBar.openMenu();
  fake.runUntilIdle();
  // A copy, because the fake's own list is replaced when the menu is built again.
  const std::vector<platform::MenuItem> before = fake.statusBar.menuItems();

  GetParam().change(*this);
  // Lets the work started by the change finish first; the opening then shows its outcome.
  fake.runUntilIdle();
  fake.statusBar.openMenu();
  fake.runUntilIdle();

  if (GetParam().row.empty()) {
    EXPECT_EQ(fake.statusBar.menuItems(), before);
    return;
  }
  EXPECT_NE(fake.statusBar.menuItems(), before);
  const platform::MenuItem* row = fake.statusBar.findItem(GetParam().row);
  ASSERT_NE(row, nullptr);
  // With no expected state this also checks that the row has no mark, since two empty optionals
  // compare equal.
  EXPECT_EQ(row->state, GetParam().state);
}

// The two changes made outside run no timer, so the opening alone has to pick them up. New figures
// and a new offer need a tick, because they reach the controller through a run of the tool.
INSTANTIATE_TEST_SUITE_P(
    Inputs, InputChangeTest,
    ::testing::Values(
        InputChangeCase{"NothingChanged", [](ControllerTest&) {}, "", std::nullopt},
        InputChangeCase{"SameReportAgain", [](ControllerTest& t) { t.tick(60); }, "", std::nullopt},
        InputChangeCase{"NewFigures",
                        [](ControllerTest& t) {
                          t.toolPrintsStatus(statusJson("2.50", "46.87"));
                          t.tick(60);
                        },
                        "Today\t$2.50", std::nullopt},
        InputChangeCase{
            "ModeEditedOutside",
            [](ControllerTest& t) { t.fake.preferences.values["displayMode"] = "total"; },
            "Total only", platform::MenuItemState::on},
        InputChangeCase{"LoginChangedOutside",
                        [](ControllerTest& t) {
                          t.fake.loginItem.setStatus(platform::LoginItemStatus::enabled);
                        },
                        "Launch at login", platform::MenuItemState::on},
        InputChangeCase{"UpdateOffered",
                        [](ControllerTest& t) {
                          t.toolPrintsUpdate(R"({"update_available":true,"latest":"9.9"})");
                          t.tick(21600);
                        },
                        "\u2B06 Update glimmet CLI \u2192 9.9\u2026", std::nullopt}),

    [](const ::testing::TestParamInfo<InputChangeCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace dv::testing
