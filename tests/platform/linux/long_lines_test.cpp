/*
 * Checks that breakLongLines keeps each line within a byte limit by adding newlines and changes
 * nothing else, first on a table of small cases and then on one line of a mebibyte.
 */
#include "platform/linux/windows/long_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace dv::platform::gtk {
namespace {

// The limit max counts bytes, not characters, and the newline isn't included: "abcd" passes at 4.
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

// Two 4-byte characters at a limit of 5 break after the first, since both would need 8. Ten
// letters without a space at a limit of 4 split into 4, 4 and 2.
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

// Relies on the default limit, which must keep lines within kMaxLineBytes.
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
  // Takes in the final line, which no newline closes.
  EXPECT_LE(std::max(longest, current), kMaxLineBytes);
}

}  // namespace
}  // namespace dv::platform::gtk
