#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/posix/posix_platform.h"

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

TEST(SystemClock, NowIsTheSystemTime) {
  const std::unique_ptr<Clock> clock = makeClock();
  const auto before = std::chrono::system_clock::now();
  const Clock::TimePoint now = clock->now();
  EXPECT_LE(before, now);
  EXPECT_LE(now, std::chrono::system_clock::now());
}

}  // namespace
}  // namespace dv::platform::posix
