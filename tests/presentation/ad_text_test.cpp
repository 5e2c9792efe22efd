#include <gtest/gtest.h>

#include <string>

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

// Malformed UTF-8 never comes from the JSON parser; it must still be handled without harm.
TEST(ShortenAdText, MalformedUtf8DoesNotCrash) {
  EXPECT_EQ(shortenAdText("ab\xff\xfe"), "ab\xff\xfe");  // short: returned byte for byte
  const std::string cut = shortenAdText(repeat("\xff", 50));
  EXPECT_EQ(cut, repeat("\uFFFD", 42) + kEllipsis);
  EXPECT_EQ(shortenAdText(repeat("a", 45) + "\xe2\x82"), repeat("a", 42) + kEllipsis);
}

}  // namespace
}  // namespace dv::presentation
