/*
 * Checks appVersion against a fake bundle's info dictionary: a string under
 * CFBundleShortVersionString comes back untouched, even when empty or padded with spaces, while a
 * missing key or a value of another type gives "0", and CFBundleVersion does not stand in for it.
 */
#include <gtest/gtest.h>

#include "test_support.h"
#include "toolbridge/glimmet.h"

namespace dv::toolbridge {
namespace {

TEST(AppVersionTest, IsTheShortVersionStringOrZero) {
  using platform::InfoDictionary;
  struct Case {
    // nullopt is a bundle without a dictionary, as distinct from an empty one.
    std::optional<InfoDictionary> info;
    std::string expected;
  };
  const Case cases[] = {
      {std::nullopt, "0"},
      {InfoDictionary{}, "0"},
      {InfoDictionary{{"CFBundleVersion", std::string("42")}}, "0"},
      {InfoDictionary{{"CFBundleShortVersionString", 1.5}}, "0"},
      {InfoDictionary{{"CFBundleShortVersionString", true}}, "0"},
      {InfoDictionary{{"CFBundleShortVersionString", std::string("2.3.1")}}, "2.3.1"},
      {InfoDictionary{{"CFBundleShortVersionString", std::string("")}}, ""},
      {InfoDictionary{{"CFBundleShortVersionString", std::string(" 1.0 beta ")},
                      {"CFBundleVersion", std::string("7")}},
       " 1.0 beta "},
  };
  for (const auto& c : cases) {
    testing::FakeBundle bundle;
    bundle.info = c.info;
    EXPECT_EQ(appVersion(bundle), c.expected);
  }
}

}  // namespace
}  // namespace dv::toolbridge
