/*
 * Checks how a status report and the stored display mode turn into the bar title, the tooltip and
 * the menu. A test sets what the tool will print, the preferences and the clock on the fakes, then
 * launches the controller or refreshes it, and reads the result back from the fake status bar. The
 * order matters: output, mode and time have to be in place before the launch or refresh that
 * consumes them. Preferences live in the fake and not in the controller, so a mode can outlive a
 * controller or change behind its back.
 */
#include "controller_test.h"

namespace dv::testing {
namespace {

struct ModeCase {
  // GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
  // messages, where it would otherwise dump the raw bytes of the struct.
  friend void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  // With nullopt the key is left out of the preferences altogether, which is a different case from
  // storing a string that names no mode.
  std::optional<std::string> stored;
  std::string title;
};

class StoredModeTest : public ControllerTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(StoredModeTest, DrawsTheEarningsInTheStoredMode) {
  // Writing into the map directly bypasses the write counter, so the zero expected below counts
  // the controller's own writes alone.
  if (GetParam().stored) fake.preferences.values["displayMode"] = *GetParam().stored;
  toolPrintsStatus(statusJson("1.23", "45.60"));
  launchAndSettle();
  // The extra parentheses are required: the preprocessor would split the braced initialiser at its
  // comma and pass the macro too many arguments.
  EXPECT_EQ(fake.statusBar.lastTitle(), (fakes::TitleDraw{GetParam().title, kLabel}));
  // Reading never writes: a foreign value stays until the user picks a mode.
  EXPECT_EQ(fake.preferences.writes, 0);
}

// Stored values are matched exactly, and an absent or unmatched one draws the full form. "today"
// gives "$1.23 today", but "Today", "FULL" and " total" with its leading space are neither
// case-folded nor trimmed, so they fall back to the label with both figures. The generator at the
// end supplies test names, which must be unique and may hold only letters, digits and underscores.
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
  // Taken after the launch has settled, so any run the choice itself started would raise the
  // count. The new title has to come from the report already held.
  const std::size_t runs = fake.processes.requests().size();

  ASSERT_TRUE(fake.statusBar.choose("Total only"));

  EXPECT_EQ(fake.preferences.values.at("displayMode"), "total");
  EXPECT_EQ(fake.statusBar.lastTitle(), (fakes::TitleDraw{"$45.60", kLabel}));
  EXPECT_EQ(fake.processes.requests().size(), runs);
  EXPECT_EQ(fake.processes.pendingRuns(), 0u);
  // The rebuilt menu moved the check mark.
  const platform::MenuItem* total = fake.statusBar.findItem("Total only");
  const platform::MenuItem* full = fake.statusBar.findItem("Zavorido + today + total");
  // Stops the test before the null pointers are dereferenced if either entry is absent from the
  // menu.
  ASSERT_TRUE(total && full);
  EXPECT_EQ(total->state, platform::MenuItemState::on);
  EXPECT_EQ(full->state, platform::MenuItemState::off);
}

// Nothing is stored at the start, so full is in force only as the default. Choosing it must still
// record it explicitly, hence one write even though the mode stays the same.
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
  // Destroys the first controller while the fakes live on, so the second launch can learn the mode
  // from the preferences alone.
  delegate.reset();

  launchAndSettle();  // a new controller over the same preferences
  EXPECT_EQ(fake.statusBar.lastTitle().title, "$1.23 today \u00B7 $45.60");
}

TEST_F(ControllerTest, ModeChoiceWithoutARawValueIsIgnored) {
  toolPrintsStatus(statusJson("1.23", "45.60"));
  launchAndSettle();
  const std::size_t drawn = fake.statusBar.titles().size();
  // The action is triggered directly, because the menu's own entries would carry valid values.
  // "Total" and "total " differ from "total" by case and by a trailing space, and must neither be
  // stored nor cause a redraw.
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
  // Changes the stored value without telling the controller. The new title appears because a
  // redraw reads the preference again instead of using a remembered mode.
  fake.preferences.values["displayMode"] = "today";
  toolPrintsStatus("");  // even a failed refresh redraws
  refreshNow();
  EXPECT_EQ(fake.statusBar.lastTitle().title, "$1.23 today");
}

