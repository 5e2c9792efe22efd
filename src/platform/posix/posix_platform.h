#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/posix/run_registry.h"
#include "platform/posix/spawn_setup.h"
#include "platform/process_environment.h"

namespace dv::platform::posix {

// What a system offers the child-process service beyond POSIX; each part is optional.
struct ChildProcessSupport {
  // The runs, and what they leave behind. None: makePortableRunRegistry().
  std::shared_ptr<RunRegistry> runs;
  // A descriptor that becomes readable when `pid`, a child of ours, exits; invalid where there
  // is none for it. None, or an invalid one: the exit is polled (quickly at first, then at a
  // slow steady pace).
  std::function<FileDescriptor(pid_t)> exitDescriptor;
};

// POSIX implementations, shared by every desktop backend and used by tests with real processes.
std::unique_ptr<ChildProcesses> makeChildProcesses(ChildProcessSupport support = {});
std::unique_ptr<FileSystem> makeFileSystem();
// Home from $HOME, else the password database; variables from environ.
std::unique_ptr<ProcessEnvironment> makeProcessEnvironment();
// The system clock, local time from the C library (TZ, /etc/localtime).
std::unique_ptr<Clock> makeClock();
// Lines on standard error, each as "<program>: <message>".
std::unique_ptr<Log> makeStandardErrorLog(std::string program);

}  // namespace dv::platform::posix
