#include <langinfo.h>
#include <time.h>

#include <cstdio>

#include "platform/posix/posix_platform.h"

namespace dv::platform::posix {
namespace {

class SystemClock final : public Clock {
 public:
  // The locale is the one the program entry set before any service was made; read once.
  SystemClock() : format_(hoursMinutesFormat(::nl_langinfo(T_FMT))) {}

  TimePoint now() const override { return std::chrono::system_clock::now(); }

  // localtime_r, unlike localtime, shares no buffer between threads; it reads TZ as the C
  // library does, so the time is the one the desktop's own clock shows.
  std::string localHoursMinutes(TimePoint time) const override {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    struct tm local {};
    if (::localtime_r(&seconds, &local) == nullptr) return "--:--";
    char text[64];
    if (::strftime(text, sizeof text, format_.c_str(), &local) == 0) {
      std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour % 24, local.tm_min % 60);
    }
    return text;
  }

 private:
  const std::string format_;
};

}  // namespace

std::string hoursMinutesFormat(std::string_view timeFormat) {
  for (const std::string_view twelveHour : {"%p", "%P", "%r", "%I", "%l"}) {
    if (timeFormat.find(twelveHour) != std::string_view::npos) return "%-I:%M %p";
  }
  return "%H:%M";
}

std::unique_ptr<Clock> makeClock() {
  return std::make_unique<SystemClock>();
}

}  // namespace dv::platform::posix
