// Launch: the placeholder title until the first status report is in, then the earnings; the two
// tool runs of launch with their arguments and environment.

#include <gtest/gtest.h>

#include <filesystem>

#include "documents.h"
#include "end_to_end.h"

namespace dv::e2e {
namespace {

using Launch = EndToEnd;

TEST_F(Launch, PlaceholderUntilTheFirstReportThenEarnings) {
  desktop.installTool();
  tool.answer(Query::status, documents::kHealthy);
  tool.answer(Query::update, documents::kNoUpdates);
  tool.hold(Query::status);
  ASSERT_NO_FATAL_FAILURE(launch());

  // The first status run is under way and waits: the bar shows the placeholder meanwhile.
  ASSERT_TRUE(waitForRun(Query::status));
  EXPECT_TRUE(panel->waitForLabel("Zavorido (…)"));
  EXPECT_EQ(panel->toolTip(), "Zavorido (…)\nDuruduze Vav · no report yet");
  // A panel cannot dim a label: the dim state shows in the icon, one of the package's.
  auto dimIcon = panel->iconFile();
  ASSERT_TRUE(dimIcon) << "no icon of the package";
  // <prefix>/share/duruduze-vav holds the resources, <prefix>/share/icons the icon theme.
  const std::string& resources = desktop.resources();
  EXPECT_EQ(dimIcon->rfind(resources.substr(0, resources.rfind('/')) + "/icons/", 0), 0u)
      << *dimIcon;
  ExpectedMenu loading;
  EXPECT_TRUE(waitForMenu(loading.rows()));

  tool.release(Query::status);
  EXPECT_TRUE(panel->waitForLabel(documents::kHealthyTitle));
  // The item's text for hosts without a label is the tooltip: the title as its title, then the
  // health and when the figures were refreshed (local time, HH:MM).
  const std::optional<std::string> tip = panel->toolTip();
  ASSERT_TRUE(tip);
  const std::string prefix =
      std::string(documents::kHealthyTitle) + "\nDuruduze Vav · healthy\nUpdated ";
  EXPECT_EQ(tip->substr(0, prefix.size()), prefix);
  EXPECT_EQ(tip->size(), prefix.size() + 5) << *tip;
  auto icon = panel->iconFile();
  ASSERT_TRUE(icon) << "no icon of the package";
  EXPECT_NE(icon, dimIcon) << "earnings look as dim as the placeholder";
  EXPECT_EQ(std::filesystem::path(*icon).stem(), "app.zavorido.DuruduzeVav-panel-healthy") << *icon;
}

TEST_F(Launch, OpeningTheMenuStartsOneRefresh) {
  ASSERT_NO_FATAL_FAILURE(launchHealthy(documents::kNoUpdates));
  ASSERT_TRUE(waitForRunsEnded(Query::status, 1));
  ASSERT_EQ(tool.runs(Query::status).size(), 1u);

  // About-to-show and "opened" are one opening: one refresh, whose result shows on the bar.
  tool.answer(Query::status, R"({"earnings": {"today_usd": "3.00", "lifetime_usd": "47.37"}})");
  ASSERT_TRUE(panel->open());
  panel->close();
  EXPECT_TRUE(panel->waitForLabel("Zavorido ($3.00 today · $47.37)"));
  ASSERT_TRUE(waitForRunsEnded(Query::status, 2));
  EXPECT_EQ(tool.runs(Query::status).size(), 2u);
  EXPECT_EQ(tool.runs(Query::update).size(), 1u);  // opening the menu checks no updates
}

TEST_F(Launch, TheStatusIsRefreshedEveryMinuteWithoutBeingAsked) {
  ASSERT_NO_FATAL_FAILURE(launchHealthy(documents::kNoUpdates));

  // Nobody touches the menu: only the timer can bring the new figures.
  tool.answer(Query::status, R"({"earnings": {"today_usd": "1.24", "lifetime_usd": "45.61"}})");
  EXPECT_TRUE(panel->waitForLabel("Zavorido ($1.24 today · $45.61)", std::chrono::seconds(120)));
  EXPECT_EQ(tool.runs(Query::status).size(), 2u);
  EXPECT_EQ(tool.runs(Query::update).size(), 1u);  // the update check waits six hours
}

TEST_F(Launch, TheToolRunsWithTheArgumentsAndEnvironmentOfLaunch) {
  ASSERT_NO_FATAL_FAILURE(launchHealthy(documents::kNoUpdates));
  ASSERT_TRUE(waitForRunsEnded(Query::update, 1));

  // One status refresh and one update check, nothing else, and nothing twice.
  std::vector<ToolRun> runs = tool.runs();
  ASSERT_EQ(runs.size(), 2u);
  auto status = tool.runs(Query::status);
  auto update = tool.runs(Query::update);
  ASSERT_EQ(status.size(), 1u);
  ASSERT_EQ(update.size(), 1u);
  EXPECT_EQ(status[0].arguments, (std::vector<std::string>{"--json", "--no-log"}));
  EXPECT_EQ(update[0].arguments, (std::vector<std::string>{"update", "--check", "--json",
                                                           "--app-version", DV_APP_VERSION}));

  const std::string path = desktop.home() + "/.local/bin:/usr/local/bin:/usr/bin:/bin";
  for (const ToolRun& run : runs) {
    SCOPED_TRACE(run.arguments.empty() ? "" : run.arguments[0]);
    EXPECT_EQ(run.self, desktop.toolPath());
    EXPECT_EQ(run.environment.at("PATH"), path);
    EXPECT_EQ(run.environment.at("HOME"), desktop.home());
    // Everything else is inherited unchanged.
    EXPECT_EQ(run.environment.at(Desktop::kMarkerName), Desktop::kMarkerValue);
    EXPECT_EQ(run.environment.at("XDG_CONFIG_HOME"), desktop.configHome());
  }
}

}  // namespace
}  // namespace dv::e2e
