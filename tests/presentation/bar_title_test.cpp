#include "presentation/bar_title.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "printers.h"

namespace dv::presentation {
namespace {

using reports::Earnings;
using reports::Status;

Status withAmounts(std::optional<std::string> today, std::optional<std::string> total) {
  Status s;
  s.earnings = Earnings{};
  s.earnings->today_usd = std::move(today);
  s.earnings->lifetime_usd = std::move(total);
  return s;
}

TEST(BarTitle, EarningsTitleInEachModeInTheLabelColour) {
  const Status s = withAmounts("1.23", "45.60");
  EXPECT_EQ(barTitle(s, DisplayMode::full),
            (BarTitle{"Zavorido ($1.23 today \u00B7 $45.60)", ColorRole::fg}));
  EXPECT_EQ(barTitle(s, DisplayMode::today), (BarTitle{"$1.23 today", ColorRole::fg}));
  EXPECT_EQ(barTitle(s, DisplayMode::total), (BarTitle{"$45.60", ColorRole::fg}));
  EXPECT_EQ(barTitle(s, DisplayMode::compact),
            (BarTitle{"$1.23 today \u00B7 $45.60", ColorRole::fg}));
}

TEST(BarTitle, TheStoredPreferenceChoosesTheFormat) {
  const Status s = withAmounts("1.23", "45.60");
  EXPECT_EQ(barTitle(s, DisplayMode::fromStored(std::nullopt)).text,
            "Zavorido ($1.23 today \u00B7 $45.60)");
  EXPECT_EQ(barTitle(s, DisplayMode::fromStored("Today")).text,
            "Zavorido ($1.23 today \u00B7 $45.60)");
  EXPECT_EQ(barTitle(s, DisplayMode::fromStored("total")).text, "$45.60");
}

TEST(BarTitle, OfflineCases) {
  Status noEarnings;
  noEarnings.verdict = "active";
  noEarnings.health = "ok";

  Status errorWithAmounts = withAmounts("1.23", "45.60");
  errorWithAmounts.earnings_error = "HTTP 503";
  Status spaceError = withAmounts("1.23", "45.60");
  spaceError.earnings_error = " ";

  const std::pair<const char*, std::optional<Status>> cases[] = {
      {"no status yet", std::nullopt},
      {"no earnings", noEarnings},
      {"empty earnings", withAmounts(std::nullopt, std::nullopt)},
      {"only today", withAmounts("1.23", std::nullopt)},
      {"only total", withAmounts(std::nullopt, "45.60")},
      {"earnings error with amounts", errorWithAmounts},
      {"earnings error of one space", spaceError},
  };
  const BarTitle offline{"Zavorido (offline)", ColorRole::dim};
  for (const auto& [name, status] : cases) {
    SCOPED_TRACE(name);
    for (DisplayMode mode : DisplayMode::allCases) {
      EXPECT_EQ(barTitle(status, mode), offline);
    }
  }
}

TEST(BarTitle, EmptyEarningsErrorAndEmptyAmountsStillShowEarnings) {
  Status s = withAmounts("1.23", "45.60");
  s.earnings_error = "";
  EXPECT_EQ(barTitle(s, DisplayMode::total), (BarTitle{"$45.60", ColorRole::fg}));

  EXPECT_EQ(barTitle(withAmounts("", ""), DisplayMode::today),
            (BarTitle{"$ today", ColorRole::fg}));
}

TEST(BarTitle, HealthNeverChangesTheTitleColour) {
  Status s = withAmounts("1", "2");
  s.health = "error";
  s.verdict = "blocked";
  s.earnings->blocked = true;
  EXPECT_EQ(barTitle(s, DisplayMode::total), (BarTitle{"$2", ColorRole::fg}));
}

}  // namespace
}  // namespace dv::presentation
