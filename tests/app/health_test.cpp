#include "controller_test.h"

namespace dv::testing {
namespace {

using platform::Health;

struct HealthCase {
  friend void PrintTo(const HealthCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::optional<std::string> status;  // what the tool prints; absent: it cannot be run
  Health health;
  platform::Color header;  // the header row's colour for the same report
};

class HealthTest : public ControllerTest, public ::testing::WithParamInterface<HealthCase> {};

// The icon and the menu's header read one rule: each health goes with one header colour.
TEST_P(HealthTest, TheIconTellsTheHealthTheHeaderShows) {
  if (GetParam().status) toolPrintsStatus(*GetParam().status);
  launchAndSettle();
  EXPECT_EQ(fake.statusBar.health(), GetParam().health);
  ASSERT_FALSE(fake.statusBar.menuItems().empty());
  const platform::MenuItem& header = fake.statusBar.menuItems().front();
  ASSERT_TRUE(header.style);
  EXPECT_EQ(header.style->color, GetParam().header);
}

INSTANTIATE_TEST_SUITE_P(
    States, HealthTest,
    ::testing::Values(HealthCase{"Healthy",
                                 statusJson("1.23", "45.60"),
                                 Health::healthy,
                                 {platform::SystemColor::green}},
                      HealthCase{"SpinnerOff",
                                 statusJson("1.23", "45.60", R"("spinner_on":false)"),
                                 Health::degraded,
                                 {platform::SystemColor::yellow}},
                      HealthCase{"EarningsError",
                                 statusJson("1.23", "45.60", R"("earnings_error":"HTTP 503")"),
                                 Health::degraded,
                                 {platform::SystemColor::yellow}},
                      HealthCase{"ErrorWord",
                                 R"({"verdict":"active","health":"Token EXPIRED"})",
                                 Health::failing,
                                 {platform::SystemColor::red}},
                      HealthCase{"ErrorWordBeatsDegraded",
                                 R"({"health":"failsafe","spinner_on":false})",
                                 Health::failing,
                                 {platform::SystemColor::red}},
                      HealthCase{"NotAReport", "glimmet: not logged in", Health::unknown,
                                 kSecondary},
                      HealthCase{"NoTool", std::nullopt, Health::unknown, kSecondary}),
    [](const ::testing::TestParamInfo<HealthCase>& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, TheIconFollowsEachAcceptedReportAndKeepsTheLastOneWhenARunFails) {
  toolPrintsStatus(statusJson("1.23", "45.60"));
  launchAndSettle();
  ASSERT_EQ(fake.statusBar.health(), Health::healthy);

  toolPrintsStatus(R"({"verdict":"active","health":"down","earnings":{"today_usd":"1.23",)"
                   R"("lifetime_usd":"45.60"}})");
  refreshNow();
  EXPECT_EQ(fake.statusBar.health(), Health::failing);
  // The title keeps its own rule: the figures are there, so they show in the label colour.
  EXPECT_EQ(fake.statusBar.lastTitle(),
            (fakes::TitleDraw{"Zavorido ($1.23 today \u00B7 $45.60)", kLabel}));

  // A run that yields no report keeps the report held, and with it the header and the icon.
  toolPrintsStatus("Traceback (most recent call last):");
  refreshNow();
  EXPECT_EQ(fake.statusBar.health(), Health::failing);

  toolPrintsStatus(statusJson("1.24", "45.61"));
  refreshNow();
  EXPECT_EQ(fake.statusBar.health(), Health::healthy);
}

TEST_F(ControllerTest, BeforeTheFirstReportTheIconTellsNoHealth) {
  toolPrintsStatus(statusJson("1.23", "45.60"));
  launch();  // the first refresh is queued, not run
  EXPECT_EQ(fake.statusBar.health(), Health::unknown);
  for (Health shown : fake.statusBar.healths()) EXPECT_EQ(shown, Health::unknown);
}

}  // namespace
}  // namespace dv::testing
