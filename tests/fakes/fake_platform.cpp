/*
 * Gathers the fakes into one platform struct, with a real file system or process service in place
 * of its fake once handed in, and drives runs and queued work until idle. The struct refers to
 * this object's members, so this object must outlive it.
 */
#include "fakes/fake_platform.h"

#include <utility>

namespace dv::fakes {

FakePlatform::FakePlatform() = default;

platform::Platform FakePlatform::platform() {
  return platform::Platform{
      application,
      statusBar,
      alerts,
      reportWindows,
      workspace,
      pasteboard,
      scripts,
      loginItem,
      preferences,
      dispatch,
      realFiles_ ? *realFiles_ : static_cast<platform::FileSystem&>(files),
      bundle,
      environment,
      realProcesses_ ? *realProcesses_ : static_cast<platform::ChildProcesses&>(processes),
      clock,
      packages,
      systemEvents,
      log,
  };
}

void FakePlatform::useRealProcesses(std::unique_ptr<platform::ChildProcesses> processes) {
  realProcesses_ = std::move(processes);
}

void FakePlatform::useRealFiles(std::unique_ptr<platform::FileSystem> files) {
  realFiles_ = std::move(files);
}

void FakePlatform::runUntilIdle() {
  // Queued work may start new runs, so all three counts are checked again after each round.
  while (processes.pendingRuns() > 0 || dispatch.pendingBackground() > 0 ||
         dispatch.pendingMain() > 0) {
    processes.finishAllRuns();
    dispatch.runUntilIdle();
  }
}

}  // namespace dv::fakes
