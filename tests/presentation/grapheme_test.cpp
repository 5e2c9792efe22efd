// Character boundaries and widths held against the Unicode test file and ICU: every code point's
// properties, the test file's every case, and ICU's break iterator over generated text.

#include "presentation/grapheme.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "presentation/display_text.h"
#include "text/utf8.h"

namespace dv::presentation {
namespace {

// GLib returns the number of bytes written and adds no terminating NUL, so the length is passed on
// explicitly. That also lets U+0000 become a string of one byte.
std::string utf8(char32_t c) {
  char bytes[6];
  return std::string(bytes, static_cast<std::size_t>(g_unichar_to_utf8(c, bytes)));
}

// Surrogates are not characters and have no valid UTF-8 form, so tests that encode code points
// must skip them.
bool isSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

// Translates ICU's class numbers so that the two sides can be compared. A class without a case
// here becomes other, so our table must also say other for such code points.
GraphemeBreak fromIcu(int32_t value) {
  switch (value) {
    case U_GCB_CONTROL:
      return GraphemeBreak::control;
    case U_GCB_CR:
      return GraphemeBreak::cr;
    case U_GCB_LF:
      return GraphemeBreak::lf;
    case U_GCB_EXTEND:
      return GraphemeBreak::extend;
    case U_GCB_ZWJ:
      return GraphemeBreak::zwj;
    case U_GCB_REGIONAL_INDICATOR:
      return GraphemeBreak::regionalIndicator;
    case U_GCB_PREPEND:
      return GraphemeBreak::prepend;
    case U_GCB_SPACING_MARK:
      return GraphemeBreak::spacingMark;
    case U_GCB_L:
      return GraphemeBreak::l;
    case U_GCB_V:
      return GraphemeBreak::v;
    case U_GCB_T:
      return GraphemeBreak::t;
    case U_GCB_LV:
      return GraphemeBreak::lv;
    case U_GCB_LVT:
      return GraphemeBreak::lvt;
    default:
      return GraphemeBreak::other;
  }
}

// Lists the byte offset at which each character ends, the last being the text's size. Offset 0 is
// not listed, so empty text gives an empty list.
std::vector<std::size_t> ourBoundaries(const std::string& text) {
  std::vector<std::size_t> ends;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = characterEnd(text, at);
    // An end that does not move forward would loop for ever, and one past the text would be used
    // as an offset, so both are reported and stop the walk.
    if (end <= at || end > text.size()) {
      ADD_FAILURE() << "no progress at " << at;
      break;
    }
    ends.push_back(at = end);
  }
  return ends;
}

// Gives ICU's answer in the same form as ourBoundaries: byte offsets of character ends, without
// the start.
std::vector<std::size_t> icuBoundaries(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> clusters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Opening the UTF-8 directly makes ICU report byte offsets. Converting to UTF-16 first would
  // give offsets in other units, and malformed bytes would already have been replaced.
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  std::vector<std::size_t> ends;
  if (U_FAILURE(status)) {
    ADD_FAILURE() << u_errorName(status);
    utext_close(utext);
    return ends;
  }
  clusters->setText(utext, status);
  for (int32_t end = clusters->next(); end != icu::BreakIterator::DONE; end = clusters->next()) {
    ends.push_back(static_cast<std::size_t>(end));
  }
  utext_close(utext);
  return ends;
}

std::string hex(const std::string& text) {
  std::string out;
  // Two hex digits, a space and the terminating NUL fill exactly four bytes. The loop variable is
  // unsigned so that 0xFF prints as FF and is not sign-extended.
  char byte[4];
  for (unsigned char c : text) {
    std::snprintf(byte, sizeof byte, "%02X ", c);
    out += byte;
  }
  return out;
}

// ICU's reading of the standard's East Asian width, emoji and category properties, the widths
// the menu has always counted with.
int icuColumns(char32_t c) {
  const auto u = static_cast<UChar32>(c);
  // This must come before the category check: U+FE0F is a non-spacing mark and would otherwise
  // count as 0. Alone it counts as 2, because it asks for the emoji form of the character before
  // it.
  if (c == 0xFE0F || u_hasBinaryProperty(u, UCHAR_EMOJI_PRESENTATION) ||
      u_hasBinaryProperty(u, UCHAR_REGIONAL_INDICATOR)) {
    return 2;
  }
  // Width is asked before category, so a combining mark that the standard calls wide, such as
  // U+302A, counts as 2 and not 0.
  const auto width = u_getIntPropertyValue(u, UCHAR_EAST_ASIAN_WIDTH);
  if (width == U_EA_WIDE || width == U_EA_FULLWIDTH) return 2;
  const auto category = u_charType(u);
  if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_FORMAT_CHAR) {
    return 0;
  }
  return 1;
}

