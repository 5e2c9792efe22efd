#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "platform/linux/kernel/process_table.h"
#include "platform/posix/run_registry.h"
#include "platform/posix/spawn_setup.h"

namespace dv::platform::kernel {

// Processes found below a running tool, each held by a process descriptor, and the process
// groups that those of them lead (a `setsid` daemon's, whose later members belong as well).
struct RunDescendants {
  std::vector<posix::FileDescriptor> processes;
  std::set<pid_t> groups;
};

// The run registry that also ends what runs leave behind, for a process that is a child
// subreaper (becomeSubreaper(), switched on where the program is composed): a process that a
// run's tool started and then abandoned becomes our child instead of init's. Such an adopted
// process belongs to a run when it is in the run's process group or carries the run's marker in
// its environment. Members of finished runs are ended (SIGTERM, then SIGKILL) and reaped. A
// process that cleared its environment and left the group carries neither mark; it is still
// found as a descendant of the tool while the tool runs (held by a process descriptor, so its
// pid cannot mislead): when the run is stopped at its timeout, and at Quit. Once a tool has
// exited by itself, nothing tells which of our adopted children were its. Without the subreaper
// the same registry still ends the runs' groups and the descendants it holds.
//
// The reaping contract, for every other part of this program that starts processes:
// - Only pids this service did not spawn are ever waited for here, and only with a pid of
//   their own (never waitpid(-1)): runs and detached launches register their pids.
// - An adopted process of no run (a browser that a GIO launch left behind, the terminal a
//   g_spawn double fork orphaned) is never signalled. When it has ended, it is reaped once it
//   has stayed a zombie for kAbandonedZombieAge: code that spawns children of its own (GLib
//   child watches, a helper's waitpid thread) must reap them sooner than that.
//
// Signals are sent and pids reaped under one lock, so a pid is never signalled after it was
// reaped here.
class SubreaperRunRegistry final : public posix::RunRegistry {
 public:
  static constexpr std::chrono::seconds kAbandonedZombieAge{5};

  void spawnedDetached(pid_t pid) override;
  void reapedDetached(pid_t pid) override;
  // Every live run's group, every descendant of a tool still running and every adopted member
  // of any run.
  void terminateAll() override;

 protected:
  std::optional<std::uint64_t> add() override;
  void spawned(std::uint64_t serial, pid_t pid) override;
  void noteDescendants(std::uint64_t serial) override;
  void endLeftovers(std::uint64_t serial, std::chrono::milliseconds budget) override;
  bool endLeftoversAtOnce(std::uint64_t serial) override;
  void forget(std::uint64_t serial) override;

 private:
  struct Child {
    pid_t pid;
    pid_t group;
    bool zombie;
  };
  enum class Scope { oneRun, everyRun };
  // One ending of leftovers: which runs, and the groups of adopted members signalled so far
  // (their members belong too, zombies included, while the ending lasts).
  struct Sweep {
    Scope scope;
    std::uint64_t serial;  // oneRun: the run, and its process group
    pid_t runGroup;
    std::set<pid_t> signalledGroups;
    int reaped = 0;  // members found ended and reaped, over every pass
  };

  // Under the lock. Signals living members in scope (no signal: 0), reaps ended ones; returns
  // how many members are still alive.
  int sweepLocked(Sweep& sweep, int signal);
  // The same over `pids`, a listing of our children made under the lock.
  int sweepLocked(Sweep& sweep, int signal, const std::vector<pid_t>& pids);
  bool belongsLocked(const Child& child, const Sweep& sweep);
  // Our children now (the task lists, else the whole process table).
  static std::vector<pid_t> childrenLocked();
  void reapAbandonedLocked(const std::vector<pid_t>& pids);

  std::mutex mutex_;
  std::uint64_t nextSerial_ = 1;
  bool stopping_ = false;
  std::map<std::uint64_t, pid_t> live_;  // serial -> tool pid (0 until spawned)
  std::set<pid_t> ours_;                 // spawned here, waited for by their own code
  std::map<pid_t, std::chrono::steady_clock::time_point> zombiesSeen_;
  // serial -> what was below its tool when the run was stopped (noteDescendants).
  std::map<std::uint64_t, RunDescendants> stopped_;
  // Runs endLeftoversAtOnce found not plainly clean: their endLeftovers takes no shortcut, since
  // what that look reaped may have had children still on their way to us.
  std::set<std::uint64_t> mustWait_;
  // Read at every run's end, under the lock.
  MainThreadChildren mainThreadChildren_;
};

}  // namespace dv::platform::kernel
