#pragma once

#include <chrono>
#include <string>

namespace dv::platform {

// Wall-clock time for what the user is told, never for measuring intervals. Thread-safe.
class Clock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
  // `time` in the user's local time zone as hours and minutes: 24-hour "HH:MM" ("14:05",
  // "09:30"), or the 12-hour form ("2:05 PM") where the user's locale keeps the time so.
  virtual std::string localHoursMinutes(TimePoint time) const = 0;
};

}  // namespace dv::platform
