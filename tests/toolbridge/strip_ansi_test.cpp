#include <gtest/gtest.h>

#include "toolbridge/glimmet.h"

namespace dv::toolbridge {
namespace {

TEST(StripAnsiTest, RemovesExactlyEscapeBracketDigitsAndSemicolonsThenALetter) {
  const std::string esc = "\x1B";
  EXPECT_EQ(stripANSI(esc + "[1;32mword" + esc + "[0m"), "word");
  EXPECT_EQ(stripANSI("plain text\n  trailing  \n"), "plain text\n  trailing  \n");
  EXPECT_EQ(stripANSI(""), "");
  EXPECT_EQ(stripANSI(esc + "[m"), "");                // no parameters at all
  EXPECT_EQ(stripANSI(esc + "[2J" + esc + "[H"), "");  // any letter ends it
  EXPECT_EQ(stripANSI(esc + "[38;5;208mx"), "x");
  EXPECT_EQ(stripANSI("a" + esc + "[1m" + esc + "[4mb"), "ab");
  // Not matches: they stay exactly as they were.
  EXPECT_EQ(stripANSI(esc + "[?25l"), esc + "[?25l");  // '?' is no digit, ';' or letter
  EXPECT_EQ(stripANSI(esc), esc);                      // a lone escape
  EXPECT_EQ(stripANSI("x" + esc), "x" + esc);
  EXPECT_EQ(stripANSI(esc + "[12"), esc + "[12");  // no final letter
  EXPECT_EQ(stripANSI(esc + "[1;2"), esc + "[1;2");
  EXPECT_EQ(stripANSI(esc + "(B"), esc + "(B");                  // not a bracket
  EXPECT_EQ(stripANSI(esc + "[1 m"), esc + "[1 m");              // a space breaks it
  EXPECT_EQ(stripANSI(esc + "[1\xC3\xA9"), esc + "[1\xC3\xA9");  // a non-ASCII letter is none
  EXPECT_EQ(stripANSI("[1;32m"), "[1;32m");                      // no escape
  // A failed attempt does not hide a code that starts inside it.
  EXPECT_EQ(stripANSI(esc + esc + "[1m"), esc);
  EXPECT_EQ(stripANSI(esc + "[" + esc + "[0mz"), esc + "[z");
  EXPECT_EQ(stripANSI(esc + "[[1m"), esc + "[[1m");
  // Removal is one pass: what is left after a removal is not searched again as a whole.
  EXPECT_EQ(stripANSI(esc + "[" + esc + "[1mm"), esc + "[m");
  EXPECT_EQ(stripANSI("caf\xC3\xA9 " + esc + "[33m$1.23" + esc + "[0m \xE2\x80\xA6"),
            "caf\xC3\xA9 $1.23 \xE2\x80\xA6");
}

}  // namespace
}  // namespace dv::toolbridge
