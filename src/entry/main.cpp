// The program entry: the Linux desktop platform, the controller, the event loop.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app_delegate.h"
#include "app/app_settings.h"
#include "app/command_line.h"
#include "build_info.h"
#include "entry/linux_settings.h"
#include "i18n/i18n.h"
#include "platform/linux/gio/linux_platform.h"
#include "platform/linux/gio/single_instance.h"
#include "platform/linux/kernel/file_system_extensions.h"
#include "platform/linux/kernel/subreaper.h"
#include "platform/posix/diagnostics.h"
#include "platform/posix/file_system_extensions.h"
#include "platform/posix/regular_file.h"
#include "toolbridge/tool_output.h"

namespace {

// An answer is given only once it is written: a full disk or a closed pipe fails the command,
// told in one line, as the standard tools do.
int answered(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) != EOF && std::fflush(stdout) == 0) return 0;
  const int error = errno;
  dv::platform::posix::writeDiagnosticLine(
      dv::build::kProgramName,
      // TRANSLATORS: {0} is the system's reason, such as "No space left on device".
      dv::i18n::fill(_("write error: {0}"), {std::strerror(error)}));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  dv::platform::gio::useUserLanguage();
  // --- the command line: answered before anything is connected ------------------------------
  const dv::app::CommandLine options =
      dv::app::parseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  switch (options.action) {
    case dv::app::CommandLine::Action::help:
      return answered(dv::app::helpText());
    case dv::app::CommandLine::Action::version:
      return answered(dv::app::versionText(dv::build::kVersion));
    case dv::app::CommandLine::Action::usageError:
      std::fprintf(stderr, "%s: %s\n%s", dv::build::kProgramName, options.error.c_str(),
                   dv::app::helpText().c_str());
      return dv::app::kUsageErrorStatus;
    case dv::app::CommandLine::Action::run:
      break;
  }
  // The distribution's name decides the package manager's words; without it they are apt's.
  const dv::platform::posix::FileContents osRelease =
      dv::platform::posix::readRegularFile("/etc/os-release");
  if (!osRelease.message.empty()) {
    dv::platform::posix::writeDiagnosticLine(dv::build::kProgramName, osRelease.message);
  }
  dv::app::AppSettings settings = dv::entry::linuxSettings(
      dv::build::kSiteUrl, dv::build::kSiteName, dv::entry::packageManagerFor(osRelease.bytes));
  settings.verbose = options.verbose;
  // --- end of the command line block ------------------------------------------------------------

  // Before any thread starts: a huge tool output leaves no memory behind in this all-day process.
  dv::toolbridge::mapLargeAllocations();
  // What the tool's runs abandon becomes our child, so that it can be found and ended; every part
  // of this process that starts children therefore reaps its own (docs/architecture.md, "The
  // subreaper"). Files are written without a name until they are complete.
  dv::platform::kernel::becomeSubreaper();
  dv::platform::posix::useFileSystemExtensions(dv::platform::kernel::linuxFileSystemExtensions());

  // The platform first: it takes the session bus and says what happens when the bus goes, before
  // anything else uses the shared connection. It shows nothing yet.
  auto desktop = dv::platform::gio::makeLinuxPlatform();
  if (!desktop) {
    dv::platform::posix::writeDiagnosticLine(
        dv::build::kProgramName, _("no D-Bus session bus (run it inside your desktop session, or "
                                   "start one with dbus-run-session)"));
    return 1;
  }
  // Held until the process ends: it is the claim on the session's one instance.
  using Claim = dv::platform::gio::SingleInstance::Claim;
  const auto instance = dv::platform::gio::claimSingleInstance();
  if (instance->claim() == Claim::anotherRuns) return 0;
  if (instance->claim() == Claim::anotherSilent) {
    // TRANSLATORS: {0} is a D-Bus name; {1} is a process number.
    const std::string line =
        instance->holder()
            ? dv::i18n::fill(_("another instance (process {1}) holds the name {0} on the session "
                               "bus and is not answering; not starting a second one"),
                             {dv::build::kAppId, std::to_string(*instance->holder())})
            // TRANSLATORS: {0} is a D-Bus name.
            : dv::i18n::fill(_("another instance holds the name {0} on the session bus and is "
                               "not answering; not starting a second one"),
                             {dv::build::kAppId});
    dv::platform::posix::writeDiagnosticLine(dv::build::kProgramName, line);
    return 1;
  }
  dv::platform::Platform platform = desktop->platform();
  auto delegate = std::make_shared<dv::app::AppDelegate>(platform, std::move(settings));
  // Launching finishes once the event loop runs, as it does for an application delegate.
  platform.dispatch.asyncMain([&delegate] { delegate->applicationDidFinishLaunching(); });
  // Asked to stop from outside (a signal, the session bus gone): it goes the way Quit goes, runs
  // and what they left ended first, from whatever loop is running then.
  platform.application.run([&delegate] { delegate->quitApp(); });
  return 0;
}
