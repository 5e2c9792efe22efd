#pragma once

// Reading the process table from /proc: who our children are, a process's parent, group and
// state, and an entry of its environment. Every answer is a snapshot: a pid read here may have
// ended, or even been reused, by the time the caller acts on it, so callers act only on pids
// that something else holds (a zombie of ours, a process descriptor).

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/posix/spawn_setup.h"

namespace dv::platform::kernel {

struct ProcessStat {
  char state = 0;  // 'R', 'S', 'Z' (zombie), 'X' (dead) ...
  pid_t parent = 0;
  pid_t group = 0;
};

// The parent, group and state of `pid`; nothing when it is gone or unreadable.
std::optional<ProcessStat> readStat(pid_t pid);

// Every pid listed as a child of one of the threads of this process, from the task lists; false
// where the kernel lacks them (then `pids` is left as it was).
bool childrenOfSelf(std::vector<pid_t>& pids);
// The children of this process's main thread only: every process the kernel gives us when its
// parent dies (while the main thread lives, orphans go to the first live thread of the group,
// which is the main thread), and what the main thread spawned itself. One file, where
// childrenOfSelf reads one per thread; false as there.
bool childrenOfMainThread(std::vector<pid_t>& pids);

// childrenOfMainThread through a descriptor opened once: the kernel makes the list anew at every
// read from its start, so only the path's lookup is saved, which is most of the cost. In another
// process than the one that made it (after a fork), or when the file could not be opened, each
// read is childrenOfMainThread itself. Not for two threads at once.
class MainThreadChildren {
 public:
  MainThreadChildren();
  bool read(std::vector<pid_t>& pids);

 private:
  pid_t owner_;
  posix::FileDescriptor list_;
};

// The children of `parent` now: its threads' lists, else every process whose parent it is.
std::vector<pid_t> childrenOf(pid_t parent);

// Every process in /proc: the slow way, where the task lists are missing.
std::vector<pid_t> allProcesses();

// Whether any process but `except` is in one of `groups`, whoever its parent.
bool groupsHaveMembers(const std::set<pid_t>& groups, pid_t except);

// The rest of the first entry of `pid`'s environment that starts with `prefix`; nothing when
// it has none, or its environment cannot be read (another user's, a zombie's).
std::optional<std::string> environmentEntry(pid_t pid, const std::string& prefix);

}  // namespace dv::platform::kernel
