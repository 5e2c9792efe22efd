// The resident process as it links without the GTK window services: the same Linux platform and
// controller as duruduze-vav, with the in-memory alerts, report windows and clipboard of the
// fakes in place of the toolkit's. Its dynamic section is what the no-toolkit test reads; run
// under a session bus, it serves the status item and menu like the application.

#include <memory>

#include "build_info.h"
#include "fakes/fake_alerts.h"
#include "fakes/fake_report_windows.h"
#include "fakes/fake_services.h"
#include "main/app_delegate.h"
#include "main/app_settings.h"
#include "platform/linux/linux_platform.h"

int main() {
  dv::fakes::Journal journal;
  dv::platform::gtk::WindowServices windows{std::make_unique<dv::fakes::FakeAlerts>(journal),
                                            std::make_unique<dv::fakes::FakeReportWindows>(journal),
                                            std::make_unique<dv::fakes::FakePasteboard>(journal)};
  auto desktop = dv::platform::gtk::makeLinuxPlatform(std::move(windows));
  if (!desktop) return 1;
  dv::platform::Platform platform = desktop->platform();
  auto delegate = std::make_shared<dv::app::AppDelegate>(
      platform, dv::app::linuxSettings(dv::build::kSiteUrl, dv::build::kSiteName));
  platform.dispatch.asyncMain([&delegate] { delegate->applicationDidFinishLaunching(); });
  platform.application.run();
  return 0;
}
