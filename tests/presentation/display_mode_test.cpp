/*
 * Pins down the display modes: their raw values, labels, title formats, menu order and the key
 * they are stored under. A table drives the checks that hold for each mode, and separate tests
 * cover the two ways back from text. The exact lookup gives nothing for an unknown value, while
 * the lookup for stored preferences turns the same value into the full mode.
 */
#include "presentation/display_mode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "printers.h"

namespace dv::presentation {
namespace {

// One expected row per mode, written as literals so that a changed raw value or label fails here.
struct ModeRow {
  DisplayMode mode;
  const char* raw;
  const char* label;
  const char* title;  // for today 1.23 and total 45.60
};

const ModeRow kModes[] = {
    {DisplayMode::full, "full", "Zavorido + today + total", "Zavorido ($1.23 today \u00B7 $45.60)"},
    {DisplayMode::today, "today", "Today only", "$1.23 today"},
    {DisplayMode::total, "total", "Total only", "$45.60"},
    {DisplayMode::compact, "compact", "Today \u00B7 total (no label)", "$1.23 today \u00B7 $45.60"},
};

TEST(DisplayMode, RawValuesLabelsAndTitles) {
  for (const ModeRow& row : kModes) {
    SCOPED_TRACE(row.raw);
    EXPECT_EQ(row.mode.rawValue(), row.raw);
    EXPECT_EQ(row.mode.label(), row.label);
    EXPECT_EQ(row.mode.title("1.23", "45.60"), row.title);
    // The raw value must lead back to the same mode, since it is the form that the stored
    // preference is read from.
    EXPECT_EQ(DisplayMode::fromRawValue(row.raw), row.mode);
  }
}

TEST(DisplayMode, AllCasesInMenuOrderAndTheStoredKey) {
  EXPECT_EQ(DisplayMode::allCases[0], DisplayMode::full);
  EXPECT_EQ(DisplayMode::allCases[1], DisplayMode::today);
  EXPECT_EQ(DisplayMode::allCases[2], DisplayMode::total);
  EXPECT_EQ(DisplayMode::allCases[3], DisplayMode::compact);
  // Changing this key would leave preferences saved under the old one unread.
  EXPECT_EQ(DisplayMode::defaultsKey, "displayMode");
}

// Title formatting neither parses, rounds nor checks the amounts. An empty amount leaves a bare
// dollar sign, and an amount that is itself "$" gives "$$".
TEST(DisplayMode, AmountsAreInsertedVerbatim) {
  EXPECT_EQ(DisplayMode::today.title("", "9"), "$ today");
  EXPECT_EQ(DisplayMode::total.title("1", ""), "$");
  EXPECT_EQ(DisplayMode::full.title("1,234.5000", "-0.1"),
            "Zavorido ($1,234.5000 today \u00B7 $-0.1)");
  EXPECT_EQ(DisplayMode::compact.title("$", "a b"), "$$ today \u00B7 $a b");
}

TEST(DisplayMode, FromRawValueIsExact) {
  // Near misses only: other case, a space before or after, a trailing newline, and the empty
  // string. Any trimming or case folding in the lookup would make one of them match.
  for (const char* raw : {"Full", "TODAY", "Today", " total", "compact ", "", "full\n", "none"}) {
    SCOPED_TRACE(raw);
    EXPECT_EQ(DisplayMode::fromRawValue(raw), std::nullopt);
  }
  // A raw value followed by a NUL is a different string, not a prefix match.
  EXPECT_EQ(DisplayMode::fromRawValue(std::string_view("total\0x", 7)), std::nullopt);
}

TEST(DisplayMode, FromStoredReadsAnythingUnrecognisedAsFull) {
  const std::pair<std::optional<std::string>, DisplayMode> cases[] = {
      {std::nullopt, DisplayMode::full}, {"today", DisplayMode::today},
      {"total", DisplayMode::total},     {"compact", DisplayMode::compact},
      {"full", DisplayMode::full},       {"Today", DisplayMode::full},
      {"FULL", DisplayMode::full},       {"COMPACT", DisplayMode::full},
      {"", DisplayMode::full},           {"bogus", DisplayMode::full},
  };
  for (const auto& [stored, expected] : cases) {
    // The placeholder keeps the absent preference apart from the empty one in a failure message,
    // since both expect the full mode.
    SCOPED_TRACE(stored.value_or("<absent>"));
    EXPECT_EQ(DisplayMode::fromStored(stored), expected);
  }
}

}  // namespace
}  // namespace dv::presentation
