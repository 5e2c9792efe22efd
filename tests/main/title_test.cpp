/*
 * Runs the controller over fakes and checks the title and tooltip it draws from the tool's report,
 * the stored display mode and the clock. A test first sets the tool's output, the preferences and
 * the time, then launches, acts through the fake status bar and reads back what was drawn. The
 * preferences belong to the fixture, not to the controller, so a test can end one controller and
 * start another over the same values.
 */
#include "controller_test.h"

namespace dv::testing {
namespace {

// `stored` is the raw preference, nullopt when the key is absent. `name` ends up in the test's
// name, so it must be unique and made of letters and digits.
struct ModeCase {
  // googletest finds this friend through its argument and prints the case's name instead of the
  // object's bytes.
  friend void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::optional<std::string> stored;
  std::string title;
};

class StoredModeTest : public ControllerTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(StoredModeTest, DrawsTheEarningsInTheStoredMode) {
  // Put straight into the fake's values, as if left by an earlier run; the zero writes expected
  // below rest on this not counting as one.
  if (GetParam().stored) fake.preferences.values["displayMode"] = *GetParam().stored;
  toolPrintsStatus(statusJson("1.23", "45.60"));
  launchAndSettle();
  EXPECT_EQ(fake.statusBar.lastTitle(), (fakes::TitleDraw{GetParam().title, kLabel}));
  // Reading never writes: a foreign value stays until the user picks a mode.
  EXPECT_EQ(fake.preferences.writes, 0);
}

// A stored mode counts only when it matches exactly: "Today", "FULL" and " total" all draw the
// full form, just as an absent value does.
INSTANTIATE_TEST_SUITE_P(
    Modes, StoredModeTest,
    ::testing::Values(ModeCase{"Absent", std::nullopt, "Zavorido ($1.23 today \u00B7 $45.60)"},
                      ModeCase{"Full", "full", "Zavorido ($1.23 today \u00B7 $45.60)"},
                      ModeCase{"Today", "today", "$1.23 today"},
                      ModeCase{"Total", "total", "$45.60"},
                      ModeCase{"Compact", "compact", "$1.23 today \u00B7 $45.60"},
                      ModeCase{"MisCased", "Today", "Zavorido ($1.23 today \u00B7 $45.60)"},
                      ModeCase{"Shouting", "FULL", "Zavorido ($1.23 today \u00B7 $45.60)"},
                      ModeCase{"Padded", " total", "Zavorido ($1.23 today \u00B7 $45.60)"}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, ChoosingAModeStoresItAndRedrawsAtOnceWithoutRunningTheTool) {
  toolPrintsStatus(statusJson("1.23", "45.60"));
  launchAndSettle();
  // Taken after the launch has settled, so the comparison below covers only what the choice
  // causes.
  const std::size_t runs = fake.processes.requests().size();

  ASSERT_TRUE(fake.statusBar.choose("Total only"));

  EXPECT_EQ(fake.preferences.values.at("displayMode"), "total");
  EXPECT_EQ(fake.statusBar.lastTitle(), (fakes::TitleDraw{"$45.60", kLabel}));
  EXPECT_EQ(fake.processes.requests().size(), runs);
  // The request count alone would miss a run that is queued but not yet started.
  EXPECT_EQ(fake.dispatch.pendingBackground(), 0u);
  // The rebuilt menu moved the check mark.
  const platform::MenuItem* total = fake.statusBar.findItem("Total only");
  // Both rows are looked up after the choice, because rebuilding the menu replaces the rows and
  // leaves earlier pointers dangling.
  const platform::MenuItem* full = fake.statusBar.findItem("Zavorido + today + total");
  ASSERT_TRUE(total && full);
  EXPECT_EQ(total->state, platform::MenuItemState::on);
  EXPECT_EQ(full->state, platform::MenuItemState::off);
}

// Nothing is stored at launch, so the full form is in force only by default; choosing it stores it
// with exactly one write.
TEST_F(ControllerTest, ChoosingTheModeInForceStillWritesIt) {
  launchAndSettle();
  ASSERT_TRUE(fake.statusBar.choose("Zavorido + today + total"));
  EXPECT_EQ(fake.preferences.values.at("displayMode"), "full");
  EXPECT_EQ(fake.preferences.writes, 1);
}

TEST_F(ControllerTest, ChosenModeSurvivesARestart) {
  toolPrintsStatus(statusJson("1.23", "45.60"));
  launchAndSettle();
  ASSERT_TRUE(fake.statusBar.choose("Today \u00B7 total (no label)"));
  delegate.reset();

  launchAndSettle();  // a new controller over the same preferences
  EXPECT_EQ(fake.statusBar.lastTitle().title, "$1.23 today \u00B7 $45.60");
}

TEST_F(ControllerTest, ModeChoiceWithoutARawValueIsIgnored) {
  toolPrintsStatus(statusJson("1.23", "45.60"));
  launchAndSettle();
  const std::size_t drawn = fake.statusBar.titles().size();
  // activate() is called directly because choose() can only send what a real row holds. The values
  // are missing, in the wrong case, empty and with a trailing space; none may store a mode or
  // cause a redraw.
  for (const std::optional<std::string>& represented :
       {std::optional<std::string>{}, std::optional<std::string>{"Total"},
        std::optional<std::string>{""}, std::optional<std::string>{"total "}}) {
    fake.statusBar.activate("selectMode", represented);
  }
  EXPECT_TRUE(fake.preferences.values.empty());
  EXPECT_EQ(fake.statusBar.titles().size(), drawn);
}

TEST_F(ControllerTest, ModeChangedOutsideShowsAtTheNextRedraw) {
  toolPrintsStatus(statusJson("1.23", "45.60"));
  launchAndSettle();
  fake.preferences.values["displayMode"] = "today";
  toolPrintsStatus("");  // even a failed refresh redraws
  refreshNow();
  // The mode is the new one, but the figure comes from the first report: a failed run keeps the
  // last accepted figures.
  EXPECT_EQ(fake.statusBar.lastTitle().title, "$1.23 today");
}

TEST_F(ControllerTest, ModeChoiceBeforeAnyReportShowsOffline) {
  // Launched without settling, so no report has been accepted when the mode is chosen. The offline
  // title is the same whatever the mode, and is drawn in the secondary colour.
  launch();
  ASSERT_TRUE(fake.statusBar.choose("Total only"));
  EXPECT_EQ(fake.statusBar.lastTitle(), (fakes::TitleDraw{"Zavorido (offline)", kSecondary}));
}

// The tooltip is the title and, once a report was accepted, the local time it arrived. A failed
// refresh keeps that time, so figures that stopped updating show how old they are.
TEST_F(ControllerTest, TooltipTellsWhenTheFiguresWereLastRefreshed) {
  toolPrintsStatus("not a report");
  fake.clock.current = fakes::ManualClock::at(9, 2);
  launchAndSettle();
  // The first tooltip dates from before the run ended, the last from after its output was
  // rejected. Neither has a time line, so 09:02 appears nowhere.
  EXPECT_EQ(fake.statusBar.toolTips().front(), "Zavorido (\u2026)");
  EXPECT_EQ(fake.statusBar.toolTips().back(), "Zavorido (offline)");

  toolPrintsStatus(statusJson("1.23", "45.60"));
  fake.clock.current = fakes::ManualClock::at(14, 5);
  refreshNow();
  EXPECT_EQ(fake.statusBar.toolTips().back(),
            "Zavorido ($1.23 today \u00B7 $45.60)\nUpdated 14:05");

  toolPrintsStatus("glimmet: network down");
  fake.clock.current = fakes::ManualClock::at(14, 47);
  refreshNow();
  EXPECT_EQ(fake.statusBar.toolTips().back(),
            "Zavorido ($1.23 today \u00B7 $45.60)\nUpdated 14:05");

  // An accepted report that shows offline still counts as a refresh.
  toolPrintsStatus(statusJson("1.23", "45.60", R"("earnings_error":"timeout")"));
  fake.clock.current = fakes::ManualClock::at(23, 59);
  refreshNow();
  EXPECT_EQ(fake.statusBar.toolTips().back(), "Zavorido (offline)\nUpdated 23:59");

  // A mode choice redraws with the same time.
  fake.clock.current = fakes::ManualClock::at(0, 30);
  ASSERT_TRUE(fake.statusBar.choose("Total only"));
  EXPECT_EQ(fake.statusBar.toolTips().back(), "Zavorido (offline)\nUpdated 23:59");
}

TEST_F(ControllerTest, TooltipTitleIsTheCutTitle) {
  toolPrintsStatus(statusJson("1.23", std::string(100, '9')));
  fake.preferences.values["displayMode"] = "total";
  fake.clock.current = fakes::ManualClock::at(7, 0);
  launchAndSettle();
  // The full total would be "$" and 100 nines, 101 characters. The cut keeps 64, "$" and 63 nines,
  // and adds the ellipsis. The time line is added after the cut, so a long title cannot push it
  // out.
  EXPECT_EQ(fake.statusBar.toolTips().back(), "$" + std::string(63, '9') + "\u2026\nUpdated 07:00");
}

// A report whose figure is 22 MiB of text with a line break and a direction override reaches
// the bar, its tooltip and the menu as one short line in reading order.
TEST_F(ControllerTest, AHugeHostileFigureReachesTheBarAndMenuShortAndClean) {
  // The doubled backslashes leave the escapes for the JSON reader: it sees U+202E, a 1, a line
  // break and then the long run of twos.
  const std::string huge = "\\u202E1\\n" + std::string(22 * 1024 * 1024, '2');
  toolPrintsStatus(statusJson(huge, "45.60"));
  fake.preferences.values["displayMode"] = "today";
  fake.clock.current = fakes::ManualClock::at(8, 15);
  launchAndSettle();
  // The override is gone and the line break has become a space. "$1 " is 3 characters and 61 twos
  // make 64, the same cut as for any title; " today" falls behind it.
  const std::string shown = "$1 " + std::string(61, '2') + "\u2026";
  EXPECT_EQ(fake.statusBar.lastTitle(), (fakes::TitleDraw{shown, kLabel}));
  EXPECT_EQ(fake.statusBar.toolTips().back(), shown + "\nUpdated 08:15");
  const platform::MenuItem* today = fake.statusBar.findItemStartingWith("Today\t");
  ASSERT_TRUE(today);
  // The menu row is cut shorter: "Today", the tab and "$1 " take 9 characters, so 38 twos fill it
  // up to 47, and the ellipsis is the 48th.
  EXPECT_EQ(today->title, "Today\t$1 " + std::string(47 - 9, '2') + "\u2026");
}

}  // namespace
}  // namespace dv::testing
