// The menu a person opens, row by row, for the states a status report and an update report can
// put the application in.

#include <gtest/gtest.h>

#include "documents.h"
#include "end_to_end.h"

namespace dv::e2e {
namespace {

// One row of the table: what the tool prints for the two queries, set independently of each other,
// and the panel title and menu that must come of it.
struct MenuCase {
  const char* name;
  std::optional<std::string> status;  // nothing: the tool prints no report
  std::optional<std::string> update;
  std::string title;
  ExpectedMenu menu;
};

// An empty `updates` means a menu without offer rows. Fields not set here keep the ExpectedMenu
// defaults, as in the two builders below.
ExpectedMenu healthy(std::vector<std::string> updates) {
  ExpectedMenu menu;
  menu.header = documents::kHealthyHeader;
  menu.headerDot = "green";
  menu.token = "keychain · CC 1.0.42";
  menu.updates = std::move(updates);
  menu.today = "$1.23";
  menu.lifetime = "$45.60";
  menu.ad = documents::kHealthyAdEntry;
  return menu;
}

ExpectedMenu degraded() {
  ExpectedMenu menu;
  menu.header = "paused · health ok";
  menu.headerDot = "yellow";
  menu.token = "env · CC ?";
  menu.updates = {documents::kToolUpdateEntry};
  menu.today = "$0.00";
  menu.lifetime = "$45.60";
  menu.note = true;
  return menu;
}

ExpectedMenu erroring() {
  ExpectedMenu menu;
  menu.header = "active · health Token EXPIRED";
  menu.headerDot = "red";
  menu.updates = {documents::kAppUpdateEntry};
  menu.today = "$2.50";
  menu.lifetime = "$48.10";
  return menu;
}

// The degraded case expects the same offline title as the case without reports, though its menu
// carries totals, so only the menu comparison tells those two apart.
const MenuCase kCases[] = {
    {"NoReports", std::nullopt, std::nullopt, "Zavorido (offline)", ExpectedMenu{}},
    {"HealthyNoOffers", documents::kHealthy, documents::kNoUpdates, documents::kHealthyTitle,
     healthy({})},
    {"HealthyBothOffers", documents::kHealthy, documents::kBothUpdates, documents::kHealthyTitle,
     healthy({documents::kAppUpdateEntry, documents::kToolUpdateEntry})},
    {"DegradedToolOffer", documents::kDegraded, documents::kToolUpdate, "Zavorido (offline)",
     degraded()},
    {"ErroringAppOffer", documents::kErroring, documents::kAppUpdate, documents::kErroringTitle,
     erroring()},
};

// GoogleTest finds this by argument-dependent lookup; without it a failing parameter would be
// printed as raw bytes.
void PrintTo(const MenuCase& c, std::ostream* os) {
  *os << c.name;
}

class MenuContent : public EndToEnd, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuContent, ShowsTheHeldReports) {
  const MenuCase& c = GetParam();
  // The tool and its answers are in place before the launch, so that even the first queries get
  // them.
  desktop.installTool();
  if (c.status)
    tool.answer(Query::status, *c.status);
  else
    tool.behave(Query::status, "garbage");
  if (c.update)
    tool.answer(Query::update, *c.update);
  else
    tool.behave(Query::update, "garbage");
  // A fatal failure inside a helper returns only from that helper; the wrapper stops the test
  // before `panel` is used.
  ASSERT_NO_FATAL_FAILURE(launch());

  EXPECT_TRUE(panel->waitForLabel(c.title));
  // The title can be right while the update query is still running, so the menu is compared only
  // after one update run has ended.
  ASSERT_TRUE(waitForRunsEnded(Query::update, 1));
  EXPECT_TRUE(waitForMenu(c.menu.rows()));
}

INSTANTIATE_TEST_SUITE_P(States, MenuContent, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dv::e2e
