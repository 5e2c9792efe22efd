#pragma once

// The Linux services of the resident process, one factory each. linux_platform.cpp wires them
// together for the application; the backend's tests build them one by one. The status bar needs
// the session bus. Alerts, report windows and the clipboard live in the window helper
// (window_proxies.h).

#include <gio/gio.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "build_info.h"
#include "platform/alerts.h"
#include "platform/application.h"
#include "platform/bundle.h"
#include "platform/dispatch.h"
#include "platform/linux/glib/app_identity.h"
#include "platform/login_item.h"
#include "platform/pasteboard.h"
#include "platform/posix/event_loop.h"
#include "platform/preferences.h"
#include "platform/report_window.h"
#include "platform/script_runner.h"
#include "platform/status_item.h"
#include "platform/workspace.h"

namespace dv::platform::gio {

// `iconDirectory` holds the panel and menu icons (absent: the host shows no icon).
std::unique_ptr<StatusBar> makeStatusBar(std::optional<std::string> iconDirectory);
// The GLib main loop on the default context. `bus`, the session bus, is watched: losing it asks
// the application to stop, with one line on stderr and exit status 1. terminate() sends what is
// queued on it, after `beforeExit`, which is the last step of every way out.
std::unique_ptr<Application> makeApplication(GDBusConnection* bus,
                                             std::function<void()> beforeExit);
std::unique_ptr<Workspace> makeWorkspace();
// The default main context, as the child-process service drives its main-loop runs on it.
std::shared_ptr<posix::EventLoop> makeMainLoopEvents();
// Finds the terminal emulator at every execute, from $TERMINAL and PATH as they are then.
std::unique_ptr<ScriptRunner> makeScriptRunner();
// The entry `<autostartDirectory>/<kAppId>.desktop`, starting `executable`. An entry left under
// the program's old name (`duruduze-vav.desktop`) is moved to the new name here, enabled or not.
std::unique_ptr<LoginItem> makeLoginItem(std::string autostartDirectory, std::string executable);
// The key file at `path`, group [Preferences]. What a read found is answered again, without
// reading, while the file is the same one in the same state (device, inode, size, modification
// and change times) and was last changed more than `settled` seconds before it was read: a
// write in the same tick of the file system's clock could otherwise go unseen.
inline constexpr int kPreferencesSettledSeconds = 3;
std::unique_ptr<Preferences> makePreferences(std::string path,
                                             int settled = kPreferencesSettledSeconds);
// Main queue and timers on the default GLib main context; background work on at most
// `maxBackgroundThreads` threads at once (items beyond wait for a free one). The default is
// above what the controller ever has in flight there: the python3 probe, and the decoding of a
// large status or update document or the cleaning of a report, one per tool command at a time.
inline constexpr std::size_t kBackgroundThreads = 16;
std::unique_ptr<Dispatch> makeDispatch(std::size_t maxBackgroundThreads = kBackgroundThreads);
// Resources next to `executable` (see bundle.cpp); `version` is the application's version.
std::unique_ptr<Bundle> makeBundle(const std::string& executable, std::string version);
// The translations' catalogues of `executable`'s package: the resources' ../locale
// (<prefix>/share/locale, build/share/locale in the build tree). None when it is not there.
std::optional<std::string> findLocaleDirectory(const std::string& executable);

// The window helper's program name, and where it is for `executable`: beside it (a build
// tree), else in <prefix>/libexec/duruduze-vav/ of the prefix it is installed under. None when
// neither holds an executable file.
using build::kWindowHelperName;
std::optional<std::string> findWindowHelper(const std::string& executable);

}  // namespace dv::platform::gio
