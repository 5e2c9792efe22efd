/*
 * Runs decodeStatus over a table of JSON documents and compares what comes back with an expected
 * optional Status. Some rows take kTypical and alter one piece of it through replaced; others
 * spell out a small document of their own. The expected side is typical(), an edited copy from
 * typicalWith, a sparse record, or nullopt for a document that must be refused. One parameterised
 * test body serves the whole table, so covering a new decoding rule means adding a row rather than
 * writing a test.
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

const std::string kTypical = R"({
  "verdict": "ACTIVE",
  "health": "ok",
  "cc_version": "2.1.4",
  "ad_text": "Caf\u00e9 Zavorido \u2014 fresh beans · daily",
  "ad_url": "https://example.com/ad?id=7&ref=glimmet",
  "ad_fresh": true,
  "spinner_on": true,
  "statusline_on": false,
  "earnings": {
    "lifetime_usd": "45.60",
    "today_usd": "1.23",
    "lifetime_micros": 45600000,
    "today_micros": 1230000,
    "cap": 2.5,
    "blocked": false
  },
  "earnings_error": null,
  "token_source": "keychain"
}
)";

Status typical() {
  return Status{
      .verdict = "ACTIVE",
      .health = "ok",
      .cc_version = "2.1.4",
      .ad_text = "Caf\u00e9 Zavorido \u2014 fresh beans \u00b7 daily",
      .ad_url = "https://example.com/ad?id=7&ref=glimmet",
      .ad_fresh = true,
      .spinner_on = true,
      .statusline_on = false,
      .earnings =
          Earnings{
              .lifetime_usd = "45.60",
              .today_usd = "1.23",
              .lifetime_micros = 45600000.0,
              .today_micros = 1230000.0,
              .cap = 2.5,
              .blocked = false,
          },
      .earnings_error = std::nullopt,
      .token_source = "keychain",
  };
}

// Edit is any callable that takes a Status by reference. It changes a fresh copy, so one row
// cannot affect another. EarningsErrorEmptyIsPresentEmptyText sets earnings_error to "" this way,
// and that must compare unequal to the nullopt it replaces.
template <typename Edit>
Status typicalWith(Edit edit) {
  Status s = typical();
  edit(s);
  return s;
}

// Leaves the other fields of Status at their defaults, so a row built with it also checks that
// nothing else was filled in. withEarnings(Earnings{}) is a present but empty record and differs
// from Status{}, where earnings itself is absent.
Status withEarnings(Earnings e) {
  return Status{.earnings = e};
}

struct StatusCase {
  // Becomes the last part of the GoogleTest name, so it must be unique within the table and hold
  // only letters, digits and underscores.
  const char* name;
  std::string bytes;
  // nullopt means the whole document is refused, whereas Status{} means it is accepted and sets no
  // field.
  std::optional<Status> expected;
  // Names the case in test listings instead of dumping its bytes.
  friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }
};

// The array uses kTypical and typical() while it is being initialised, so both must stay defined
// above it. Removing a member takes its comma along, as in TypicalWithoutEarningsError, or the
// JSON itself would be malformed. Doubles are compared exactly: 18446744073709551615 rounds to
// 2^64 in the expected literal, and the decoder must arrive at the same value.
// EscapedNulKeptInText passes length 3 because the expected text would otherwise end at the NUL.
// DeepNestingInsideEarningsRejects puts 600 nested arrays under an unknown key, so being ignored
// does not exempt a member from the nesting limit.
const StatusCase kStatusCases[] = {
    {"TypicalDocument", kTypical, typical()},
    {"TypicalWithoutEarningsError", replaced(kTypical, R"("earnings_error": null,)", ""),
     typical()},
    {"EarningsErrorText",
     replaced(kTypical, R"("earnings_error": null)", R"("earnings_error": "HTTP 503")"),
     typicalWith([](Status& s) { s.earnings_error = "HTTP 503"; })},
    {"EarningsErrorEmptyIsPresentEmptyText",
     replaced(kTypical, R"("earnings_error": null)", R"("earnings_error": "")"),
     typicalWith([](Status& s) { s.earnings_error = ""; })},
    {"EmptyObject", "{}", Status{}},
    {"NullLeavesEveryFieldAbsent",
     R"({"verdict":null,"health":null,"cc_version":null,"ad_text":null,"ad_url":null,
         "ad_fresh":null,"spinner_on":null,"statusline_on":null,"earnings":null,
         "earnings_error":null,"token_source":null})",
     Status{}},
    {"EarningsNullIsAbsent", R"({"verdict":"idle","earnings":null})", Status{.verdict = "idle"}},
    {"EarningsEmptyObjectIsPresent", R"({"earnings":{}})", withEarnings(Earnings{})},
    {"NullInsideEarningsLeavesFieldsAbsent",
     R"({"earnings":{"lifetime_usd":null,"today_usd":null,"lifetime_micros":null,
         "today_micros":null,"cap":null,"blocked":null}})",
     withEarnings(Earnings{})},

    // Text fields take only JSON strings; the dollar amounts are display text, never numbers.
    {"TodayUsdAsNumber", replaced(kTypical, R"("today_usd": "1.23")", R"("today_usd": 1.25)"),
     std::nullopt},
    {"LifetimeUsdAsNumber",
     replaced(kTypical, R"("lifetime_usd": "45.60")", R"("lifetime_usd": 45.6)"), std::nullopt},
    {"VerdictAsNumber", R"({"verdict":1})", std::nullopt},
    {"HealthAsBoolean", R"({"health":true})", std::nullopt},
    {"CcVersionAsNumber", replaced(kTypical, R"("cc_version": "2.1.4")", R"("cc_version": 2.1)"),
     std::nullopt},
    {"AdTextAsArray", R"({"ad_text":["buy"]})", std::nullopt},
    {"AdUrlAsObject", R"({"ad_url":{"href":"https://example.com"}})", std::nullopt},
    {"EarningsErrorAsBoolean", R"({"earnings_error":false})", std::nullopt},
    {"TokenSourceAsNumber", R"({"token_source":0})", std::nullopt},

    // Number fields take any JSON number, converted to double, and nothing else.
    {"IntegerBecomesEqualDouble", R"({"earnings":{"today_micros":1250000}})",
     withEarnings(Earnings{.today_micros = 1250000.0})},
    {"NegativeInteger", R"({"earnings":{"lifetime_micros":-42}})",
     withEarnings(Earnings{.lifetime_micros = -42.0})},
    {"UnsignedBeyondInt64", R"({"earnings":{"lifetime_micros":18446744073709551615}})",
     withEarnings(Earnings{.lifetime_micros = 18446744073709551615.0})},
    {"FractionAndExponent", R"({"earnings":{"cap":1.5e3,"today_micros":-2.5E-1}})",
     withEarnings(Earnings{.today_micros = -0.25, .cap = 1500.0})},
    {"CapAsDigitString", replaced(kTypical, R"("cap": 2.5)", R"("cap": "100")"), std::nullopt},
    {"CapAsBoolean", R"({"earnings":{"cap":true}})", std::nullopt},
    {"MicrosAsArray", R"({"earnings":{"today_micros":[1]}})", std::nullopt},

    // Boolean fields take only JSON true and false.
    {"AdFreshFalse", R"({"ad_fresh":false})", Status{.ad_fresh = false}},
    {"AdFreshAsOne", replaced(kTypical, R"("ad_fresh": true)", R"("ad_fresh": 1)"), std::nullopt},
    {"AdFreshAsZero", R"({"ad_fresh":0})", std::nullopt},
    {"AdFreshAsStringFalse", replaced(kTypical, R"("ad_fresh": true)", R"("ad_fresh": "false")"),
     std::nullopt},
    {"SpinnerOnAsStringTrue", R"({"spinner_on":"true"})", std::nullopt},
    {"StatuslineOnAsObject", R"({"statusline_on":{}})", std::nullopt},
    {"BlockedAsString", replaced(kTypical, R"("blocked": false)", R"("blocked": "no")"),
     std::nullopt},

    // The nested record takes only a JSON object, and its failure is the whole document's.
    {"EarningsAsArray", R"({"earnings":[]})", std::nullopt},
    {"EarningsAsString", R"({"earnings":"45.60"})", std::nullopt},
    {"EarningsAsTrue", R"({"earnings":true})", std::nullopt},
    {"EarningsAsNumber", R"({"earnings":0})", std::nullopt},

    // Keys match exactly; any other member is ignored whatever it holds.
    {"CapitalisedKeyIgnored", R"({"Verdict":"active"})", Status{}},
    {"CapitalisedKeyOfWrongTypeIgnored", R"({"verdict":"active","Verdict":5})",
     Status{.verdict = "active"}},
    {"OtherNamingStyleIgnored", R"({"ccVersion":"2.1","adFresh":1,"earnings":{"todayUsd":1}})",
     withEarnings(Earnings{})},
    {"KeyWithTrailingSpaceIgnored", R"({"verdict ":"active"})", Status{}},
    {"EscapedKeyMatches", R"({"verd\u0069ct":"active"})", Status{.verdict = "active"}},
    {"ExtraTopLevelMembersOfEveryType",
     replaced(kTypical, R"("token_source": "keychain")",
              R"("token_source": "keychain", "list": [1, "a", null], "obj": {"cap": "x"},
                 "num": 3, "str": "s", "flag": true, "nothing": null)"),
     typical()},
    {"ExtraEarningsMembersOfEveryType",
     replaced(kTypical, R"("blocked": false)",
              R"("blocked": false, "history": [[1, 2]], "by_day": {"mon": "1.00"},
                 "currency": "USD", "rate": 0.5, "live": false, "note": null)"),
     typical()},
    {"EarningsInsideUnknownMemberIgnored", R"({"extra":{"earnings":{"today_usd":1}}})", Status{}},

    // Text is kept exactly, escapes undone.
    {"EscapedNulKeptInText", R"({"ad_text":"a\u0000b"})",
     Status{.ad_text = std::string("a\0b", 3)}},
    {"EscapesUndone", R"({"ad_text":"say \"hi\"\\\/\n"})", Status{.ad_text = "say \"hi\"\\/\n"}},

    // A key given twice keeps its last value; the earlier one is never looked at.
    {"DuplicateKeyLastWins", R"({"verdict":"idle","verdict":"active"})",
     Status{.verdict = "active"}},
    {"DuplicateKeyEarlierWrongTypeForgotten", R"({"verdict":1,"verdict":"active"})",
     Status{.verdict = "active"}},
    {"DuplicateKeyLaterWrongTypeRejects", R"({"verdict":"active","verdict":1})", std::nullopt},
    {"DuplicateKeyLaterNullLeavesAbsent", R"({"verdict":"active","verdict":null})", Status{}},
    {"DuplicateEarningsReplacedWhole",
     R"({"earnings":{"today_usd":"1.00","cap":2},"earnings":{"lifetime_usd":"3.00"}})",
     Status{.earnings = Earnings{.lifetime_usd = "3.00"}}},
    {"DuplicateEarningsEarlierFaultForgotten",
     R"({"earnings":{"today_usd":1},"earnings":{"today_usd":"1.00"}})",
     Status{.earnings = Earnings{.today_usd = "1.00"}}},
    {"DuplicateEarningsLaterFaultRejects",
     R"({"earnings":{"today_usd":"1.00"},"earnings":{"today_usd":1}})", std::nullopt},
    {"DuplicateKeyInsideEarningsLastWins", R"({"earnings":{"cap":"x","cap":1}})",
     Status{.earnings = Earnings{.cap = 1.0}}},
    {"EarningsAsArrayRejects", R"({"earnings":[{"today_usd":"1.00"}]})", std::nullopt},
    {"TextAsObjectRejects", R"({"verdict":{"active":true}})", std::nullopt},
    {"FieldsAfterSkippedMembersStillRead",
     R"({"x":[{"verdict":1},[[]]],"verdict":"active","y":{"earnings":2},"health":"ok"})",
     (Status{.verdict = "active", .health = "ok"})},
    {"DeepNestingInsideEarningsRejects",
     "{\"earnings\":{\"x\":" + std::string(600, '[') + std::string(600, ']') + "}}", std::nullopt},
};

class StatusDecoding : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusDecoding, GivesExactRecordOrNothing) {
  const StatusCase& c = GetParam();
  // A row expecting nullopt fails if any record comes back, and a row expecting a record fails on
  // a refusal. The document is streamed in because PrintTo shows just the name of the case.
  EXPECT_EQ(decodeStatus(c.bytes), c.expected) << c.bytes;
}

// The lambda replaces GoogleTest's numeric suffixes with the case names, giving for example
// Reports/StatusDecoding.GivesExactRecordOrNothing/EmptyObject, so a filter keeps selecting the
// same case when rows are added or moved.
INSTANTIATE_TEST_SUITE_P(Reports, StatusDecoding, ::testing::ValuesIn(kStatusCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dv::reports
