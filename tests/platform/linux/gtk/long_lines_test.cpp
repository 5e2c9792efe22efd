/*
 * Checks the two steps that make a long text fit for display: breakLongLines adds newlines until
 * no line is over a limit, and cutLongText shortens the whole and closes it with a note. Both
 * limits count bytes, yet neither function may split a UTF-8 character.
 */
#include "platform/linux/gtk/long_lines.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace dv::platform::gtk {
namespace {

struct Case {
  const char* name;
  std::string text;
  std::size_t max;
  std::string expected;
};

class BreakLongLinesTest : public ::testing::TestWithParam<Case> {};

TEST_P(BreakLongLinesTest, BreaksOnlyLinesOverTheLimit) {
  EXPECT_EQ(breakLongLines(GetParam().text, GetParam().max), GetParam().expected);
}

// With a limit of 6, "ab cdefg hi" first offers "ab cde", whose last space ends "ab ", so the
// break goes there and the space stays on its line; "cdefg " then fills the limit exactly. With a
// limit of 4, "a" and one é take 3 bytes and a second é would make 5, so the break comes at 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, BreakLongLinesTest,
    ::testing::Values(Case{"Empty", "", 4, ""},
                      Case{"ShortLinesUntouched", "ab\ncd\n\n", 4, "ab\ncd\n\n"},
                      Case{"ExactlyAtTheLimit", "abcd\nefgh", 4, "abcd\nefgh"},
                      Case{"HardBreakWithoutSpaces", "abcdefghij", 4, "abcd\nefgh\nij"},
                      Case{"BreakAfterTheLastSpace", "ab cdefg hi", 6, "ab \ncdefg \nhi"},
                      Case{"OtherLinesKept", "x\nabcdefgh\ny\n", 4, "x\nabcd\nefgh\ny\n"},
                      Case{"NoSplitInsideACharacter", "a\xC3\xA9\xC3\xA9", 4,
                           "a\xC3\xA9\n\xC3\xA9"},
                      Case{"FourByteCharacters", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 5,
                           "\xF0\x9F\x98\x80\n\xF0\x9F\x98\x80"}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// The input has no newline of its own, so dropping those in the result must give it back.
TEST(BreakLongLines, KeepsEveryCharacterOfAHugeLine) {
  const std::string line(1 << 20, 'x');
  const std::string broken = breakLongLines(line);
  std::string joined;
  std::size_t longest = 0, current = 0;
  for (char c : broken) {
    if (c == '\n') {
      longest = std::max(longest, current);
      current = 0;
    } else {
      joined += c;
      ++current;
    }
  }
  EXPECT_EQ(joined, line);
  // The last line has no newline after it, so its length is still in current.
  EXPECT_LE(std::max(longest, current), kMaxLineBytes);
}

// The limit is inclusive: 64 bytes at a limit of 64 pass unchanged.
TEST(CutLongText, ShortTextStaysWhole) {
  EXPECT_EQ(cutLongText("a\nb\n", 64), "a\nb\n");
  EXPECT_EQ(cutLongText(std::string(64, 'x'), 64), std::string(64, 'x'));
}

TEST(CutLongText, LongTextEndsAtALineWithANoteAndFits) {
  std::string text;
  // Comes to 428,890 bytes, well over the 65,536 allowed below.
  for (int i = 0; i < 40000; ++i) text += "line " + std::to_string(i) + "\n";
  const std::size_t limit = 64 * 1024;
  std::string cut = cutLongText(text, limit);
  // The closing note counts towards the limit too.
  ASSERT_LE(cut.size(), limit);
  // The note starts with its own newline, so the bytes before this position are the part kept from
  // the text.
  const std::size_t at = cut.rfind("\n\u2014 the window shows the first 64 KiB of this ");
  ASSERT_NE(at, std::string::npos) << cut.substr(cut.size() - 100);
  EXPECT_EQ(text.compare(0, at, cut, 0, at), 0);  // the beginning, unchanged
  EXPECT_EQ(text[at], '\n');                      // cut where a line ended
  EXPECT_TRUE(cut.ends_with(" KiB report\n")) << cut.substr(at);
  EXPECT_EQ(cutLongText(cut, limit), cut);  // a second cut changes nothing
}

TEST(CutLongText, OneHugeLineIsCutAtACharacterBoundary) {
  // Each pair is 5 bytes, and 1 MiB isn't a multiple of 5, so a cut made by byte count alone could
  // land inside a character.
  std::string text;
  while (text.size() < 3u << 20) text += "\u00e9\u20ac";  // 2- and 3-byte characters
  std::string cut = cutLongText(text);
  ASSERT_LE(cut.size(), kMaxShownBytes);
  EXPECT_TRUE(cut.ends_with("\n\u2014 the window shows the first 1 MiB of this 3 MiB report\n"));
  const std::size_t at = cut.rfind("\n\u2014");
  EXPECT_EQ(text.compare(0, at, cut, 0, at), 0);
  EXPECT_TRUE(g_utf8_validate(cut.data(), static_cast<gssize>(cut.size()), nullptr));
}

}  // namespace
}  // namespace dv::platform::gtk
