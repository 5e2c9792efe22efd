#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "app/app_delegate.h"
#include "i18n/i18n.h"
#include "toolbridge/glimmet.h"
#include "toolbridge/terminal_script.h"

namespace dv::app {

namespace {
constexpr unsigned kToolMode = 0755;
constexpr int kInstall = platform::kFirstAlertButton;
}  // namespace

// Every failure stops quietly: launch goes on and the tool locator finds whatever it finds.
//
// The copy is made under a temporary name in the install directory, made executable there and
// only then renamed over the install path. A crash or a full disk therefore never leaves a
// half-copied or non-executable tool at the path the locator tries first, and a non-executable
// file already there is replaced in the same atomic step. A directory at the install path makes
// the rename fail, which ends the install like any other failure.
void AppDelegate::installBundledCLIIfNeeded() {
  platform::FileSystem& files = platform_.files;
  const std::string home = platform_.environment.homeDirectory();
  const std::string directory = home + "/.local/bin";
  const std::string target = directory + "/glimmet";
  // What an install killed half-way left behind goes first, whether or not one is needed now.
  const std::optional<std::string> resources = platform_.bundle.resourcesDirectory();
  if (resources) files.removeStaleTemporaries(directory, *resources + "/glimmet");

  for (const std::string& location :
       toolbridge::installLocations(home, settings_.toolDirectories)) {
    // Whatever its age, an installed tool is never replaced here.
    if (files.isExecutableFile(location)) return;
  }

  if (!resources) return;
  const std::string shipped = *resources + "/glimmet";
  if (!files.isExecutableFile(shipped)) return;

  if (!files.createDirectories(directory).ok()) return;

  if (shipped.starts_with("/usr/")) {
    const std::optional<std::string> link = files.symlinkToTemporary(shipped, directory);
    if (link && !files.rename(*link, target).ok()) (void)files.remove(*link);
    return;
  }
  const std::optional<std::string> temporary = files.copyToTemporary(shipped, directory);
  if (!temporary) return;
  if (!files.setPermissions(*temporary, kToolMode).ok() || !files.rename(*temporary, target).ok()) {
    (void)files.remove(*temporary);
  }
}

// Presence and execute permission are all that count; the interpreter is never started.
bool AppDelegate::hasWorkingPython(const platform::FileSystem& files,
                                   const std::vector<std::string>& locations) {
  return std::any_of(locations.begin(), locations.end(),
                     [&files](const std::string& path) { return files.isExecutableFile(path); });
}

void AppDelegate::offerPythonInstall() {
  platform::AlertSpec alert;
  alert.messageText = _("Finish setup: install Python");
  alert.informativeText = settings_.pythonOfferText;
  alert.buttons = settings_.pythonOfferButtons;
  if (platform_.alerts.runModal(alert) != kInstall) return;
  installPython();
}

// The first way that starts wins: the desktop's package service, then the package manager in a
// terminal, then the platform's own installer. None is waited for, and one that cannot start
// is passed over quietly.
void AppDelegate::installPython() {
  if (!settings_.pythonPackage.empty() &&
      platform_.packages.installPackages({settings_.pythonPackage}).ok()) {
    return;
  }
  if (!settings_.pythonInstallCommand.empty()) {
    std::unique_ptr<platform::Script> script = platform_.scripts.makeScript(
        toolbridge::terminalRunCommandScript(settings_.pythonInstallCommand));
    if (script && script->execute().ok()) return;
  }
  if (settings_.installerExecutable.empty()) return;
  (void)platform_.processes.launchDetached(settings_.installerExecutable,
                                           settings_.installerArguments);
}

}  // namespace dv::app
