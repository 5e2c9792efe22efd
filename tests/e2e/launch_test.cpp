// Launch: the placeholder title until the first status report is in, then the earnings; the two
// tool runs of launch with their arguments and environment.

#include <gtest/gtest.h>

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
  ExpectedMenu loading;
  EXPECT_TRUE(waitForMenu(loading.rows()));

  tool.release(Query::status);
  EXPECT_TRUE(panel->waitForLabel(documents::kHealthyTitle));
}

TEST_F(Launch, TheToolRunsWithTheArgumentsAndEnvironmentOfLaunch) {
  desktop.installTool();
  tool.answer(Query::status, documents::kHealthy);
  tool.answer(Query::update, documents::kNoUpdates);
  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_TRUE(panel->waitForLabel(documents::kHealthyTitle));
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

  const std::string path =
      desktop.home() + "/.local/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin";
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
