#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/detail_window.h"
#include "app/run_gate.h"
#include "platform/platform.h"
#include "presentation/color_role.h"
#include "presentation/display_mode.h"
#include "reports/status.h"
#include "reports/update_info.h"
#include "toolbridge/tool_environment.h"

namespace dv::app {

// The application controller: owns the status item, the timers, the last accepted reports and
// the report window, and carries out every menu action.
//
// Always create it with std::make_shared: background work and timers refer to it through weak
// pointers and drop their results once it is gone. Every member function runs on the main
// thread; state is only ever touched there.
class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
 public:
  // The services outlive the controller. Builds the hidden report window; nothing else happens
  // before launch.
  AppDelegate(platform::Platform& platform, AppSettings settings);
  ~AppDelegate();
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  void applicationDidFinishLaunching();
  // Menu delegate: rebuild before each display; refresh when it has opened.
  void menuNeedsUpdate();
  void menuWillOpen();

  // Menu actions.
  void showEarnings();
  void showHistory();
  void showDaily();
  void showWeekly();
  void showMonthly();
  void showYearly();
  void showStatus();
  void openAd();
  void openSite();
  void openWatch();
  void selectMode(const std::optional<std::string>& representedObject);
  void refreshNow();
  void runCliUpdate();
  void downloadAppUpdate();
  void toggleLogin();
  void quitApp();

  // Runs the menu action named `action` (as the menu rows carry it); unknown names do nothing.
  void perform(const std::string& action, const std::optional<std::string>& representedObject);

  // Read access for tests.
  const std::optional<reports::Status>& lastStatus() const { return lastStatus_; }
  const std::optional<reports::UpdateInfo>& lastUpdate() const { return lastUpdate_; }

 private:
  // Launch and refresh. refresh() and checkForUpdates() ask their gate; start…() runs.
  void refresh();
  void startRefresh();
  // `noDescriptor`: why the run could not start when a descriptor of ours was what it lacked
  // (empty otherwise).
  // `output`: the bytes `status` was decoded from, when they are worth keeping (see
  // lastStatusOutput_); `sameAsHeld`: the run printed exactly what lastStatusOutput_ holds, so
  // nothing was decoded and the report held is the one it stands for.
  void applyRefresh(std::optional<reports::Status> status,
                    std::shared_ptr<const std::string> output, bool sameAsHeld, bool toolMissing,
                    const std::vector<std::string>& searched, const std::string& noDescriptor);
  // After the machine wakes: the status at once, and the update check if it came due asleep.
  void resumed();
  // Updates.
  void checkForUpdates();
  void startUpdateCheck();
  void applyUpdate(reports::UpdateInfo update);
  // Title.
  void setTitle(const std::string& title, const platform::Color& color);
  void updateTitle();
  presentation::DisplayMode currentMode() const;
  bool loginItemEnabled() const;
  // Menu.
  void rebuildMenu();
  // Reports.
  void openDetail(const std::string& title, std::vector<std::string> arguments);
  void startReport(const std::string& title, std::vector<std::string> arguments);
  void finishReport(const std::string& title, std::vector<std::string> arguments, std::string text);
  // Links and terminal commands.
  void openLink(const std::string& link);
  void runInTerminal(const std::string& subcommand);
  // First run.
  void installBundledCLIIfNeeded();
  static bool hasWorkingPython(const platform::FileSystem& files,
                               const std::vector<std::string>& locations);
  void offerPythonInstall();
  void installPython();

  // What background work may touch: thread-safe services only, never the controller.
  struct Background {
    toolbridge::ToolEnvironment tools;
    platform::Dispatch& dispatch;
  };
  Background background() const;
  toolbridge::ToolEnvironment toolEnvironment() const;
  static platform::Color color(presentation::ColorRole role);
  // The health a colour of the header's rule stands for (dim: no report; fg does not occur).
  static platform::Health health(presentation::ColorRole role);

  // Injected once; declared first because the fields below are built from them.
  platform::Platform platform_;
  const AppSettings settings_;

  std::unique_ptr<platform::StatusItem> statusItem_;
  std::shared_ptr<platform::Cancellable> timer_;
  std::shared_ptr<platform::Cancellable> updateTimer_;
  std::optional<reports::Status> lastStatus_;
  std::optional<reports::UpdateInfo> lastUpdate_;
  // Counted up whenever lastStatus_ or lastUpdate_ comes to hold something else than before (a
  // report equal to the one held leaves them as they are).
  std::uint64_t statusRevision_ = 0;
  std::uint64_t updateRevision_ = 0;
  // The output lastStatus_ was decoded from, when it was small (null otherwise): a run that
  // prints the same bytes again (most refreshes) is not decoded again. Only applyRefresh sets
  // either, and one status run at a time, so the two always go together.
  std::shared_ptr<const std::string> lastStatusOutput_;
  // When lastStatus_ was accepted: the tooltip tells it, so stale figures do not look current.
  std::optional<platform::Clock::TimePoint> lastStatusTime_;
  // When the report whose figures the bar showed last was accepted: how old they are.
  std::optional<platform::Clock::TimePoint> figuresTime_;
  // When the last update check started, on the clock that counts suspended time too.
  std::optional<std::chrono::duration<double>> lastUpdateCheck_;
  // No tool found, or the one found cannot start; the header says so instead of waiting.
  bool toolMissing_ = false;
  // The last status run could not start for want of a descriptor (logged once per spell).
  bool outOfDescriptors_ = false;
  DetailWindowController detail_;
  // The settings the menu of the opening under way was built with: read once as it opens and
  // drawn with by the refresh it starts, so that an opening reads each settings file once.
  // Dropped once a refresh has been applied, and by a choice that changes either setting.
  struct OpeningSettings {
    presentation::DisplayMode mode;
    bool loginItemEnabled = false;
  };
  std::optional<OpeningSettings> opening_;
  // The last menu built and what it was built from. The menu is a function of these alone (the
  // site's name is a setting, fixed for the run), so a rebuild from the same ones hands the
  // same rows over again without making them anew.
  struct BuiltMenu {
    std::uint64_t statusRevision = 0;
    std::uint64_t updateRevision = 0;
    presentation::DisplayMode mode;
    bool loginItemEnabled = false;
    bool toolMissing = false;
    std::vector<platform::MenuItem> items;
  };
  std::optional<BuiltMenu> builtMenu_;

  // One run per command in flight (see RunGate); reports are keyed by their tool arguments.
  RunGate statusRuns_;
  RunGate updateRuns_;
  std::map<std::vector<std::string>, RunGate> reportRuns_;
  std::vector<std::string> latestReport_;  // the report the window was last asked to show
};

}  // namespace dv::app
