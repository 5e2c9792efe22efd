/*
 * Raw system calls open, signal and reap through a pidfd; where the headers lack the number of the
 * open or send call, that function only reports failure.
 */
#include "platform/linux/kernel/process_descriptor.h"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dv::platform::kernel {

posix::FileDescriptor openProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);  // always close-on-exec
  if (fd >= 0) return posix::FileDescriptor(static_cast<int>(fd));
#else
  (void)pid;
#endif
  return posix::FileDescriptor();
}

bool signalProcess(const posix::FileDescriptor& process, int signal) {
#ifdef SYS_pidfd_send_signal
  return ::syscall(SYS_pidfd_send_signal, process.get(), signal, nullptr, 0) == 0;
#else
  (void)process;
  (void)signal;
  return false;
#endif
}

void reapIfOurs(const posix::FileDescriptor& process) {
  // WNOHANG returns at once while the process still runs, and a process that is not our child only
  // gives ECHILD, which is ignored.
  siginfo_t info{};
  ::waitid(P_PIDFD, static_cast<id_t>(process.get()), &info, WEXITED | WNOHANG);
}

}  // namespace dv::platform::kernel
