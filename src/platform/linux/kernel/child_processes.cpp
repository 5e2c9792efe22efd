/*
 * Both factories hand the POSIX service a new run registry and the caller's loop; they differ only
 * in whether it also gets a function that opens a process descriptor for a pid.
 */
#include "platform/linux/kernel/child_processes.h"

#include <utility>

#include "platform/linux/kernel/process_descriptor.h"
#include "platform/linux/kernel/subreaper_run_registry.h"
#include "platform/posix/posix_platform.h"

namespace dv::platform::kernel {

std::unique_ptr<ChildProcesses> makeChildProcesses(std::shared_ptr<posix::EventLoop> loop) {
  return posix::makeChildProcesses({std::make_shared<SubreaperRunRegistry>(),
                                    [](pid_t pid) { return openProcessDescriptor(pid); },
                                    std::move(loop)});
}

std::unique_ptr<ChildProcesses> makePollingChildProcesses(std::shared_ptr<posix::EventLoop> loop) {
  // With a null opener there is no descriptor to wait on, which leaves polling.
  return posix::makeChildProcesses(
      {std::make_shared<SubreaperRunRegistry>(), nullptr, std::move(loop)});
}

}  // namespace dv::platform::kernel
