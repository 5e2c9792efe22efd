#include <gtest/gtest.h>
#include <locale.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/posix/posix_platform.h"
#include "support/temp_dir.h"

namespace dv::platform::posix {
namespace {

// Sets TZ for one test and puts the old value back.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~TimeZone() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

Clock::TimePoint utc(int hours, int minutes, int seconds = 0) {
  return Clock::TimePoint{std::chrono::hours(24 * 20000) + std::chrono::hours(hours) +
                          std::chrono::minutes(minutes) + std::chrono::seconds(seconds)};
}

TEST(SystemClock, FormatsLocalTimeAsTwentyFourHourHoursAndMinutes) {
  const std::unique_ptr<Clock> clock = makeClock();
  {
    TimeZone zone("UTC0");
    EXPECT_EQ(clock->localHoursMinutes(utc(14, 5, 59)), "14:05");
    EXPECT_EQ(clock->localHoursMinutes(utc(0, 0)), "00:00");
    EXPECT_EQ(clock->localHoursMinutes(utc(23, 59)), "23:59");
  }
  {
    // POSIX zones count west as positive: five and a half hours east of UTC.
    TimeZone zone("XYZ-5:30");
    EXPECT_EQ(clock->localHoursMinutes(utc(14, 5)), "19:35");
    EXPECT_EQ(clock->localHoursMinutes(utc(20, 45)), "02:15");
  }
}

// The locales' own T_FMT values: a 12-hour clock keeps its AM/PM, every other form becomes
// hours and minutes on 24 hours.
TEST(SystemClock, HoursAndMinutesFollowTheLocalesClock) {
  const struct {
    const char* timeFormat;
    const char* expected;
  } cases[] = {
      {"%H:%M:%S", "%H:%M"},         // C, de_DE, fr_FR
      {"%T", "%H:%M"},               // de_CH and others
      {"%r", "%-I:%M %p"},           // en_US
      {"%I:%M:%S %p", "%-I:%M %p"},  // en_AU, hi_IN
      {"%l:%M:%S %P %Z", "%-I:%M %p"},
      {"%p %I:%M:%S", "%-I:%M %p"},  // ko_KR puts AM/PM first; its order is not kept
      {"", "%H:%M"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hoursMinutesFormat(c.timeFormat), c.expected) << c.timeFormat;
  }
}

// A clock made in a 12-hour locale tells the time as that locale's clock does. The locale is
// compiled for the test (localedef, into a directory of its own named by LOCPATH).
TEST(SystemClock, AClockInATwelveHourLocaleShowsAmAndPm) {
  const dv::testing::TempDir locales;
  const std::string command =
      "localedef -i en_US -f UTF-8 '" + locales.path() + "/en_US.UTF-8' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef cannot make en_US.UTF-8";
  ::setenv("LOCPATH", locales.path().c_str(), 1);
  const bool set = ::setlocale(LC_TIME, "en_US.UTF-8") != nullptr;
  std::unique_ptr<Clock> clock = set ? makeClock() : nullptr;
  std::string afternoon, midnight;
  if (clock) {
    TimeZone zone("UTC0");
    afternoon = clock->localHoursMinutes(utc(14, 5));
    midnight = clock->localHoursMinutes(utc(0, 30));
  }
  ::setlocale(LC_TIME, "C");
  ::unsetenv("LOCPATH");
  ASSERT_TRUE(set);
  EXPECT_EQ(afternoon, "2:05 PM");
  EXPECT_EQ(midnight, "12:30 AM");
  // Made in the C locale again: 24 hours.
  TimeZone zone("UTC0");
  EXPECT_EQ(makeClock()->localHoursMinutes(utc(14, 5)), "14:05");
}

TEST(SystemClock, NowIsTheSystemTime) {
  const std::unique_ptr<Clock> clock = makeClock();
  const auto before = std::chrono::system_clock::now();
  const Clock::TimePoint now = clock->now();
  EXPECT_LE(before, now);
  EXPECT_LE(now, std::chrono::system_clock::now());
}

}  // namespace
}  // namespace dv::platform::posix
