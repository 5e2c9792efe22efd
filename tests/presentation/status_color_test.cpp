/*
 * Checks how statusColor ranks an optional status: dim when there is none, err when the health
 * contains an error word, warn when something else falls short, and ok otherwise. Apart from the
 * absent and empty ones, the statuses start from healthy() and change only the fields under test,
 * so the colour can be traced to that change. The last test repeats the upper-case checks with
 * ICU's default locale set to Turkish, through a fixture that puts the old locale back.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <optional>
#include <string>

#include "presentation/menu_builder.h"
#include "printers.h"

namespace dv::presentation {
namespace {

using reports::Earnings;
using reports::Status;

// A healthy status: every rule for the healthy colour holds.
Status healthy() {
  // The flags, earnings and earnings error keep their defaults, so the first table row also shows
  // that ok does not depend on their being filled in.
  Status s;
  s.verdict = "active";
  s.health = "ok";
  return s;
}

struct ColorCase {
  const char* name;
  Status status;
  ColorRole expected;
};

// Applies the change to a fresh healthy status and returns it by value, so a table row can be a
// single expression and no row affects another.
template <typename F>
Status healthyWith(F change) {
  Status s = healthy();
  change(s);
  return s;
}

TEST(StatusColor, NoStatusIsDim) {
  // Having no status differs from having an empty one, which the table below expects to be warn.
  EXPECT_EQ(statusColor(std::nullopt), ColorRole::dim);
}

TEST(StatusColor, Table) {
  // The rows separate two kinds of matching. Healthy values must match whole after lower-casing,
  // so "okay" and " ok" give warn, while error words match anywhere in the health, so "downloaded"
  // gives err because it contains "down".
  const ColorCase cases[] = {
      {"healthy", healthy(), ColorRole::ok},
      {"every field absent", Status{}, ColorRole::warn},
      {"verdict absent, health ok", healthyWith([](Status& s) { s.verdict.reset(); }),
       ColorRole::warn},
      {"health absent", healthyWith([](Status& s) { s.health.reset(); }), ColorRole::warn},
      {"OK and ACTIVE", healthyWith([](Status& s) {
         s.health = "OK";
         s.verdict = "ACTIVE";
       }),
       ColorRole::ok},
      {"Ok and Active, flags true", healthyWith([](Status& s) {
         s.health = "Ok";
         s.verdict = "Active";
         s.spinner_on = true;
         s.statusline_on = true;
         // The optional must hold a value before the next line reaches into it with the arrow;
         // doing that on an empty one is undefined behaviour.
         s.earnings = Earnings{};
         s.earnings->blocked = false;
       }),
       ColorRole::ok},
      {"earnings present without blocked", healthyWith([](Status& s) { s.earnings = Earnings{}; }),
       ColorRole::ok},
      {"spinner off", healthyWith([](Status& s) { s.spinner_on = false; }), ColorRole::warn},
      {"status line off", healthyWith([](Status& s) { s.statusline_on = false; }), ColorRole::warn},
      {"earnings blocked", healthyWith([](Status& s) {
         s.earnings = Earnings{};
         s.earnings->blocked = true;
       }),
       ColorRole::warn},
      {"empty earnings error", healthyWith([](Status& s) { s.earnings_error = ""; }),
       ColorRole::ok},
      {"earnings error", healthyWith([](Status& s) { s.earnings_error = "timeout"; }),
       ColorRole::warn},
      {"earnings error of one space", healthyWith([](Status& s) { s.earnings_error = " "; }),
       ColorRole::warn},
      {"verdict inactive", healthyWith([](Status& s) { s.verdict = "inactive"; }), ColorRole::warn},
      {"verdict with trailing space", healthyWith([](Status& s) { s.verdict = "active "; }),
       ColorRole::warn},
      {"health not ok", healthyWith([](Status& s) { s.health = "not ok"; }), ColorRole::warn},
      {"health okay", healthyWith([](Status& s) { s.health = "okay"; }), ColorRole::warn},
      {"health with leading space", healthyWith([](Status& s) { s.health = " ok"; }),
       ColorRole::warn},
      {"downloaded", healthyWith([](Status& s) { s.health = "downloaded"; }), ColorRole::err},
      {"badge", healthyWith([](Status& s) { s.health = "badge"; }), ColorRole::err},
      {"failsafe", healthyWith([](Status& s) { s.health = "failsafe"; }), ColorRole::err},
      {"ERROR", healthyWith([](Status& s) { s.health = "ERROR"; }), ColorRole::err},
      {"Unauthorized", healthyWith([](Status& s) { s.health = "401 Unauthorized"; }),
       ColorRole::err},
      {"token expired", healthyWith([](Status& s) { s.health = "token Expired"; }), ColorRole::err},
      // The error words come before every degraded rule, including an absent verdict.
      {"error word and absent verdict", healthyWith([](Status& s) {
         s.verdict.reset();
         s.health = "fail";
       }),
       ColorRole::err},
      {"error word and earnings error", healthyWith([](Status& s) {
         s.health = "bad";
         s.earnings_error = "x";
       }),
       ColorRole::err},
      // The error words are looked for in the health only.
      {"error word in the verdict", healthyWith([](Status& s) { s.verdict = "down"; }),
       ColorRole::warn},
      {"error word in the earnings error",
       healthyWith([](Status& s) { s.earnings_error = "error"; }), ColorRole::warn},
      // Full Unicode lower-casing: KELVIN SIGN lower-cases to an ASCII k.
      {"OK spelt with the Kelvin sign", healthyWith([](Status& s) { s.health = "O\u212A"; }),
       ColorRole::ok},
      {"accented E is not an E", healthyWith([](Status& s) { s.health = "\u00C9RROR"; }),
       ColorRole::warn},
      // Full lower-casing makes a dotted capital I an "i" with a combining dot: no error word.
      {"dotted capital I is not an I", healthyWith([](Status& s) { s.health = "FA\u0130LED"; }),
       ColorRole::warn},
      {"lower-cased letters beyond ASCII", healthyWith([](Status& s) { s.health = "\u00C9RR OK"; }),
       ColorRole::warn},
      {"Greek capitals lower-case", healthyWith([](Status& s) { s.health = "DOWN \u03A3"; }),
       ColorRole::err},
  };
  for (const ColorCase& c : cases) {
    // EXPECT_EQ lets the loop go on after a failure, so the trace is what tells which row failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(statusColor(c.status), c.expected);
  }
}

// Lower-casing must not follow the default locale: in Turkish, "I" lower-cases to a dotless
// "ı", which would turn "ACTIVE" into "actıve" and "FAILED" into "faıled".
class StatusColorUnderTurkishLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    // ICU calls do nothing when handed a code that already holds a failure, so it has to start as
    // U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
    // A fatal failure here makes gtest skip the test body, while TearDown still runs.
    ASSERT_TRUE(U_SUCCESS(status));
  }
  // The default locale is shared by the whole process, so leaving it Turkish would leak into tests
  // that run later.
  void TearDown() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(saved_, status);
  }

 private:
  // Initialised when the fixture is constructed, which comes before SetUp, so it captures the
  // locale in force before the switch.
  icu::Locale saved_ = icu::Locale::getDefault();
};

TEST_F(StatusColorUnderTurkishLocale, LowerCasingIsLocaleIndependent) {
  // Sanity: the default locale really is Turkish and really changes the lower-casing.
  icu::UnicodeString probe("I");
  // Without an argument, toLower uses the default locale, which is the very dependence statusColor
  // must not have.
  probe.toLower();
  // Fatal on purpose: if the switch had no effect, the checks below could pass without proving
  // anything.
  ASSERT_EQ(probe, icu::UnicodeString(static_cast<UChar32>(0x0131)));

  // Only the verdict has a capital I. Lower-cased by Turkish rules it would no longer equal
  // "active", and the colour would drop to warn.
  Status upper = healthy();
  upper.verdict = "ACTIVE";
  upper.health = "OK";
  EXPECT_EQ(statusColor(upper), ColorRole::ok);

  // Here a Turkish lower-casing would hide the error word, giving warn for a failed state.
  Status failed = healthy();
  failed.health = "FAILED";
  EXPECT_EQ(statusColor(failed), ColorRole::err);

  Status unauthorized = healthy();
  unauthorized.health = "UNAUTHORIZED";
  EXPECT_EQ(statusColor(unauthorized), ColorRole::err);
}

}  // namespace
}  // namespace dv::presentation