TEST_F(ControllerTest, ModeChoiceBeforeAnyReportShowsOffline) {
  // Launches without settling, so no report is held when the choice redraws the title. Having no
  // figures takes precedence over the chosen mode: the offline text is drawn with kSecondary, not
  // a bare total with kLabel.
  launch();
  ASSERT_TRUE(fake.statusBar.choose("Total only"));
  EXPECT_EQ(fake.statusBar.lastTitle(), (fakes::TitleDraw{"Zavorido (offline)", kSecondary}));
}

// The tooltip's title is the bar title (hosts that show only a tooltip's title show the
// figures); its text names the application, tells the health and how old the figures are. A
// failed refresh keeps the time; while the bar shows no figures, the text says since when the
// last ones are old instead of reading like an update.
TEST_F(ControllerTest, TooltipTitleIsTheBarTitleAndItsTextTellsHealthAndAge) {
  using fakes::ToolTipDraw;
  toolPrintsStatus("not a report");
  fake.clock.current = fakes::ManualClock::at(9, 2);
  launchAndSettle();
  // The first tooltip dates from before the status run ended and carries the ellipsis; the last
  // follows the unusable output and says offline. Both say that no report has come yet.
  EXPECT_EQ(fake.statusBar.toolTips().front(),
            (ToolTipDraw{"Zavorido (\u2026)", "Duruduze Vav \u00B7 no report yet"}));
  EXPECT_EQ(fake.statusBar.toolTips().back(),
            (ToolTipDraw{"Zavorido (offline)", "Duruduze Vav \u00B7 no report yet"}));

  const ToolTipDraw current{"Zavorido ($1.23 today \u00B7 $45.60)",
                            "Duruduze Vav \u00B7 healthy\nUpdated 14:05"};
  toolPrintsStatus(statusJson("1.23", "45.60"));
  fake.clock.current = fakes::ManualClock::at(14, 5);
  refreshNow();
  EXPECT_EQ(fake.statusBar.toolTips().back(), current);

  toolPrintsStatus("glimmet: network down");
  fake.clock.current = fakes::ManualClock::at(14, 47);
  refreshNow();
  // The refresh at 14:47 failed, so the figures and the 14:05 of the last good report both stay.
  EXPECT_EQ(fake.statusBar.toolTips().back(), current);

  // An accepted report that shows offline: the figures are old since the last ones came.
  const ToolTipDraw offline{"Zavorido (offline)",
                            "Duruduze Vav \u00B7 degraded\nNo new figures since 14:05"};
  toolPrintsStatus(statusJson("1.23", "45.60", R"("earnings_error":"timeout")"));
  fake.clock.current = fakes::ManualClock::at(23, 59);
  refreshNow();
  EXPECT_EQ(fake.statusBar.toolTips().back(), offline);
  // The clock has passed midnight, yet the text still names 14:05. Another report without figures
  // does not move the time of the last figures.
  fake.clock.current = fakes::ManualClock::at(0, 10);
  refreshNow();
  EXPECT_EQ(fake.statusBar.toolTips().back(), offline);

  // A mode choice redraws with the same time.
  fake.clock.current = fakes::ManualClock::at(0, 30);
  ASSERT_TRUE(fake.statusBar.choose("Total only"));
  EXPECT_EQ(fake.statusBar.toolTips().back(), offline);

  // Figures again: updated now.
  toolPrintsStatus(statusJson("1.23", "45.60"));
  fake.clock.current = fakes::ManualClock::at(0, 31);
  refreshNow();
  // The mode chosen while offline takes effect now that there are figures to show, so the title is
  // the total alone.
  EXPECT_EQ(fake.statusBar.toolTips().back(),
            (ToolTipDraw{"$45.60", "Duruduze Vav \u00B7 healthy\nUpdated 00:31"}));
}

TEST_F(ControllerTest, TooltipOfAReportWithoutFiguresFromTheStartSaysSo) {
  // The report is accepted but carries an earnings error, and no earlier figures exist to date.
  // The text is therefore "No figures yet", as distinct from "no report yet", which stands for
  // having no accepted report.
  toolPrintsStatus(statusJson("1.23", "45.60", R"("earnings_error":"timeout")"));
  fake.clock.current = fakes::ManualClock::at(10, 0);
  launchAndSettle();
  EXPECT_EQ(
      fake.statusBar.toolTips().back(),
      (fakes::ToolTipDraw{"Zavorido (offline)", "Duruduze Vav \u00B7 degraded\nNo figures yet"}));
}