TEST(Grapheme, EveryCodePointHasIcusProperties) {
  int wrong = 0;
  // Stops after about twenty mismatches, so a table that is wrong throughout does not print a
  // million messages. Surrogates are included here, because a property lookup needs no encoding.
  for (char32_t c = 0; c <= 0x10FFFF && wrong < 20; ++c) {
    const auto u = static_cast<UChar32>(c);
    const GraphemeBreak expected = fromIcu(u_getIntPropertyValue(u, UCHAR_GRAPHEME_CLUSTER_BREAK));
    if (graphemeBreakOf(c) != expected) {
      ADD_FAILURE() << std::hex << "U+" << static_cast<uint32_t>(c) << " class "
                    << static_cast<int>(graphemeBreakOf(c)) << ", ICU "
                    << static_cast<int>(expected);
      ++wrong;
    }
    if (isExtendedPictographic(c) != u_hasBinaryProperty(u, UCHAR_EXTENDED_PICTOGRAPHIC)) {
      ADD_FAILURE() << std::hex << "U+" << static_cast<uint32_t>(c) << " pictographic";
      ++wrong;
    }
  }
}

// Code points alone, as the menu counts them: GLib's width and category against ICU's, for every
// code point, unassigned ones included.
TEST(Grapheme, EveryCodePointIsAsWideAsIcuSays) {
  int wrong = 0;
  for (char32_t c = 0; c <= 0x10FFFF && wrong < 20; ++c) {
    if (isSurrogate(c)) continue;
    const int columns = displayColumns(utf8(c));
    if (columns != icuColumns(c)) {
      ADD_FAILURE() << std::hex << "U+" << static_cast<uint32_t>(c) << std::dec << ": " << columns
                    << " columns, ICU " << icuColumns(c);
      ++wrong;
    }
  }
}

// Every case of the Unicode Character Database's own test file (Debian's unicode-data).
TEST(Grapheme, EveryCaseOfTheUnicodeTestFile) {
  const char* path = DV_GRAPHEME_BREAK_TEST;
  FILE* file = std::fopen(path, "r");
  ASSERT_NE(file, nullptr) << "cannot read " << path
                           << " (Debian's unicode-data: scripts/install-deps test)";
  int cases = 0;
  char line[4096];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    std::string text(line);
    // Cuts off the trailing remark. Without a '#', find returns npos and substr keeps the whole
    // line.
    text = text.substr(0, text.find('#'));
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) continue;
    std::istringstream words(text);
    std::string word;
    std::string sample;
    std::vector<std::size_t> expected;
    // A division sign marks a boundary, a multiplication sign marks none, and other words are code
    // points in hex. For "÷ 000D ÷ 000A ÷" the sample grows to 1 and then 2 bytes, and the
    // expected ends are 1 and 2.
    while (words >> word) {
      if (word == "\u00F7") {
        // The mark that opens each line stands at offset 0, which ourBoundaries does not list
        // either.
        if (!sample.empty()) expected.push_back(sample.size());
      } else if (word != "\u00D7") {
        sample += utf8(static_cast<char32_t>(std::stoul(word, nullptr, 16)));
      }
    }
    ++cases;
    EXPECT_EQ(ourBoundaries(sample), expected) << line;
  }
  std::fclose(file);
  // An empty or truncated file would otherwise pass without testing anything.
  EXPECT_GT(cases, 500) << "the test file holds far fewer cases than it should: " << path;
}

