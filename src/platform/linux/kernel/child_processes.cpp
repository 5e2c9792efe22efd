#include "platform/linux/kernel/child_processes.h"

#include "platform/linux/kernel/process_descriptor.h"
#include "platform/linux/kernel/subreaper_run_registry.h"
#include "platform/posix/posix_platform.h"

namespace dv::platform::kernel {

std::unique_ptr<ChildProcesses> makeChildProcesses() {
  return posix::makeChildProcesses({std::make_shared<SubreaperRunRegistry>(),
                                    [](pid_t pid) { return openProcessDescriptor(pid); }});
}

std::unique_ptr<ChildProcesses> makePollingChildProcesses() {
  return posix::makeChildProcesses({std::make_shared<SubreaperRunRegistry>(), nullptr});
}

}  // namespace dv::platform::kernel
