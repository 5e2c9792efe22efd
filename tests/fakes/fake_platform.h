#pragma once

#include <memory>

#include "fakes/fake_alerts.h"
#include "fakes/fake_child_processes.h"
#include "fakes/fake_dispatch.h"
#include "fakes/fake_file_system.h"
#include "fakes/fake_login_item.h"
#include "fakes/fake_report_windows.h"
#include "fakes/fake_script_runner.h"
#include "fakes/fake_services.h"
#include "fakes/fake_status_bar.h"
#include "fakes/journal.h"
#include "platform/platform.h"

namespace dv::fakes {

// A complete in-memory platform: one fake per service, all writing to one journal. The test
// reaches each fake by name (fake.alerts.answerNext(1001)) and hands platform() to the
// controller.
class FakePlatform {
 public:
  FakePlatform();

  // References to the fakes (or, after the switches below, the real services handed in).
  platform::Platform platform();

  // The two switches take effect for platform() structs made afterwards. The fakes know the
  // platform interfaces only, so the test brings the real service (the POSIX one).
  // Runs real child processes (fixture scripts) instead of scripted answers.
  void useRealProcesses(std::unique_ptr<platform::ChildProcesses> processes);
  // Uses the real file system instead of the virtual one, e.g. with a temporary home.
  void useRealFiles(std::unique_ptr<platform::FileSystem> files);

  // Ends every pending tool run and runs every queued item, those they start included, until
  // nothing is left: runs first, in start order, then the background items, then the main queue.
  void runUntilIdle();

  Journal journal;
  FakeApplication application{journal};
  FakeStatusBar statusBar{journal};
  FakeAlerts alerts{journal};
  FakeReportWindows reportWindows{journal};
  FakeWorkspace workspace{journal};
  FakePasteboard pasteboard{journal};
  FakeScriptRunner scripts{journal};
  FakeLoginItem loginItem{journal};
  FakePreferences preferences{journal};
  FakeDispatch dispatch{journal};
  FakeFileSystem files{journal};
  FakeBundle bundle;
  FakeProcessEnvironment environment;
  FakeChildProcesses processes{journal};
  ManualClock clock;
  FakePackageInstaller packages{journal};
  FakeSystemEvents systemEvents;
  FakeLog log;

 private:
  std::unique_ptr<platform::ChildProcesses> realProcesses_;
  std::unique_ptr<platform::FileSystem> realFiles_;
};

}  // namespace dv::fakes
