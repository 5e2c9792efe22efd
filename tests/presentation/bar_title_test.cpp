/*
 * Checks the text and colour that barTitle gives for a status report and a display mode. One group
 * of tests builds reports from two amounts and expects dollar figures in the label colour, another
 * expects the dim offline title whatever the mode. The later tests feed amounts holding control
 * characters or millions of digits and expect a single cleaned line that stops at 64 characters
 * plus an ellipsis. The tests share only constants and one helper, so they can run in any order.
 */
#include "presentation/bar_title.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "printers.h"

namespace dv::presentation {
namespace {

using reports::Earnings;
using reports::Status;

// Earnings is set even when both amounts are absent, so a test can tell "earnings without amounts"
// from "no earnings at all". Health, verdict and the earnings error stay at their defaults for the
// caller to fill in.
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
  // Stored values match by exact case: "Today" is not "today", so it falls back to the full
  // format, just as an absent preference does.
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
  // A single space is a non-empty error, so it must turn the title offline. Trimming the error
  // before testing it would break this case.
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
    // The offline title replaces each mode's format, so even the modes that show no name otherwise
    // must give this same text.
    for (DisplayMode mode : DisplayMode::allCases) {
      EXPECT_EQ(barTitle(status, mode), offline);
    }
  }
}

TEST(BarTitle, EmptyEarningsErrorAndEmptyAmountsStillShowEarnings) {
  Status s = withAmounts("1.23", "45.60");
  // An empty error text counts as no error, unlike the single space among the offline cases.
  s.earnings_error = "";
  EXPECT_EQ(barTitle(s, DisplayMode::total), (BarTitle{"$45.60", ColorRole::fg}));

  // A present but empty amount is still an amount: the dollar sign stays and nothing follows it.
  // Only an absent amount makes the title offline.
  EXPECT_EQ(barTitle(withAmounts("", ""), DisplayMode::today),
            (BarTitle{"$ today", ColorRole::fg}));
}

TEST(BarTitle, HealthNeverChangesTheTitleColour) {
  Status s = withAmounts("1", "2");
  s.health = "error";
  s.verdict = "blocked";
  // All three trouble signs are set at once, and the title must still use the label colour.
  s.earnings->blocked = true;
  EXPECT_EQ(barTitle(s, DisplayMode::total), (BarTitle{"$2", ColorRole::fg}));
}

}  // namespace
}  // namespace dv::presentation

namespace dv::presentation {
namespace {

const std::string kEllipsis = "\u2026";

// The tool's amounts are outside text: what reaches the bar is one line in reading order, and
// never more than the bar shows, however large the amounts are.
TEST(BarTitle, HostileAmountsAreCleanedAndTheTitleCut) {
  EXPECT_EQ(barTitle(withAmounts("1.23\nrm", "4"), DisplayMode::today).text, "$1.23 rm today");
  // The newline above became a space, but a direction override is removed without leaving one, so
  // the figure starts right after the dollar sign.
  EXPECT_EQ(barTitle(withAmounts("\u202E12.34", "4"), DisplayMode::today).text, "$12.34 today");
  EXPECT_EQ(barTitle(withAmounts("\u206612.34\u2069", "4"), DisplayMode::today).text,
            "$12.34 today");

  const std::string huge(22 * 1024 * 1024, '9');
  const BarTitle title = barTitle(withAmounts(huge, "45.60"), DisplayMode::full);
  // The prefix "Zavorido ($" takes 11 characters, which leaves 64 - 11 = 53 nines. The ellipsis
  // comes on top of the 64, and the closing text is lost with the rest.
  EXPECT_EQ(title.text, "Zavorido ($" + std::string(53, '9') + kEllipsis);
  EXPECT_EQ(title.color, ColorRole::fg);
  EXPECT_EQ(barTitle(withAmounts("1.23", huge), DisplayMode::total).text,
            "$" + std::string(63, '9') + kEllipsis);
}

// 64 characters are shown whole; the 65th brings the ellipsis.
TEST(BarTitle, SixtyFourCharactersShowWhole) {
  EXPECT_EQ(barTitle(withAmounts("1", std::string(63, '5')), DisplayMode::total).text,
            "$" + std::string(63, '5'));
  EXPECT_EQ(barTitle(withAmounts("1", std::string(64, '5')), DisplayMode::total).text,
            "$" + std::string(63, '5') + kEllipsis);
}

}  // namespace
}  // namespace dv::presentation
