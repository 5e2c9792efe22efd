#include "fakes/fake_platform.h"

#include "platform/posix/posix_platform.h"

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

void FakePlatform::useRealProcesses() {
  realProcesses_ = platform::posix::makeChildProcesses();
}

void FakePlatform::useRealFiles() {
  realFiles_ = platform::posix::makeFileSystem();
}

}  // namespace dv::fakes
