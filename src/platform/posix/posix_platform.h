#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/posix/event_loop.h"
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
  // The main thread's loop, which startCapture's runs are driven on. None: startCapture ends
  // every run as not started.
  std::shared_ptr<EventLoop> loop;
};

// POSIX implementations, shared by every desktop backend and used by tests with real processes.
std::unique_ptr<ChildProcesses> makeChildProcesses(ChildProcessSupport support = {});
std::unique_ptr<FileSystem> makeFileSystem();
// Home from $HOME, else the password database; variables from environ.
std::unique_ptr<ProcessEnvironment> makeProcessEnvironment();
// The system clock, local time from the C library (TZ, /etc/localtime), hours and minutes in
// the form the locale's time of day has (LC_TIME, as set when it is made).
std::unique_ptr<Clock> makeClock();
// The strftime format of hours and minutes for a locale whose time of day is `timeFormat`
// (nl_langinfo(T_FMT)): "%-I:%M %p" ("2:05 PM") where that is a 12-hour clock (it names %p,
// %P, %r, %I or %l), else "%H:%M" ("14:05"). The locale has no format without seconds of its
// own, so its 12- or 24-hour convention is what is kept.
std::string hoursMinutesFormat(std::string_view timeFormat);
// Lines on standard error, each as "<program>: <message>".
std::unique_ptr<Log> makeStandardErrorLog(std::string program);

}  // namespace dv::platform::posix
