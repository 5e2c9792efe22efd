/*
 * Starts GTK, then builds one Services object that makes each service through its factory and owns
 * it. platform() passes out the objects behind the owning pointers without giving them up, so the
 * Services object has to stay alive while they are in use. Some factories take values from
 * services built earlier, which makes the order of the members part of the logic.
 */
#include "platform/linux/linux_platform.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "build_info.h"
#include "platform/linux/linux_services.h"
#include "platform/linux/session_services.h"
#include "platform/posix/posix_platform.h"

namespace dv::platform::gtk {
namespace {

// The executable's own path, as the kernel knows it.
std::string ownExecutable() {
  char path[4096];
  // readlink writes no terminating zero, so the string is built from the returned length, at most
  // 4095 bytes.
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  // The fallback is the bare program name with no directory, and both the bundle and the login
  // item are then made from it.
  if (length <= 0) return kProgramName;
  return std::string(path, static_cast<std::size_t>(length));
}

// $XDG_CONFIG_HOME when it is an absolute path, else <home>/.config (the XDG base directory
// rules). Looked up once: the environment does not change under a running application.
std::string configDirectory(const std::string& home) {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // An empty value fails this test too, as its first character is the terminator; a relative one
  // such as "conf" is ignored in the same way.
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  return home + "/.config";
}

class Services final : public LinuxPlatform {
 public:
  // environment_ has to be built before loginItem_ and preferences_, whose paths start from its
  // home directory: with home /home/u and no XDG_CONFIG_HOME, the login item gets
  // /home/u/.config/autostart. iconDirectory() runs on the half-built object and may read only
  // bundle_ and what comes before it.
  Services()
      : environment_(posix::makeProcessEnvironment()),
        files_(posix::makeFileSystem()),
        processes_(posix::makeChildProcesses()),
        bundle_(makeBundle(ownExecutable(), build::kVersion)),
        application_(makeApplication()),
        statusBar_(makeStatusBar(iconDirectory())),
        alerts_(makeAlerts()),
        reportWindows_(makeReportWindows()),
        workspace_(makeWorkspace()),
        pasteboard_(makePasteboard()),
        scripts_(makeScriptRunner()),
        loginItem_(makeLoginItem(configDirectory(environment_->homeDirectory()) + "/autostart",
                                 ownExecutable())),
        preferences_(makePreferences(configDirectory(environment_->homeDirectory()) + "/" +
                                     kProgramName + "/preferences.ini")),
        dispatch_(makeDispatch()),
        colors_(makeColors()) {}

  platform::Platform platform() override {
    // The list is positional: it follows the order platform::Platform expects, not the order of
    // the members below, so a new service must be put at the same place in both lists.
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
            *colors_,
            *files_,
            *bundle_,
            *environment_,
            *processes_,
            *session_.packages,
            *session_.systemEvents,
            *session_.log};
  }

 private:
  std::optional<std::string> iconDirectory() const {
    auto resources = bundle_->resourcesDirectory();
    // Without a resources directory the status bar is made with nullopt, not with a path that does
    // not exist.
    if (!resources) return std::nullopt;
    return *resources + "/icons";
  }

  // Declaration order is construction order: the bundle comes before the status bar's icons.
  std::unique_ptr<ProcessEnvironment> environment_;
  std::unique_ptr<FileSystem> files_;
  std::unique_ptr<ChildProcesses> processes_;
  std::unique_ptr<Bundle> bundle_;
  std::unique_ptr<Application> application_;
  std::unique_ptr<StatusBar> statusBar_;
  std::unique_ptr<Alerts> alerts_;
  std::unique_ptr<ReportWindows> reportWindows_;
  std::unique_ptr<Workspace> workspace_;
  std::unique_ptr<Pasteboard> pasteboard_;
  std::unique_ptr<ScriptRunner> scripts_;
  std::unique_ptr<LoginItem> loginItem_;
  std::unique_ptr<Preferences> preferences_;
  std::unique_ptr<Dispatch> dispatch_;
  std::unique_ptr<Colors> colors_;
  // Declared last, so it is destroyed before the other services. Only `packages` is set here; the
  // other fields keep the defaults SessionServices gives them.
  SessionServices session_{.packages = makePackageKitInstaller(std::string(kAppId) + ".desktop")};
};

}  // namespace

std::unique_ptr<LinuxPlatform> makeLinuxPlatform() {
  // Both names are set before GTK starts, so that its initialisation already sees them.
  g_set_prgname(kAppId);  // the window class, matched against the desktop entry's name
  g_set_application_name(kAppName);
  // Unlike gtk_init, this returns false instead of ending the program when no display can be
  // opened; the caller then gets null and no service has been built.
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  return std::make_unique<Services>();
}

}  // namespace dv::platform::gtk
