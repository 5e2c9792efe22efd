#include <gtest/gtest.h>

#include "i18n/i18n.h"

namespace dv::i18n {
namespace {

// A translation may put the places in any order and use one twice; whatever else it holds is
// left as it is, a place without a value included, so a wrong translation shows as wrong
// instead of reading past the values.
TEST(Fill, PutsEachValueAtItsPlacesAndLeavesTheRest) {
  const struct {
    const char* pattern;
    std::initializer_list<std::string_view> values;
    const char* expected;
  } cases[] = {
      {"Open {0}", {"zavorido.app"}, "Open zavorido.app"},
      {"{0} öffnen", {"zavorido.app"}, "zavorido.app öffnen"},
      {"{1} before {0}", {"a", "b"}, "b before a"},
      {"{0}{0}", {"x"}, "xx"},
      {"${0} today", {"1.23"}, "$1.23 today"},
      {"{2} is not there", {"a", "b"}, "{2} is not there"},
      {"{0", {"a"}, "{0"},
      {"{x} {} {10}", {"a", "b"}, "{x} {} {10}"},
      {"{", {}, "{"},
      {"", {"a"}, ""},
      {"{0}", {"{1}"}, "{1}"},  // a value is put in as it is, never read for places
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fill(c.pattern, c.values), c.expected) << c.pattern;
  }
}

// Before the program entry sets the locale, and in a locale without a catalogue, the English
// key is the text itself, the same pointer.
TEST(Translate, WithoutACatalogueTheTextIsItsKey) {
  const char* text = "Refresh now";
  EXPECT_EQ(translate(text), text);
  EXPECT_STREQ(translatePlural("{0} byte", "{0} bytes", 1), "{0} byte");
  EXPECT_STREQ(translatePlural("{0} byte", "{0} bytes", 0), "{0} bytes");
  EXPECT_STREQ(translatePlural("{0} byte", "{0} bytes", 2), "{0} bytes");
}

}  // namespace
}  // namespace dv::i18n
