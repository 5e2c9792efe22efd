#include "platform/linux/gio/linux_platform.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "build_info.h"
#include "i18n/i18n.h"
#include "platform/linux/gio/linux_services.h"
#include "platform/linux/gio/session_services.h"
#include "platform/linux/gio/window_helper.h"
#include "platform/linux/gio/window_proxies.h"
#include "platform/linux/glib/gobject_ptr.h"
#include "platform/linux/kernel/child_processes.h"
#include "platform/posix/posix_platform.h"

namespace dv::platform::gio {
namespace {

// The executable's own path, as the kernel knows it.
std::string ownExecutable() {
  char path[4096];
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return glib::kProgramName;
  return std::string(path, static_cast<std::size_t>(length));
}

// $XDG_CONFIG_HOME when it is an absolute path, else <home>/.config (the XDG base directory
// rules). Looked up once: the environment does not change under a running application.
std::string configDirectory(const std::string& home) {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  return home + "/.config";
}

class Services final : public LinuxPlatform {
 public:
  explicit Services(glib::GObjectPtr<GDBusConnection> bus)
      : bus_(std::move(bus)),
        environment_(posix::makeProcessEnvironment()),
        files_(posix::makeFileSystem()),
        processes_(kernel::makeChildProcesses(makeMainLoopEvents())),
        bundle_(makeBundle(ownExecutable(), build::kVersion)),
        application_(makeApplication(bus_.get(), [this] { beforeExit(); })),
        statusBar_(makeStatusBar(iconDirectory())),
        // Looked up at every start: a helper installed after launch is found at the next need.
        windowHelper_(std::make_shared<WindowHelper>(
            [executable = ownExecutable()] { return findWindowHelper(executable); })),
        alerts_(makeAlertsProxy(windowHelper_)),
        reportWindows_(makeReportWindowsProxy(windowHelper_)),
        workspace_(makeWorkspace()),
        pasteboard_(makePasteboardProxy(windowHelper_)),
        scripts_(makeScriptRunner()),
        loginItem_(makeLoginItem(configDirectory(environment_->homeDirectory()) + "/autostart",
                                 ownExecutable())),
        preferences_(makePreferences(configDirectory(environment_->homeDirectory()) + "/" +
                                     glib::kProgramName + "/preferences.ini")),
        dispatch_(makeDispatch()) {}

  platform::Platform platform() override {
    return {*application_,
            *statusBar_,
            *alerts_,
            *reportWindows_,
            *workspace_,
            *pasteboard_,
            *scripts_,
            *loginItem_,
            *preferences_,
            *dispatch_,
            *files_,
            *bundle_,
            *environment_,
            *processes_,
            *clock_,
            *session_.packages,
            *session_.systemEvents,
            *log_};
  }

 private:
  // The last step of every way out (Quit, a terminating signal, the lost session bus), taken
  // after the controller has ended the tool runs: what else of ours must not outlive the
  // process ends here. The window helper would leave when its connection closes with this
  // process, but not while it is stopped or stuck: it is ended whatever its state.
  void beforeExit() { windowHelper_->endHelper(); }

  std::optional<std::string> iconDirectory() const {
    auto resources = bundle_->resourcesDirectory();
    if (!resources) return std::nullopt;
    return *resources + "/icons";
  }

  // Declaration order is construction order: the bus comes first, the bundle before the status
  // bar's icons.
  glib::GObjectPtr<GDBusConnection> bus_;
  std::unique_ptr<ProcessEnvironment> environment_;
  std::unique_ptr<FileSystem> files_;
  std::unique_ptr<ChildProcesses> processes_;
  std::unique_ptr<Bundle> bundle_;
  std::unique_ptr<Application> application_;
  std::unique_ptr<StatusBar> statusBar_;
  std::shared_ptr<WindowHelper> windowHelper_;  // started by the first alert, window or copy
  std::unique_ptr<Alerts> alerts_;
  std::unique_ptr<ReportWindows> reportWindows_;
  std::unique_ptr<Workspace> workspace_;
  std::unique_ptr<Pasteboard> pasteboard_;
  std::unique_ptr<ScriptRunner> scripts_;
  std::unique_ptr<LoginItem> loginItem_;
  std::unique_ptr<Preferences> preferences_;
  std::unique_ptr<Dispatch> dispatch_;
  std::unique_ptr<Clock> clock_ = posix::makeClock();
  std::unique_ptr<Log> log_ = posix::makeStandardErrorLog(glib::kProgramName);
  SessionServices session_{.packages =
                               makePackageKitInstaller(std::string(glib::kAppId) + ".desktop")};
};

}  // namespace

std::unique_ptr<LinuxPlatform> makeLinuxPlatform() {
  g_set_prgname(glib::kAppId);  // the window class, matched against the desktop entry's name
  g_set_application_name(glib::kAppName);
  // The shared connection: the status item and the exported menu use this same one.
  auto bus = glib::GObjectPtr<GDBusConnection>::adopt(
      g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus) return nullptr;
  // GDBus would end the process with a silent SIGTERM when the bus goes; the application
  // watches for that itself and leaves the way Quit does.
  g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
  return std::make_unique<Services>(std::move(bus));
}

void useUserLanguage() {
  i18n::useEnvironmentLocale();
  const std::optional<std::string> catalogues = findLocaleDirectory(ownExecutable());
  i18n::bindCatalogues(catalogues ? catalogues->c_str() : nullptr);
}

}  // namespace dv::platform::gio
