#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "app/app_settings.h"
#include "entry/linux_settings.h"
#include "fakes/fake_platform.h"
#include "mac_settings.h"

namespace dv::testing {

inline constexpr const char* kHome = "/home/tester";
inline constexpr const char* kInstalledTool = "/home/tester/.local/bin/glimmet";
inline constexpr const char* kSiteURL = "https://zavorido.app";
inline constexpr const char* kSiteName = "zavorido.app";

inline const platform::Color kLabel{platform::SystemColor::label};
inline const platform::Color kSecondary{platform::SystemColor::secondaryLabel};

// A status report as the tool prints it.
inline std::string statusJson(const std::string& today, const std::string& total,
                              const std::string& extraMembers = "") {
  return R"({"verdict":"active","health":"ok","earnings":{"today_usd":")" + today +
         R"(","lifetime_usd":")" + total + "\"}" + (extraMembers.empty() ? "" : ",") +
         extraMembers + "}";
}

// The controller on the in-memory platform of a typical machine: the tool installed in the home
// directory and a python3 present, so launch installs nothing and offers nothing unless a test
// sets the machine up otherwise. The tool's answers are chosen by its first argument.
class ControllerTest : public ::testing::Test {
 public:  // table-driven tests act on the fixture from outside
  ControllerTest() {
    fake.environment.home = kHome;
    fake.files.addFile(kInstalledTool, "#!/bin/sh\n", 0755);
    fake.files.addFile("/usr/local/bin/python3", "", 0755);
    fake.bundle.version = "1.2.3";
    fake.processes.respondWith([this](const platform::CaptureRequest& request) {
      const std::string first = request.arguments.empty() ? "" : request.arguments.front();
      const auto it = toolOutputs.find(first);
      if (it == toolOutputs.end()) {
        return fakes::FakeChildProcesses::launchFailure("No such file or directory");
      }
      return fakes::FakeChildProcesses::printed(it->second);
    });
  }

  // What the tool prints for each first argument: "--json" (status), "update" (update check),
  // or a report's argument. Anything else fails to launch.
  std::map<std::string, std::string> toolOutputs;

  void toolPrintsStatus(const std::string& text) { toolOutputs["--json"] = text; }
  void toolPrintsUpdate(const std::string& text) { toolOutputs["update"] = text; }

  std::shared_ptr<app::AppDelegate> make(std::optional<app::AppSettings> settings = {}) {
    platform::Platform services = fake.platform();
    delegate = std::make_shared<app::AppDelegate>(
        services, settings ? std::move(*settings) : macSettings(kSiteURL, kSiteName));
    return delegate;
  }

  // Constructs (when needed) and launches; nothing queued has run yet.
  void launch() {
    if (!delegate) make();
    delegate->applicationDidFinishLaunching();
  }

  // Launches and lets the first refresh, the first update check and the probe finish.
  void launchAndSettle() {
    launch();
    fake.runUntilIdle();
  }

  // One refresh from start to finish, as the "Refresh now" entry starts it.
  void refreshNow() {
    delegate->refreshNow();
    fake.runUntilIdle();
  }

  // Runs the controller's repeating timer with this interval and everything it queued.
  void tick(double seconds) {
    fake.dispatch.fireTimer(platform::Seconds{seconds});
    fake.runUntilIdle();
  }

  fakes::FakePlatform fake;
  std::shared_ptr<app::AppDelegate> delegate;
};

}  // namespace dv::testing

namespace dv::platform {
// Readable failure messages.
inline void PrintTo(const Color& c, std::ostream* os) {
  static const char* names[] = {"label", "secondaryLabel", "green", "yellow", "red"};
  *os << names[static_cast<int>(c.system)];
}
inline void PrintTo(Health h, std::ostream* os) {
  static const char* names[] = {"unknown", "healthy", "degraded", "failing"};
  *os << names[static_cast<int>(h)];
}
}  // namespace dv::platform

namespace dv::fakes {
inline void PrintTo(const TitleDraw& t, std::ostream* os) {
  *os << "\"" << t.title << "\" in ";
  platform::PrintTo(t.color, os);
}
}  // namespace dv::fakes
