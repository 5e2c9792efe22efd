#include <time.h>

#include <cstdio>

#include "platform/posix/posix_platform.h"

namespace dv::platform::posix {
namespace {

class SystemClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::system_clock::now(); }

  // localtime_r, unlike localtime, shares no buffer between threads; it reads TZ as the C
  // library does, so the time is the one the desktop's own clock shows.
  std::string localHoursMinutes(TimePoint time) const override {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    struct tm local {};
    if (::localtime_r(&seconds, &local) == nullptr) return "--:--";
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour % 24, local.tm_min % 60);
    return text;
  }
};

}  // namespace

std::unique_ptr<Clock> makeClock() {
  return std::make_unique<SystemClock>();
}

}  // namespace dv::platform::posix