// Text generated from a few code points of each class, pictographs, emoji modifiers, joiners and
// malformed bytes, in every order: ICU's iterator, reading the same UTF-8, ends each character
// where ours does.
TEST(Grapheme, GeneratedTextIsCutWhereIcuCutsIt) {
  // The fixed seed gives the same numbers in each run, so a failing sample can be reproduced.
  std::mt19937 random(20261226);
  // Keyed by break class and pictographic flag together, so pictographs get their own groups.
  // Drawing from all code points at random would seldom pick the small classes.
  std::map<std::pair<int, bool>, std::vector<char32_t>> byClass;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (isSurrogate(c)) continue;
    byClass[{static_cast<int>(graphemeBreakOf(c)), isExtendedPictographic(c)}].push_back(c);
  }
  std::vector<std::string> pieces;
  for (const auto& [key, members] : byClass) {
    for (int i = 0; i < 6; ++i) pieces.push_back(utf8(members[random() % members.size()]));
  }
  for (const char* piece :
       {"\r",         "\n",       "\u200D",   "\U0001F3FD", "\uFE0F",       "\u20E3", "\U0001F1E9",
        "\U0001F469", "\u0301",   "\u1100",   "\u1161",     "\u11A8",       "\uAC00", "\uAC01",
        "\xFF",       "\xE2\x82", "\xC0\xAF", "\xF0\x9F",   "\xED\xA0\x80", "a",      "1"}) {
    // Eight copies of each raise the odds that these pieces, which take part in the joining rules
    // or are malformed, land next to each other.
    for (int i = 0; i < 8; ++i) pieces.emplace_back(piece);
  }
  for (int sample = 0; sample < 100000; ++sample) {
    std::string text;
    const int length = 1 + static_cast<int>(random() % 10);
    for (int i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
    const std::vector<std::size_t> ours = ourBoundaries(text);
    const std::vector<std::size_t> icu = icuBoundaries(text);
    // Stops at the first difference and prints bytes, since the text itself may not be valid
    // UTF-8.
    ASSERT_EQ(ours, icu) << hex(text);
  }
}

TEST(Grapheme, MalformedBytesAreReadAsOneReplacementEachMaximalSequence) {
  struct Case {
    std::string bytes;
    std::vector<std::size_t> lengths;  // the steps, in order
  };
  // A sequence cut short is one step as far as it was valid: E2 82 takes 2 bytes, then the space
  // 1. ED A0 80 would encode a surrogate, and since A0 may not follow ED, each of its bytes is a
  // step of its own.
  const Case cases[] = {
      {"\xE2\x82 ", {2, 1}},
      {"\xC0\xAF", {1, 1}},
      {"\xF0\x9F\x98", {3}},
      {"\xED\xA0\x80", {1, 1, 1}},
      {"\xF4\x90\x80\x80", {1, 1, 1, 1}},
      {"\xE0\x80\xAF", {1, 1, 1}},
      {"\x80\xBF", {1, 1}},
      {"\xF5", {1}},
      {"\xE2\x82\xAC", {3}},
  };
  for (const Case& c : cases) {
    std::vector<std::size_t> lengths;
    for (std::size_t at = 0; at < c.bytes.size();) {
      const text::Utf8Step step = text::readUtf8(c.bytes, at);
      // Works because no case contains a genuine U+FFFD, which would be valid and still equal the
      // replacement character.
      EXPECT_EQ(step.valid, step.c != 0xFFFD) << hex(c.bytes);
      lengths.push_back(step.length);
      at += step.length;
    }
    EXPECT_EQ(lengths, c.lengths) << hex(c.bytes);
  }
}

}  // namespace
}  // namespace dv::presentation
