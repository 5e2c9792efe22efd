#pragma once

#include <memory>

#include "platform/child_process.h"
#include "platform/posix/event_loop.h"

namespace dv::platform::kernel {

// The POSIX child-process service with what Linux adds: the exit of a run's tool is heard
// through a process descriptor, and what runs leave behind is found and ended
// (SubreaperRunRegistry; the process should be a subreaper, see subreaper.h). startCapture's runs
// are driven on `loop` (none: they fail to launch).
std::unique_ptr<ChildProcesses> makeChildProcesses(std::shared_ptr<posix::EventLoop> loop = {});
// The same, but noticing a tool's exit by polling: what the service falls back to where the
// kernel refuses pidfd_open. Public so that tests cover that path too.
std::unique_ptr<ChildProcesses> makePollingChildProcesses(
    std::shared_ptr<posix::EventLoop> loop = {});

}  // namespace dv::platform::kernel
