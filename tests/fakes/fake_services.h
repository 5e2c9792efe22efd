#pragma once

// The small services: each is a few lines of recording, kept together.

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fakes/journal.h"
#include "platform/application.h"
#include "platform/bundle.h"
#include "platform/clock.h"
#include "platform/color.h"
#include "platform/log.h"
#include "platform/package_installer.h"
#include "platform/pasteboard.h"
#include "platform/preferences.h"
#include "platform/process_environment.h"
#include "platform/system_events.h"
#include "platform/workspace.h"

namespace dv::fakes {

class FakeApplication : public platform::Application {
 public:
  explicit FakeApplication(Journal& journal) : journal_(journal) {}
  void run(std::function<void()> askedToStop) override;
  void terminate() override;

  int runs = 0;
  std::function<void()> askedToStop;  // what the last run was given
  int terminations = 0;

 private:
  Journal& journal_;
};

// Links handed to the default handler, in order.
class FakeWorkspace : public platform::Workspace {
 public:
  explicit FakeWorkspace(Journal& journal) : journal_(journal) {}
  platform::Result openURL(const std::string& url) override;

  std::vector<std::string> opened;
  bool accepts = true;  // what openURL answers

 private:
  Journal& journal_;
};

class FakePasteboard : public platform::Pasteboard {
 public:
  explicit FakePasteboard(Journal& journal) : journal_(journal) {}
  void clearContents() override;
  void setString(const std::string& text) override;

  // The plain text on the pasteboard; absent when cleared or never set.
  std::optional<std::string> text;
  int clears = 0;

 private:
  Journal& journal_;
};

// An in-memory preferences store; only string values exist here.
class FakePreferences : public platform::Preferences {
 public:
  explicit FakePreferences(Journal& journal) : journal_(journal) {}
  std::optional<std::string> stringForKey(const std::string& key) const override;
  void setString(const std::string& key, const std::string& value) override;

  std::map<std::string, std::string> values;
  int writes = 0;
  // Every stringForKey call: each stands for one read of the store.
  mutable int reads = 0;

 private:
  Journal& journal_;
};

class FakeBundle : public platform::Bundle {
 public:
  std::optional<std::string> resourcesDirectory() const override { return resources; }
  std::string appVersion() const override { return version; }

  std::optional<std::string> resources;
  std::string version = "0";
};

class FakeProcessEnvironment : public platform::ProcessEnvironment {
 public:
  std::string homeDirectory() const override { return home; }
  std::vector<std::string> variables() const override { return environment; }

  std::string home = "/home/tester";
  std::vector<std::string> environment{"LANG=C.UTF-8", "PATH=/somewhere/else"};
};

// A clock that stands still until the test moves it. Its local time zone is UTC, so
// localHoursMinutes(at(14, 5)) is "14:05" on any machine.
class ManualClock : public platform::Clock {
 public:
  TimePoint now() const override { return current; }
  std::string localHoursMinutes(TimePoint time) const override;

  // Today's date does not matter: a time on the first day of the epoch.
  static TimePoint at(int hours, int minutes);

  TimePoint current = at(12, 0);
};

// Records every request; `available` says whether a package service runs.
class FakePackageInstaller : public platform::PackageInstaller {
 public:
  explicit FakePackageInstaller(Journal& journal) : journal_(journal) {}
  platform::Result installPackages(const std::vector<std::string>& packages) override;

  bool available = false;
  std::vector<std::vector<std::string>> requests;

 private:
  Journal& journal_;
};

// Suspend and resume on the test's word, with a clock the test advances.
class FakeSystemEvents : public platform::SystemEvents {
 public:
  void onResume(std::function<void()> callback) override { resumed_ = std::move(callback); }
  std::chrono::duration<double> sinceBoot() const override { return clock; }

  // Runs the resume callback, if one was given.
  void resume() {
    if (resumed_) resumed_();
  }

  std::chrono::duration<double> clock{1000.0};

 private:
  std::function<void()> resumed_;
};

// The lines written, in order.
class FakeLog : public platform::Log {
 public:
  void line(const std::string& text) const override;
  std::vector<std::string> lines() const;

 private:
  mutable std::mutex mutex_;
  mutable std::vector<std::string> lines_;
};

}  // namespace dv::fakes
