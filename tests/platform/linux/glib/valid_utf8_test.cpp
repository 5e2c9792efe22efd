/*
 * Feeds validUtf8 a table of byte strings and compares each result with the expected text.
 * Ill-formed bytes are expected to come back as U+FFFD and NULs to vanish, and each result goes
 * through a second time to show that cleaned text is left alone.
 */
#include "platform/linux/glib/valid_utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace dv::platform::glib {
namespace {

const std::string fffd = "\xEF\xBF\xBD";

struct Case {
  // GoogleTest finds this by argument-dependent lookup, so a failure shows the case's name instead
  // of a dump of the struct.
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::string input;
  std::string expected;
};

class ValidUtf8Test : public ::testing::TestWithParam<Case> {};

// Bad bytes read as the tool's output reads them, so a text says the same wherever it is shown.
TEST_P(ValidUtf8Test, ReadsBadBytesAsTheToolOutputDoesAndDropsNuls) {
  const std::string cleaned = validUtf8(GetParam().input);
  EXPECT_EQ(cleaned, GetParam().expected);
  EXPECT_EQ(validUtf8(cleaned), cleaned);
}

// A sequence cut short counts as one bad unit, so E2 82 gives one U+FFFD. C0 can't start a
// character, so C0 AF gives two, and A0 can't follow ED, so ED A0 80 gives three. Inputs with NULs
// pass their length, since a plain literal would end at the first one.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ValidUtf8Test,
    ::testing::Values(Case{"ValidStaysAsItIs", "caf\xC3\xA9 \xE2\x80\xA6 \xF0\x9F\x98\x80",
                           "caf\xC3\xA9 \xE2\x80\xA6 \xF0\x9F\x98\x80"},
                      Case{"NulsGo", std::string("a\0b\0", 4), "ab"},
                      Case{"NulBesideABadByte", std::string("a\0\xFF", 3), "a" + fffd},
                      Case{"TruncatedThreeByteSequenceIsOne", "\xE2\x82 x", fffd + " x"},
                      Case{"TruncatedAtTheEnd", "ok\xF0\x9F\x98", "ok" + fffd},
                      Case{"OverlongSlashIsTwo", "\xC0\xAF", fffd + fffd},
                      Case{"Surrogate", "\xED\xA0\x80", fffd + fffd + fffd}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dv::platform::glib
