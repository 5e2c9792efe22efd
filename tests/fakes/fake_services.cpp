/*
 * Small in-memory services that record what they are asked and answer from fields the test can
 * set. Preference reads only raise a counter, and log lines go to their own list, so neither
 * appears in the journal.
 */
#include "fakes/fake_services.h"

#include <cstdio>
#include <utility>

namespace dv::fakes {

// Returns at once and runs no loop; the callback is kept for the test to call.
void FakeApplication::run(std::function<void()> stop) {
  journal_.record("application.run");
  ++runs;
  askedToStop = std::move(stop);
}

void FakeApplication::terminate() {
  journal_.record("application.terminate");
  ++terminations;
}

platform::Result FakeWorkspace::openURL(const std::string& url) {
  journal_.record("workspace.openURL " + url);
  opened.push_back(url);
  return platform::Result::of(accepts);
}

void FakePasteboard::clearContents() {
  journal_.record("pasteboard.clearContents");
  text.reset();
  ++clears;
}

void FakePasteboard::setString(const std::string& value) {
  journal_.record("pasteboard.setString " + value);
  text = value;
}

std::optional<std::string> FakePreferences::stringForKey(const std::string& key) const {
  ++reads;
  const auto it = values.find(key);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

void FakePreferences::setString(const std::string& key, const std::string& value) {
  journal_.record("preferences.setString " + key + "=" + value);
  values[key] = value;
  ++writes;
}

platform::Result FakePackageInstaller::installPackages(const std::vector<std::string>& packages) {
  std::string names;
  // Each name brings its own leading space, so "a" and "b" add " a b" and an empty list adds
  // nothing.
  for (const std::string& name : packages) names += " " + name;
  journal_.record("packages.installPackages" + names);
  requests.push_back(packages);
  return platform::Result::of(available);
}

void FakeLog::line(const std::string& text) const {
  // lines() takes the same lock and returns a copy, so a caller can read it while other threads go
  // on logging.
  const std::lock_guard lock(mutex_);
  lines_.push_back(text);
}

std::vector<std::string> FakeLog::lines() const {
  const std::lock_guard lock(mutex_);
  return lines_;
}

}  // namespace dv::fakes

namespace dv::fakes {

std::string ManualClock::localHoursMinutes(TimePoint time) const {
  const auto minutes =
      std::chrono::duration_cast<std::chrono::minutes>(time.time_since_epoch()).count();
  // A remainder keeps the sign of the dividend, so times before the epoch need the added day: -1
  // becomes 1439, shown as 23:59. Times past midnight wrap: at(25, 0) is 1500 minutes, which
  // leaves 60, shown as 01:00.
  const long long ofDay = ((minutes % 1440) + 1440) % 1440;
  char text[8];
  std::snprintf(text, sizeof text, "%02lld:%02lld", ofDay / 60, ofDay % 60);
  return text;
}

ManualClock::TimePoint ManualClock::at(int hours, int minutes) {
  return TimePoint{std::chrono::hours(hours) + std::chrono::minutes(minutes)};
}

}  // namespace dv::fakes