// The health in the tooltip is the menu header's colour rule, in words.
TEST_F(ControllerTest, TooltipTellsTheHealthByTheHeadersRule) {
  launchAndSettle();
  struct Case {
    std::string json;
    std::string words;
  };
  // A switched-off spinner or a paused verdict is enough for degraded, while a health text of
  // "Token EXPIRED" makes it failing even under an active verdict. The figures are present
  // throughout, so the second line stays "Updated 12:00".
  for (const Case& c : {
           Case{statusJson("1.23", "45.60"), "healthy"},
           Case{statusJson("1.23", "45.60", R"("spinner_on":false)"), "degraded"},
           Case{R"({"verdict":"paused","health":"ok","earnings":{"today_usd":"1.23",)"
                R"("lifetime_usd":"45.60"}})",
                "degraded"},
           Case{R"({"verdict":"active","health":"Token EXPIRED","earnings":{"today_usd":"1.23",)"
                R"("lifetime_usd":"45.60"}})",
                "failing"},
       }) {
    toolPrintsStatus(c.json);
    fake.clock.current = fakes::ManualClock::at(12, 0);
    refreshNow();
    ASSERT_FALSE(fake.statusBar.toolTips().empty()) << c.json;
    EXPECT_EQ(fake.statusBar.toolTips().back().text,
              "Duruduze Vav \u00B7 " + c.words + "\nUpdated 12:00")
        << c.json;
  }
}

TEST_F(ControllerTest, TooltipTitleIsTheCutTitle) {
  // The full title would be a dollar sign, 100 nines and ".60"-free text, 101 characters in all.
  // It is cut to 64 characters, the dollar sign and 63 nines, and the ellipsis is added after
  // them.
  toolPrintsStatus(statusJson("1.23", std::string(100, '9')));
  fake.preferences.values["displayMode"] = "total";
  fake.clock.current = fakes::ManualClock::at(7, 0);
  launchAndSettle();
  EXPECT_EQ(fake.statusBar.toolTips().back(),
            (fakes::ToolTipDraw{"$" + std::string(63, '9') + "\u2026",
                                "Duruduze Vav \u00B7 healthy\nUpdated 07:00"}));
}

// A report whose figure is 22 MiB of text with a line break and a direction override reaches
// the bar, its tooltip and the menu as one short line in reading order.
TEST_F(ControllerTest, AHugeHostileFigureReachesTheBarAndMenuShortAndClean) {
  // The doubled backslashes put JSON escapes into the report, so the override and the line break
  // come into being only when the report is decoded.
  const std::string huge = "\\u202E1\\n" + std::string(22 * 1024 * 1024, '2');
  toolPrintsStatus(statusJson(huge, "45.60"));
  fake.preferences.values["displayMode"] = "today";
  fake.clock.current = fakes::ManualClock::at(8, 15);
  launchAndSettle();
  // The override vanishes and the line break becomes a space. "$1 " takes 3 characters and the 61
  // twos bring it to 64, followed by the ellipsis.
  const std::string shown = "$1 " + std::string(61, '2') + "\u2026";
  EXPECT_EQ(fake.statusBar.lastTitle(), (fakes::TitleDraw{shown, kLabel}));
  EXPECT_EQ(fake.statusBar.toolTips().back(),
            (fakes::ToolTipDraw{shown, "Duruduze Vav \u00B7 healthy\nUpdated 08:15"}));
  const platform::MenuItem* today = fake.statusBar.findItemStartingWith("Today\t");
  ASSERT_TRUE(today);
  // The menu line has a tighter limit than the bar: "Today", the tab and "$1 " make 9 characters,
  // 38 twos bring it to 47, and the ellipsis makes 48.
  EXPECT_EQ(today->title, "Today\t$1 " + std::string(47 - 9, '2') + "\u2026");
}

}  // namespace
}  // namespace dv::testing
