/*
 * Checks decodeUpdateInfo against a table of JSON documents, each paired with the UpdateInfo it
 * must give or nullopt when it must be refused. The outer record and its nested app record share
 * the keys current, latest and update_available, so many rules are tried at both levels. A fault
 * inside app refuses the whole document, while a null or missing member just leaves its field
 * absent. Rows derive from kTypical through replaced or stand alone, and one parameterised test
 * body compares them all.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "documents.h"
#include "report_printers.h"
#include "reports/decode.h"

namespace dv::reports {
namespace {

using testing::replaced;

// The line breaks and indentation matter to the table below. "update_available": true, occurs
// twice, so a row that changes one of them also quotes the start of the next line: two spaces and
// "method" for the outer record, four spaces and "url" for app. The two latest values differ,
// which lets "latest": "0.10.0" and "latest": "1.5.0" each be found exactly once.
const std::string kTypical = R"({
  "current": "0.9.1",
  "latest": "0.10.0",
  "update_available": true,
  "method": "pipx",
  "app": {
    "current": "1.4.0",
    "latest": "1.5.0",
    "update_available": true,
    "url": "https://zavorido.app/download",
    "upgrade": "brew upgrade --cask duruduze-vav"
  }
}
)";

// Must mirror kTypical value for value, since unchanged and harmlessly extended documents are both
// compared with it.
UpdateInfo typical() {
  return UpdateInfo{
      .current = "0.9.1",
      .latest = "0.10.0",
      .update_available = true,
      .method = "pipx",
      .app =
          AppUpdate{
              .current = "1.4.0",
              .latest = "1.5.0",
              .update_available = true,
              .url = "https://zavorido.app/download",
              .upgrade = "brew upgrade --cask duruduze-vav",
          },
  };
}

// The edit gets a complete record, with app present. Rows rely on that when they write
// u.app->url.reset() or u.app->upgrade = "", because u.app-> on an empty optional is undefined
// behaviour.
template <typename Edit>
UpdateInfo typicalWith(Edit edit) {
  UpdateInfo u = typical();
  edit(u);
  return u;
}

struct UpdateCase {
  const char* name;
  std::string bytes;
  // Absence has two levels here: UpdateInfo{} has no app at all, while UpdateInfo{.app =
  // AppUpdate{}} has one with no fields set. nullopt stands for a refused document.
  std::optional<UpdateInfo> expected;
  // Names the case in test listings instead of dumping its bytes.
  friend void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }
};

// Fields are not checked against each other: update_available may be true with no latest beside
// it. Ignored members are not searched for known keys either, so the number in "meta": {"latest":
// 3} does no harm, nor does an app object nested inside app. For a repeated key only the last
// value counts: a string followed by {} gives an empty app, and the reverse order is refused.
const UpdateCase kUpdateCases[] = {
    {"TypicalDocument", kTypical, typical()},
    {"EmptyObject", "{}", UpdateInfo{}},
    {"NullLeavesEveryFieldAbsent",
     R"({"current":null,"latest":null,"update_available":null,"method":null,"app":null})",
     UpdateInfo{}},
    {"NullInsideAppLeavesFieldsAbsent",
     R"({"app":{"current":null,"latest":null,"update_available":null,"url":null,"upgrade":null}})",
     UpdateInfo{.app = AppUpdate{}}},
    {"AppNullIsAbsent", R"({"latest":"0.10.0","update_available":true,"app":null})",
     UpdateInfo{.latest = "0.10.0", .update_available = true}},
    {"AppEmptyObjectIsPresent", R"({"app":{}})", UpdateInfo{.app = AppUpdate{}}},
    {"UpdateAvailableWithoutLatest", R"({"update_available":true})",
     UpdateInfo{.update_available = true}},
    {"AppUpdateWithoutUrl", replaced(kTypical, R"("url": "https://zavorido.app/download",)", ""),
     typicalWith([](UpdateInfo& u) { u.app->url.reset(); })},
    {"AppUpgradeEmptyIsPresentEmptyText",
     replaced(kTypical, R"("upgrade": "brew upgrade --cask duruduze-vav")", R"("upgrade": "")"),
     typicalWith([](UpdateInfo& u) { u.app->upgrade = ""; })},
    {"UpdateAvailableFalse", R"({"update_available":false,"app":{"update_available":false}})",
     UpdateInfo{.update_available = false, .app = AppUpdate{.update_available = false}}},

    // Boolean fields take only JSON true and false, at either level.
    {"UpdateAvailableAsStringTrue",
     replaced(kTypical, R"("update_available": true,
  "method")",
              R"("update_available": "true",
  "method")"),
     std::nullopt},
    {"UpdateAvailableAsOne", R"({"update_available":1})", std::nullopt},
    {"AppUpdateAvailableAsStringTrue",
     replaced(kTypical, R"("update_available": true,
    "url")",
              R"("update_available": "true",
    "url")"),
     std::nullopt},
    {"AppUpdateAvailableAsNull", R"({"app":{"update_available":null,"latest":"1.5.0"}})",
     UpdateInfo{.app = AppUpdate{.latest = "1.5.0"}}},

    // Text fields take only JSON strings, at either level.
    {"LatestAsNumber", replaced(kTypical, R"("latest": "0.10.0")", R"("latest": 1.5)"),
     std::nullopt},
    {"AppLatestAsNumber", replaced(kTypical, R"("latest": "1.5.0")", R"("latest": 1.5)"),
     std::nullopt},
    {"CurrentAsNumber", R"({"current":0})", std::nullopt},
    {"MethodAsBoolean", R"({"method":false})", std::nullopt},
    {"AppUrlAsBoolean", R"({"app":{"url":true}})", std::nullopt},
    {"AppUpgradeAsArray", R"({"app":{"upgrade":["brew","upgrade"]}})", std::nullopt},
    {"AppCurrentAsObject", R"({"app":{"current":{}}})", std::nullopt},

    // The nested record takes only a JSON object.
    {"AppAsArray", R"({"app":[]})", std::nullopt},
    {"AppAsString", R"({"app":"1.5.0"})", std::nullopt},
    {"AppAsTrue", R"({"app":true})", std::nullopt},

    // Keys match exactly; any other member is ignored whatever it holds.
    {"CapitalisedKeysIgnored", R"({"Latest":"1.0","App":{"url":1},"app":{"URL":2}})",
     UpdateInfo{.app = AppUpdate{}}},
    {"OtherNamingStyleIgnored", R"({"updateAvailable":"yes","app":{"updateAvailable":1}})",
     UpdateInfo{.app = AppUpdate{}}},
    {"ExtraTopLevelMembersOfEveryType",
     replaced(kTypical, R"("method": "pipx",)",
              R"("method": "pipx", "channels": ["stable", 2], "meta": {"latest": 3},
                 "age_days": 12, "note": "x", "forced": true, "nothing": null,)"),
     typical()},
    {"ExtraAppMembersOfEveryType",
     replaced(kTypical, R"("upgrade": "brew upgrade --cask duruduze-vav")",
              R"("upgrade": "brew upgrade --cask duruduze-vav", "mirrors": [{}],
                 "app": {"latest": 1}, "size": 1e6, "sha": "ab", "beta": false, "x": null)"),
     typical()},

    // A key given twice keeps its last value.
    {"DuplicateAppLastWins", R"({"app":"1.5.0","app":{}})", UpdateInfo{.app = AppUpdate{}}},
    {"DuplicateAppLaterWrongTypeRejects", R"({"app":{},"app":"1.5.0"})", std::nullopt},
};

class UpdateInfoDecoding : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateInfoDecoding, GivesExactRecordOrNothing) {
  const UpdateCase& c = GetParam();
  // The raw document goes into the failure message, since the parameter itself prints as its name
  // alone.
  EXPECT_EQ(decodeUpdateInfo(c.bytes), c.expected) << c.bytes;
}

// Case names become test name suffixes, so two rows with the same name would stop GoogleTest from
// registering the suite.
INSTANTIATE_TEST_SUITE_P(Reports, UpdateInfoDecoding, ::testing::ValuesIn(kUpdateCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dv::reports
