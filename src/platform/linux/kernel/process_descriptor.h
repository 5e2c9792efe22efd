#pragma once

// Process descriptors (pidfd): a descriptor that names one process for good, whatever later
// becomes of its pid, and becomes readable when that process exits.

#include <sys/types.h>

#include "platform/posix/spawn_setup.h"

namespace dv::platform::kernel {

// A process descriptor for `pid` (close-on-exec). Invalid where the kernel has none, or the
// process is gone.
posix::FileDescriptor openProcessDescriptor(pid_t pid);

// Sends `signal` (0: none, only the question) to the process the descriptor names. True when it
// was delivered: the process is not reaped yet, zombie or not.
bool signalProcess(const posix::FileDescriptor& process, int signal);

// Reaps the process when it is a child of ours that has ended; nothing otherwise. Only the
// process the descriptor names can be reaped, never a pid's new owner.
void reapIfOurs(const posix::FileDescriptor& process);

}  // namespace dv::platform::kernel
