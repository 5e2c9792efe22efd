/*
 * Pins down, byte for byte, what the text cleaners do to tool output. stripANSI takes out terminal
 * sequences and control characters, turns carriage returns into line ends and keeps other bytes,
 * valid UTF-8 or not, while decodeUtf8Lossy keeps valid text and marks each invalid sequence with
 * U+FFFD. Single checks come first, then tables whose rows run as separately named tests. The last
 * tests cover isValidUtf8 and dropCutCharacter, which removes a character cut off at the end, one
 * that decoding would otherwise mark.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "toolbridge/glimmet.h"
#include "toolbridge/utf8.h"

namespace dv::toolbridge {
namespace {

// Kept apart and joined with +, because a hex escape in a literal takes in every hex digit after
// it: "\x1B7" would not be an escape followed by 7.
const std::string esc = "\x1B";

TEST(StripAnsiTest, RemovesColourCodesAndKeepsEverythingElse) {
  EXPECT_EQ(stripANSI(esc + "[1;32mword" + esc + "[0m"), "word");
  EXPECT_EQ(stripANSI("plain text\n  trailing  \n"), "plain text\n  trailing  \n");
  EXPECT_EQ(stripANSI(""), "");
  EXPECT_EQ(stripANSI(esc + "[m"), "");                // no parameters at all
  EXPECT_EQ(stripANSI(esc + "[2J" + esc + "[H"), "");  // any letter ends it
  EXPECT_EQ(stripANSI(esc + "[38;5;208mx"), "x");
  EXPECT_EQ(stripANSI("a" + esc + "[1m" + esc + "[4mb"), "ab");
  EXPECT_EQ(stripANSI("[1;32m"), "[1;32m");  // no escape
  EXPECT_EQ(stripANSI("caf\xC3\xA9 " + esc + "[33m$1.23" + esc + "[0m \xE2\x80\xA6"),
            "caf\xC3\xA9 $1.23 \xE2\x80\xA6");
}

// What a terminal consumes is gone, also where a bare colour-code pattern would not match.
TEST(StripAnsiTest, SequencesBeyondColourCodesAreConsumedAsATerminalWould) {
  EXPECT_EQ(stripANSI(esc + "[?25l"), "");  // private parameters
  EXPECT_EQ(stripANSI(esc), "");            // a lone escape
  EXPECT_EQ(stripANSI("x" + esc), "x");
  EXPECT_EQ(stripANSI(esc + "[12"), "");  // cut off by the end: consumed all the same
  EXPECT_EQ(stripANSI(esc + "[1;2"), "");
  EXPECT_EQ(stripANSI(esc + "(B"), "");                  // character set selection
  EXPECT_EQ(stripANSI(esc + "[1 m"), "");                // a space is an intermediate byte
  EXPECT_EQ(stripANSI(esc + "[1\xC3\xA9"), "\xC3\xA9");  // a non-ASCII byte ends the sequence
  EXPECT_EQ(stripANSI(esc + esc + "[1m"), "");
  // An escape inside an unfinished sequence ends it and begins a new one: [0m goes with the second
  // escape, z stays.
  EXPECT_EQ(stripANSI(esc + "[" + esc + "[0mz"), "z");
  // The second '[' completes the sequence, so 1m is ordinary text.
  EXPECT_EQ(stripANSI(esc + "[[1m"), "1m");  // '[' is a final byte
  // Removal is one pass: what is left after a removal is not searched again as a whole.
  EXPECT_EQ(stripANSI(esc + "[" + esc + "[1mm"), "m");
}

struct Case {
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
  // Becomes the end of the test's name, so it must be unique in the table and use only letters,
  // digits or underscores.
  const char* name;
  // A std::string, not a char pointer, so that an input can hold a NUL byte.
  std::string input;
  std::string expected;
};

class StripAnsiTableTest : public ::testing::TestWithParam<Case> {};

TEST_P(StripAnsiTableTest, LeavesWhatATerminalWouldShow) {
  EXPECT_EQ(stripANSI(GetParam().input), GetParam().expected);
}

// OtherC0ControlsGo passes the length 12 because a NUL sits among its bytes, and "ab\x7F" is split
// from "c" since c is a hex digit. Carriage returns directly before a newline merge into it, so
// one\r\r\ntwo gives two lines, while a lone one becomes a newline: 10%\r20%\r30%\n gives three.
// In OscCutShortByAnotherEscape the second escape ends the title and still starts its own
// sequence, [1m, so only bold is left.
INSTANTIATE_TEST_SUITE_P(
    Sequences, StripAnsiTableTest,
    ::testing::Values(
        Case{"CursorHiddenAndShown", esc + "[?25lbusy" + esc + "[?25h", "busy"},
        Case{"PrivateModeWithManyParameters", esc + "[?1049;2004hscreen", "screen"},
        Case{"CursorKeysWithIntermediate", "a" + esc + "[2 qb", "ab"},
        Case{"OscTitleEndedByBell", esc + "]0;my title\x07text", "text"},
        Case{"OscEndedByStringTerminator", esc + "]2;title" + esc + "\\text", "text"},
        Case{"OscHyperlink",
             esc + "]8;;https://example.com" + esc + "\\link" + esc + "]8;;" + esc + "\\ after",
             "link after"},
        Case{"OscWithUtf8Inside", esc + "]0;caf\xC3\xA9\x07ok", "ok"},
        Case{"OscCutShortByAnotherEscape", esc + "]0;title" + esc + "[1mbold", "bold"},
        Case{"UnterminatedOscRunsToTheEnd", "before" + esc + "]0;never ends\nmore", "before"},
        Case{"DeviceControlString", esc + "Pq#0;2;0;0;0" + esc + "\\done", "done"},
        Case{"ApplicationProgramCommand", esc + "_payload" + esc + "\\x", "x"},
        Case{"SaveAndRestoreCursor", esc + "7moved" + esc + "8", "moved"},
        Case{"KeypadMode", esc + "=" + esc + ">keys", "keys"},
        Case{"EscapeBeforeANewlineLeavesTheNewline", "a" + esc + "\nb", "a\nb"},
        Case{"TabAndNewlineStay", "a\tb\nc\n", "a\tb\nc\n"},
        Case{"OtherC0ControlsGo",
             std::string("a\x01"
                         "b\x00"
                         "c\x08"
                         "d\x07"
                         "e\x0B\x0C"
                         "f",
                         12),
             "abcdef"},
        Case{"DeleteGoes",
             "ab\x7F"
             "c",
             "abc"},
        Case{"CrLfBecomesLf", "one\r\ntwo\r\n", "one\ntwo\n"},
        Case{"RepeatedCrBeforeLfIsOneLineEnd", "one\r\r\ntwo", "one\ntwo"},
        Case{"LoneCrEndsALine", "10%\r20%\r30%\n", "10%\n20%\n30%\n"},
        Case{"CrAtTheEnd", "done\r", "done\n"},
        Case{"ControlInsideCsiEndsIt", esc + "[1\x01m", "m"},
        Case{"C1ControlsInUtf8Stay",
             "\xC2\x9B"
             "1m",
             "\xC2\x9B"
             "1m"},
        Case{"InvalidUtf8Stays", "\xFF\xFE" + esc + "[0m\xC3", "\xFF\xFE\xC3"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

struct Utf8Case {
  friend void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::string input;
  std::string expected;
};

class LossyUtf8Test : public ::testing::TestWithParam<Utf8Case> {};

// A lead byte and the continuation bytes that may legally follow it count as one sequence: E2 82
// before a space gives one mark. A byte not allowed there starts afresh, so E0 80 AF gives three,
// since 80 cannot follow E0.
TEST_P(LossyUtf8Test, EachInvalidSequenceBecomesOneReplacementCharacter) {
  EXPECT_EQ(decodeUtf8Lossy(GetParam().input), GetParam().expected);
}

// U+FFFD in UTF-8 takes three bytes, so decoding can make a text longer: one bad byte becomes
// three.
const std::string fffd = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Bytes, LossyUtf8Test,
    ::testing::Values(
        Utf8Case{"ValidStaysAsItIs", "caf\xC3\xA9 \xE2\x80\xA6 \xF0\x9F\x98\x80\n",
                 "caf\xC3\xA9 \xE2\x80\xA6 \xF0\x9F\x98\x80\n"},
        Utf8Case{"Empty", "", ""},
        Utf8Case{"Latin1Bytes", "caf\xE9 cr\xE8me\n", "caf" + fffd + " cr" + fffd + "me\n"},
        Utf8Case{"TruncatedThreeByteSequenceIsOne", "\xE2\x82 x", fffd + " x"},
        Utf8Case{"TruncatedAtTheEnd", "ok\xF0\x9F\x98", "ok" + fffd},
        Utf8Case{"LoneContinuationBytes", "\x80\xBF", fffd + fffd},
        Utf8Case{"OverlongSlashIsTwo", "\xC0\xAF", fffd + fffd},
        Utf8Case{"OverlongThreeByte", "\xE0\x80\xAF", fffd + fffd + fffd},
        Utf8Case{"Surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
        Utf8Case{"AboveTheLastCodePoint", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        Utf8Case{"InvalidLeadBytes", "\xF5\xFF", fffd + fffd},
        Utf8Case{"NulStays", std::string("a\0b", 3), std::string("a\0b", 3)},
        Utf8Case{"NulsAroundABadByte", std::string("\0a\0\xFF\0\xC3\xA9", 7),
                 std::string("\0a\0", 3) + fffd + std::string("\0\xC3\xA9", 3)}),
    [](const ::testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

TEST(Utf8, NulIsACharacterLikeAnyOther) {
  // The length is given because a plain literal would stop at the NUL and leave an empty string to
  // test.
  EXPECT_TRUE(isValidUtf8(std::string("\0", 1)));
  EXPECT_TRUE(isValidUtf8(std::string("a\0\xC3\xA9\0", 5)));
  EXPECT_FALSE(isValidUtf8(std::string("a\0\xC3", 3)));
}

// Output cut at the size limit: only a start of a character at the very end goes.
TEST(Utf8, DropCutCharacterUndoesOnlyTheCut) {
  // Bytes go only if more input could have completed them: E2 82 may become E2 82 AC, but E0 80
  // can never become a character, so it stays.
  const std::pair<std::string, std::string> cases[] = {
      {"abc\xE2\x82", "abc"},
      {"abc\xE2", "abc"},
      {"abc\xF0\x9F\x98", "abc"},
      {"abc\xF0\x9F", "abc"},
      {"abc\xE2\x82\xAC", "abc\xE2\x82\xAC"},
      {"abc\xF0\x9F\x98\x80", "abc\xF0\x9F\x98\x80"},
      {"abc\xC0", "abc\xC0"},          // never the start of a character
      {"abc\xE0\x80", "abc\xE0\x80"},  // an overlong start: for the decoding to mark
      {"abc\xED\xA0", "abc\xED\xA0"},  // a surrogate's start
      {"abc\x80", "abc\x80"},
      {"\xC3", ""},
      {"", ""},
  };
  for (const auto& [cut, kept] : cases) {
    std::string text = cut;
    dropCutCharacter(text);
    EXPECT_EQ(text, kept) << testing::PrintToString(cut);
  }
}

}  // namespace
}  // namespace dv::toolbridge
