#pragma once

#include <memory>
#include <string>

#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/process_environment.h"

namespace dv::platform::posix {

// POSIX implementations, shared by every desktop backend and used by tests with real processes.
std::unique_ptr<ChildProcesses> makeChildProcesses();
// The same runner, but noticing a child's exit by polling instead of through a process file
// descriptor: what makeChildProcesses falls back to where the kernel refuses pidfd_open. Public
// so that tests cover that path too.
std::unique_ptr<ChildProcesses> makePollingChildProcesses();
std::unique_ptr<FileSystem> makeFileSystem();
// Home from $HOME, else the password database; variables from environ.
std::unique_ptr<ProcessEnvironment> makeProcessEnvironment();
// The system clock, local time from the C library (TZ, /etc/localtime).
std::unique_ptr<Clock> makeClock();
// Lines on standard error, each as "<program>: <message>".
std::unique_ptr<Log> makeStandardErrorLog(std::string program);

}  // namespace dv::platform::posix
