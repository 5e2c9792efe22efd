#include "presentation/display_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "presentation/menu_builder.h"

namespace dv::presentation {
namespace {

const std::string kEllipsis = "\u2026";

// User-perceived characters made of several code points.
const std::string kThumbsUpMedium = "\U0001F44D\U0001F3FD";  // emoji + skin-tone modifier
const std::string kFlagGermany = "\U0001F1E9\U0001F1EA";     // two regional indicators
const std::string kEAcute = "e\u0301";                       // e + combining acute accent
const std::string kFamily =                                  // man ZWJ woman ZWJ girl ZWJ boy
    "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(ShortenAdText, FortyTwoCharactersShowWholeFortyThreeAreCut) {
  for (const std::string& c :
       {std::string("a"), std::string("\u00E9"), kThumbsUpMedium, kFlagGermany, kEAcute, kFamily}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(shortenAdText(repeat(c, 41)), repeat(c, 41));
    EXPECT_EQ(shortenAdText(repeat(c, 42)), repeat(c, 42));
    EXPECT_EQ(shortenAdText(repeat(c, 43)), repeat(c, 42) + kEllipsis);
    EXPECT_EQ(shortenAdText(repeat(c, 100)), repeat(c, 42) + kEllipsis);
  }
}

TEST(ShortenAdText, NeverCutsInsideACharacter) {
  const std::string mixed = kThumbsUpMedium + kFlagGermany + kEAcute + kFamily;  // 4 characters
  const std::string fortyTwo = repeat("x", 38) + mixed;
  EXPECT_EQ(shortenAdText(fortyTwo), fortyTwo);

  // The 42nd character is a family of seven code points: kept whole, then the ellipsis.
  EXPECT_EQ(shortenAdText(repeat("x", 41) + kFamily + "y"), repeat("x", 41) + kFamily + kEllipsis);
  // The 43rd character is multi-code-point: dropped whole.
  EXPECT_EQ(shortenAdText(repeat("x", 42) + kFlagGermany), repeat("x", 42) + kEllipsis);
  // A combining accent belongs to the letter before it.
  EXPECT_EQ(shortenAdText(repeat("x", 41) + kEAcute + "z"), repeat("x", 41) + kEAcute + kEllipsis);
}

TEST(ShortenAdText, ShortAndEmptyTextUnchanged) {
  EXPECT_EQ(shortenAdText(""), "");
  EXPECT_EQ(shortenAdText("Buy now"), "Buy now");
  EXPECT_EQ(shortenAdText(repeat(kEAcute, 40)), repeat(kEAcute, 40));
}

// Malformed UTF-8 never comes from the JSON parser; it must still be handled without harm, and
// what is shown is always valid UTF-8 (the session bus refuses anything else).
TEST(ShortenAdText, MalformedUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(shortenAdText("ab\xff\xfe"), "ab\uFFFD\uFFFD");
  const std::string cut = shortenAdText(repeat("\xff", 50));
  EXPECT_EQ(cut, repeat("\uFFFD", 42) + kEllipsis);
  EXPECT_EQ(shortenAdText(repeat("a", 45) + "\xe2\x82"), repeat("a", 42) + kEllipsis);
}

// Text whose characters are each made of several code points, given character by character:
// cut at each count, it keeps that many whole characters.
struct CharactersCase {
  const char* name;
  std::vector<std::string> characters;
  int columns;
  friend void PrintTo(const CharactersCase& c, std::ostream* os) { *os << c.name; }
};

const CharactersCase kCharactersCases[] = {
    {"SeveralCombiningMarksOnOneLetter", {"a\u0301\u0323\u0308", "b", "o\u0302\u0303"}, 3},
    {"MarksAfterAWideLetter", {"\u65E5\u0301", "\u672C"}, 4},
    {"EnclosingKeycaps", {"1\uFE0F\u20E3", "#\uFE0F\u20E3", "x"}, 5},
    {"SkinTones", {"\U0001F44B\U0001F3FB", "\U0001F44B\U0001F3FF", "\U0001F44B"}, 6},
    {"ZwjSequencesWithSkinTones",
     {"\U0001F469\U0001F3FD\u200D\U0001F4BB",
      "\U0001F9D1\U0001F3FF\u200D\U0001F91D\u200D"
      "\U0001F9D1\U0001F3FB"},
     4},
    {"ZwjFamilies", {kFamily, "\U0001F469\u200D\U0001F466", kFamily}, 6},
    {"RainbowFlagIsAZwjSequence", {"\U0001F3F3\uFE0F\u200D\U0001F308", "!"}, 3},
    {"TagSequenceFlag",
     {"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F", "a"},
     3},
    {"FlagsPairRegionalIndicatorsFromTheFirst",
     {"\U0001F1E9\U0001F1EA", "\U0001F1EB\U0001F1F7", "\U0001F1EF"},
     6},
    {"AJoinerAfterALetterJoinsNoPictograph", {"a\u200D", "\U0001F469"}, 3},
    {"HangulSyllablesOfJamo", {"\u1112\u1161\u11AB", "\uAE00", "\u1100\u1100\u1161"}, 6},
    {"SpacingMarksJoin", {"\u0915\u093F", "\u0915\u0940"}, 2},
    {"CarriageReturnLineFeedIsOne", {"a", "\r\n", "b"}, 3},
};

class Characters : public ::testing::TestWithParam<CharactersCase> {};

TEST_P(Characters, AreCutWholeAtEveryCount) {
  const CharactersCase& c = GetParam();
  std::string whole;
  for (const std::string& character : c.characters) whole += character;
  std::string kept;
  for (std::size_t count = 0; count < c.characters.size(); ++count) {
    SCOPED_TRACE(count);
    EXPECT_EQ(capText(whole, static_cast<int>(count)), kept + kEllipsis);
    kept += c.characters[count];
  }
  EXPECT_EQ(capText(whole, static_cast<int>(c.characters.size())), whole);
  EXPECT_EQ(displayColumns(whole), c.columns);
}

INSTANTIATE_TEST_SUITE_P(Presentation, Characters, ::testing::ValuesIn(kCharactersCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Flags at the cap: the last flag that fits is kept whole, and a lone regional indicator is a
// character of its own.
TEST(ShortenAdText, FlagsAtTheCapStayWhole) {
  const std::string france = "\U0001F1EB\U0001F1F7";
  const std::string lone = "\U0001F1EF";
  EXPECT_EQ(shortenAdText(repeat("x", 41) + kFlagGermany + france),
            repeat("x", 41) + kFlagGermany + kEllipsis);
  EXPECT_EQ(shortenAdText(repeat("x", 40) + kFlagGermany + lone + "y" + france),
            repeat("x", 40) + kFlagGermany + lone + kEllipsis);
  // Indicators pair up from the first of a run: after a lone one, the next two are a pair.
  EXPECT_EQ(shortenAdText(repeat("x", 40) + kFlagGermany + lone + france),
            repeat("x", 40) + kFlagGermany + lone + "\U0001F1EB" + kEllipsis);
  EXPECT_EQ(shortenAdText(repeat(kFlagGermany, 42) + lone), repeat(kFlagGermany, 42) + kEllipsis);
  // 21 regional indicators after the letters make ten flags and a lone one: 42 characters.
  EXPECT_EQ(shortenAdText(repeat("x", 31) + repeat(lone, 21)), repeat("x", 31) + repeat(lone, 21));
  // The column bound cuts between flags, each two columns wide.
  EXPECT_EQ(capText(repeat(kFlagGermany, 6), 120, 11), repeat(kFlagGermany, 5) + kEllipsis);
  // A cut through a long run of skin-toned emoji keeps each with its modifier.
  EXPECT_EQ(shortenAdText(repeat(kThumbsUpMedium, 50)), repeat(kThumbsUpMedium, 42) + kEllipsis);
}

struct HostileCase {
  const char* name;
  std::string text;
  std::string shown;  // with a limit of 8 characters
  friend void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }
};

const HostileCase kHostileCases[] = {
    {"Plain", "12.34", "12.34"},
    {"Newline", "1.34\nUSD", "1.34 USD"},
    {"CarriageReturnAndTab", "a\r\tb", "a  b"},
    {"Escape", "\x1b[31m1", " [31m1"},
    {"Nul",
     std::string("1\0"
                 "2",
                 3),
     "1 2"},
    {"Delete",
     "1\x7f"
     "2",
     "1 2"},
    {"C1Control",
     "1\u0085"
     "2",
     "1 2"},  // NEXT LINE
    {"LineSeparator",
     "1\u2028"
     "2\u2029"
     "3",
     "1 2 3"},
    {"RightToLeftOverride", "\u202E12.34", "12.34"},
    {"EveryEmbeddingAndOverride", "\u202A1\u202B2\u202C3\u202D4\u202E5", "12345"},
    {"Isolates", "\u20661\u20672\u20683\u20694", "1234"},
    {"DirectionMarks", "\u200E1\u200F2\u061C3", "123"},
    {"OnlyControls", "\u202E\u2066", ""},
    // Joiners belong to emoji and scripts, and right-to-left letters stay as they are.
    {"ZeroWidthJoinerKept", kFamily, kFamily},
    {"HebrewKept", "\u05E9\u05DC\u05D5\u05DD", "\u05E9\u05DC\u05D5\u05DD"},
    // Removed characters do not count; spaces from controls do.
    {"CutAfterCleaning", "\u202E12345678\u202C", "12345678"},
    {"ControlsCountAsSpaces", "\n\n\n\n\n\n\n\n\n", "        \u2026"},
    {"CutAtEight", "123456789", "12345678\u2026"},
    {"MalformedUtf8",
     "1\xff"
     "2",
     "1\uFFFD"
     "2"},
};

class HostileText : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileText, IsCleanedThenCut) {
  const HostileCase& c = GetParam();
  EXPECT_EQ(cleanToolText(c.text, 8), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Presentation, HostileText, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReportCase {
  const char* name;
  std::string text;
  std::string shown;
};

// Whole reports keep their lines, tabs, marks and stray bytes; only what reorders text goes.
const ReportCase kReportCases[] = {
    {"OverrideCannotReverseAFigure", "$\u202E10.99\u202C\n", "$10.99\n"},
    {"EveryEmbeddingOverrideAndIsolate",
     "\u202A1\u202B2\u202C3\u202D4\u202E5\u20666\u20677\u20688\u20699\n", "123456789\n"},
    {"AtBothEndsAndSideBySide", "\u202E\u2066a\tb\u2069\u202C", "a\tb"},
    {"RightToLeftTextKept",
     "\u05E8\u05D5\u05D5\u05D7: \u20AA12.34\n\u0627\u0644\u064A\u0648\u0645\n",
     "\u05E8\u05D5\u05D5\u05D7: \u20AA12.34\n\u0627\u0644\u064A\u0648\u0645\n"},
    {"MarksAndNeighboursKept", "a\u200Eb\u200Fc\u061C \u2014 \u2026 \u2028 \u2065 \u206A",
     "a\u200Eb\u200Fc\u061C \u2014 \u2026 \u2028 \u2065 \u206A"},
    {"StrayAndCutBytesKept", "\xE2\x80 \xE2 1\xff\xE2\x80\xAE", "\xE2\x80 \xE2 1\xff"},
    {"Empty", "", ""},
};

class ReportText : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportText, LosesOnlyEmbeddingsOverridesAndIsolates) {
  EXPECT_EQ(withoutDirectionalOverrides(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Presentation, ReportText, ::testing::ValuesIn(kReportCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CleanToolText, HugeTextIsCutFromItsStart) {
  const std::string huge = "1" + std::string(22 * 1024 * 1024, '2');
  EXPECT_EQ(cleanToolText(huge, kTitleCharacters), "1" + std::string(63, '2') + kEllipsis);
  EXPECT_EQ(cleanToolText(huge, kMenuRowCharacters), "1" + std::string(119, '2') + kEllipsis);
}

// One character made of far more code points than the first look covers: the look widens until
// it is sure where characters end, rather than cutting a character or counting it twice.
TEST(CleanToolText, CharactersLongerThanTheFirstLookAreCountedWhole) {
  const std::string marks = repeat("\u0301", 5000);  // 10000 bytes of combining accents
  EXPECT_EQ(cleanToolText("a" + marks + "b", 2), "a" + marks + "b");
  EXPECT_EQ(cleanToolText("a" + marks + "bc", 2), "a" + marks + "b" + kEllipsis);
  EXPECT_EQ(cleanToolText(repeat("a" + marks, 3), 2), repeat("a" + marks, 2) + kEllipsis);
}

// Bytes cut at the edge of the first look must not become replacement characters.
TEST(CleanToolText, MultiByteCharactersAcrossTheFirstLookStayWhole) {
  for (std::size_t lead = 4090; lead < 4100; ++lead) {
    const std::string text = std::string(lead, ' ') + repeat("\u20AC", 200);
    const std::string shown = cleanToolText(text, 5000);
    EXPECT_EQ(shown, text) << lead;
  }
}

struct ColumnsCase {
  const char* name;
  std::string text;
  int columns;
};

const ColumnsCase kColumnsCases[] = {
    {"Empty", "", 0},
    {"Latin", "Today", 5},
    {"AccentedLatin", "\u00E9" + kEAcute, 2},
    {"Cjk", "\u65E5\u672C\u8A9E", 6},
    {"Hangul", "\uD55C\uAE00", 4},
    {"HangulJamoAreOneSyllable", "\u1112\u1161\u11AB", 2},
    {"FullwidthLetters", "\uFF21\uFF22", 4},
    {"HalfwidthKatakana", "\uFF71\uFF72", 2},
    {"EmojiWithModifier", kThumbsUpMedium, 2},
    {"Flag", kFlagGermany, 2},
    {"ZwjFamilyIsOneGlyph", kFamily, 2},
    {"TextSymbolAsEmoji", "\u2764\uFE0F", 2},
    {"TextSymbol", "\u2764", 1},
    {"LoneCombiningMark", "\u0301", 0},
    {"ZeroWidthSpaceAndSoftHyphen", "a\u200Bb\u00ADc", 3},
    {"Mixed", "Ad: \u65E5\u672C " + kFamily + "!", 12},
};

class DisplayColumns : public ::testing::TestWithParam<ColumnsCase> {};

TEST_P(DisplayColumns, CountsWideAsTwoAndInvisibleAsNothing) {
  EXPECT_EQ(displayColumns(GetParam().text), GetParam().columns);
}

INSTANTIATE_TEST_SUITE_P(Presentation, DisplayColumns, ::testing::ValuesIn(kColumnsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CapText, CutsAtTheColumnBoundAsWellAsTheCharacterBound) {
  const std::string wide = "\u65E5";  // 2 columns
  // 10 columns: five wide characters fit, a sixth does not.
  EXPECT_EQ(capText(repeat(wide, 5), 120, 10), repeat(wide, 5));
  EXPECT_EQ(capText(repeat(wide, 6), 120, 10), repeat(wide, 5) + kEllipsis);
  // A wide character that would end past the bound goes whole.
  EXPECT_EQ(capText("a" + repeat(wide, 5), 120, 10), "a" + repeat(wide, 4) + kEllipsis);
  // Emoji sequences are never split, and zero-width parts cost nothing.
  EXPECT_EQ(capText(repeat(kFamily, 6), 120, 10), repeat(kFamily, 5) + kEllipsis);
  EXPECT_EQ(capText(repeat(kEAcute, 10), 120, 10), repeat(kEAcute, 10));
  EXPECT_EQ(capText(repeat("a\u200B", 12), 120, 10), repeat("a\u200B", 10) + kEllipsis);
  // Whichever bound comes first cuts.
  EXPECT_EQ(capText(repeat("a", 20), 8, 10), repeat("a", 8) + kEllipsis);
  EXPECT_EQ(capText(repeat("a", 20), 12, 10), repeat("a", 10) + kEllipsis);
}

TEST(CleanToolText, CutsAtTheColumnBoundAfterCleaning) {
  const std::string wide = "\uFF21";  // fullwidth A
  EXPECT_EQ(cleanToolText("\u202E" + repeat(wide, 3) + "\u202C", 120, 6), repeat(wide, 3));
  EXPECT_EQ(cleanToolText(repeat(wide, 4000), 120, 6), repeat(wide, 3) + kEllipsis);
  // Only the start of a huge text is read, also for the column bound.
  const std::string huge(22 * 1024 * 1024, 'x');
  EXPECT_EQ(cleanToolText(huge, kMenuRowCharacters, kMenuRowColumns),
            std::string(kMenuRowColumns, 'x') + kEllipsis);
}

TEST(CapText, KeepsOurOwnControlsAndCutsTheWhole) {
  EXPECT_EQ(capText("Today\t$1.00", 8), "Today\t$1\u2026");
  EXPECT_EQ(capText("Today\t$1", 9), "Today\t$1");
}

}  // namespace
}  // namespace dv::presentation
