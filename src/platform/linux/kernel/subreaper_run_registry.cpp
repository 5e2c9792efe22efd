// Why signalling an adopted child by pid is safe: it is our child and nobody else here waits
// for it (its pid is not one we spawned), so its pid cannot be reused until we reap it, and we
// reap only under the same lock that every signal is sent under.

#include "platform/linux/kernel/subreaper_run_registry.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/kernel/process_descriptor.h"
#include "platform/linux/kernel/process_table.h"

namespace dv::platform::kernel {
namespace {

using Clock = std::chrono::steady_clock;
using posix::FileDescriptor;

constexpr auto kSweepPause = std::chrono::milliseconds(20);
constexpr auto kQuitGrace = std::chrono::milliseconds(400);
constexpr auto kQuitLimit = std::chrono::milliseconds(950);

// The serial of the run whose marker `pid`'s environment carries, when it has one of ours.
std::optional<std::uint64_t> markedRun(pid_t pid) {
  const std::string prefix =
      std::string(posix::RunRegistry::kMarkerName) + "=" + std::to_string(::getpid()) + "-";
  const std::optional<std::string> serial = environmentEntry(pid, prefix);
  if (!serial) return std::nullopt;
  char* stop = nullptr;
  const unsigned long long value = std::strtoull(serial->c_str(), &stop, 10);
  if (stop == serial->c_str() || *stop != 0) return std::nullopt;
  return value;
}

// Far more than any tool starts; bounds the descriptors a runaway tree can take at Quit.
constexpr std::size_t kMostDescendants = 512;

// Adds every descendant of `root` (a child of ours that is not reaped yet), each held by a process
// descriptor, so that what left the run's group and cleared its environment (and so carries
// neither mark of the run) is still known to be the run's while the tool lives. A listed pid is
// taken only once its descriptor is open and, after that, it is found to be still the child of
// its parent while that parent is not reaped yet: a pid is held by one process at a time, so
// the descriptor is of that very child, or of a process that has ended (signals then go
// nowhere).
void addDescendants(pid_t root, RunDescendants& into) {
  std::vector<FileDescriptor>& found = into.processes;
  // Each parent still to be listed, with its descriptor's index in `found` (-1: the root).
  std::vector<std::pair<pid_t, int>> parents{{root, -1}};
  while (!parents.empty() && found.size() < kMostDescendants) {
    const auto [parent, index] = parents.back();
    parents.pop_back();
    for (const pid_t child : childrenOf(parent)) {
      if (found.size() >= kMostDescendants) break;
      FileDescriptor process = openProcessDescriptor(child);
      if (!process.valid()) continue;
      const std::optional<ProcessStat> stat = readStat(child);
      if (!stat || stat->parent != parent) continue;
      if (index >= 0 && !signalProcess(found[static_cast<std::size_t>(index)], 0)) continue;
      // Its own group's id is its pid, which stays its own until it is reaped.
      if (stat->group == child) into.groups.insert(child);
      found.push_back(std::move(process));
      parents.emplace_back(child, static_cast<int>(found.size() - 1));
    }
  }
}

void signalAll(const std::vector<FileDescriptor>& processes, int signal) {
  for (const FileDescriptor& process : processes) signalProcess(process, signal);
}

// Reaps those that came to us and ended; whether any is not reaped yet (by us or its parent).
bool anyLeft(const std::vector<FileDescriptor>& processes) {
  bool left = false;
  for (const FileDescriptor& process : processes) {
    reapIfOurs(process);
    left = signalProcess(process, 0) || left;
  }
  return left;
}

// Whether `pid`, a child of ours, has not exited yet.
bool stillRunning(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

std::set<pid_t> withGroup(std::set<pid_t> groups, pid_t group) {
  groups.insert(group);
  return groups;
}

void signalProcessAndGroup(pid_t pid, pid_t group, int signal) {
  ::kill(pid, signal);
  // Only a group it leads: its zombie would keep that id ours, any other id may not be.
  if (group == pid) ::kill(-pid, signal);
}

}  // namespace

std::optional<std::uint64_t> SubreaperRunRegistry::add() {
  std::lock_guard lock(mutex_);
  if (stopping_) return std::nullopt;
  const std::uint64_t serial = nextSerial_++;
  live_[serial] = 0;
  return serial;
}

void SubreaperRunRegistry::spawned(std::uint64_t serial, pid_t pid) {
  std::lock_guard lock(mutex_);
  live_[serial] = pid;
  ours_.insert(pid);
  // Quit came between begin() and the spawn: the new run goes the way of the others.
  if (stopping_) ::kill(-pid, SIGKILL);
}

void SubreaperRunRegistry::noteDescendants(std::uint64_t serial) {
  std::lock_guard lock(mutex_);
  const auto it = live_.find(serial);
  // Live and not forgotten: the tool is not reaped yet, so its pid is still its own.
  if (it == live_.end() || it->second <= 0 || !stillRunning(it->second)) return;
  RunDescendants below;
  addDescendants(it->second, below);
  stopped_[serial] = std::move(below);
}

void SubreaperRunRegistry::forget(std::uint64_t serial) {
  std::lock_guard lock(mutex_);
  stopped_.erase(serial);
  mustWait_.erase(serial);
  const auto it = live_.find(serial);
  if (it == live_.end()) return;
  ours_.erase(it->second);
  live_.erase(it);
}

void SubreaperRunRegistry::spawnedDetached(pid_t pid) {
  std::lock_guard lock(mutex_);
  ours_.insert(pid);
}

void SubreaperRunRegistry::reapedDetached(pid_t pid) {
  std::lock_guard lock(mutex_);
  ours_.erase(pid);
}

bool SubreaperRunRegistry::belongsLocked(const Child& child, const Sweep& sweep) {
  if (ours_.contains(child.pid)) return false;
  if (sweep.signalledGroups.contains(child.group)) return true;
  const Scope scope = sweep.scope;
  if (scope == Scope::oneRun) {
    if (child.group == sweep.runGroup) return true;
  } else {
    for (const auto& [s, pid] : live_) {
      if (pid > 0 && child.group == pid) return true;
    }
  }
  if (child.zombie) return false;  // a zombie's environment can no longer be read
  const std::optional<std::uint64_t> run = markedRun(child.pid);
  if (!run) return false;
  return scope == Scope::everyRun || *run == sweep.serial || !live_.contains(*run);
}

std::vector<pid_t> SubreaperRunRegistry::childrenLocked() {
  std::vector<pid_t> pids;
  if (!childrenOfSelf(pids)) pids = allProcesses();
  return pids;
}

int SubreaperRunRegistry::sweepLocked(Sweep& sweep, int signal) {
  return sweepLocked(sweep, signal, childrenLocked());
}

int SubreaperRunRegistry::sweepLocked(Sweep& sweep, int signal, const std::vector<pid_t>& pids) {
  const pid_t self = ::getpid();
  int alive = 0;
  for (const pid_t pid : pids) {
    // Never a run's leftover (belongsLocked); known without reading /proc.
    if (ours_.contains(pid)) continue;
    const std::optional<ProcessStat> stat = readStat(pid);
    if (!stat || stat->parent != self) continue;
    const Child child{pid, stat->group, stat->state == 'Z' || stat->state == 'X'};
    if (!belongsLocked(child, sweep)) continue;
    if (child.zombie) {
      int status = 0;
      ::waitpid(pid, &status, WNOHANG);
      zombiesSeen_.erase(pid);
      ++sweep.reaped;
      continue;
    }
    ++alive;
    if (signal != 0) {
      signalProcessAndGroup(pid, child.group, signal);
      if (child.group == pid) sweep.signalledGroups.insert(pid);
    }
  }
  return alive;
}

void SubreaperRunRegistry::reapAbandonedLocked(const std::vector<pid_t>& pids) {
  const pid_t self = ::getpid();
  const auto now = Clock::now();
  std::map<pid_t, Clock::time_point> stillZombies;
  for (const pid_t pid : pids) {
    if (ours_.contains(pid)) continue;
    const std::optional<ProcessStat> stat = readStat(pid);
    if (!stat || stat->parent != self || stat->state != 'Z') continue;
    const auto seen = zombiesSeen_.find(pid);
    if (seen == zombiesSeen_.end()) {
      stillZombies[pid] = now;
    } else if (now - seen->second >= kAbandonedZombieAge) {
      int status = 0;
      ::waitpid(pid, &status, WNOHANG);
    } else {
      stillZombies[pid] = seen->second;
    }
  }
  zombiesSeen_ = std::move(stillZombies);
}

void SubreaperRunRegistry::endLeftovers(std::uint64_t serial, std::chrono::milliseconds budget) {
  const auto until = Clock::now() + budget;
  Sweep sweep{Scope::oneRun, serial, 0, {}};
  RunDescendants below;  // what was below the tool when it was stopped, if it was
  {
    std::lock_guard lock(mutex_);
    // One listing of our children serves both: what it reaps, the sweep then finds gone.
    const std::vector<pid_t> children = childrenLocked();
    reapAbandonedLocked(children);
    const auto it = live_.find(serial);
    if (it != live_.end()) sweep.runGroup = it->second;
    if (sweep.runGroup <= 0) return;
    if (const auto noted = stopped_.find(serial); noted != stopped_.end()) {
      below = std::move(noted->second);
      stopped_.erase(noted);
      sweep.signalledGroups.insert(below.groups.begin(), below.groups.end());
    }
    const int alive = sweepLocked(sweep, SIGTERM, children);
    const bool looked = mustWait_.erase(serial) > 0;
    // The common case, the run left nothing: none of our children is of the run, and none ended
    // just now (its own children could still be on their way to us). Every process the run left
    // descends from one of our children once the tool has exited, so nothing else need be
    // looked at; the whole process table is read only when the run did leave something.
    if (alive == 0 && sweep.reaped == 0 && below.processes.empty() && !looked) {
      // Still the group may hold a process below one that left it and carries no mark of the
      // run, out of the sweep's reach; the tool's zombie keeps the id ours, so it is ended.
      ::kill(-sweep.runGroup, SIGKILL);
      return;
    }
    ::kill(-sweep.runGroup, SIGTERM);
    signalAll(below.processes, SIGTERM);
  }
  const auto killAt = Clock::now() + budget / 2;
  bool killed = false;
  for (;;) {
    std::this_thread::sleep_for(kSweepPause);
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    if (!killed && now >= killAt) {
      killed = true;
      ::kill(-sweep.runGroup, SIGKILL);
    }
    // Every pass signals again: a member's own children come to us as it dies.
    signalAll(below.processes, killed ? SIGKILL : SIGTERM);
    const int alive = sweepLocked(sweep, killed ? SIGKILL : SIGTERM);
    const bool done =
        alive == 0 && !anyLeft(below.processes) &&
        !groupsHaveMembers(withGroup(sweep.signalledGroups, sweep.runGroup), sweep.runGroup);
    if (done || now >= until) {
      ::kill(-sweep.runGroup, SIGKILL);  // whatever is left of the group, wherever it is
      return;
    }
  }
}

bool SubreaperRunRegistry::endLeftoversAtOnce(std::uint64_t serial) {
  std::lock_guard lock(mutex_);
  // What a run leaves comes to us by adoption, so the main thread's list holds all of it; the
  // other threads' lists hold only what they spawned, which is never a run's leftover.
  std::vector<pid_t> children;
  if (!mainThreadChildren_.read(children)) children = allProcesses();
  reapAbandonedLocked(children);
  const auto it = live_.find(serial);
  const pid_t group = it != live_.end() ? it->second : 0;
  if (group <= 0) return true;
  // A stopped run's noted descendants need the full ending.
  if (!stopped_.contains(serial)) {
    Sweep sweep{Scope::oneRun, serial, group, {}};
    // Counts without signalling; what it reaps is gone for good, so it is remembered below.
    if (sweepLocked(sweep, 0, children) == 0 && sweep.reaped == 0) {
      ::kill(-group, SIGKILL);  // as in endLeftovers' common case
      return true;
    }
  }
  mustWait_.insert(serial);
  return false;
}

void SubreaperRunRegistry::terminateAll() {
  const auto start = Clock::now();
  auto signalRuns = [this](int signal) {
    for (const auto& [serial, pid] : live_) {
      if (pid > 0 && ::kill(-pid, signal) != 0) ::kill(pid, signal);
    }
  };
  // Whether a live run's tool is still running (exited ones wait unreaped for their thread).
  auto runsRunning = [this] {
    for (const auto& [serial, pid] : live_) {
      if (pid > 0 && stillRunning(pid)) return true;
    }
    return false;
  };
  // The processes below each tool that still runs, looked up before anything is signalled: once
  // a tool dies its children are ours, with nothing left to tell which run they came from. With
  // them, what was below the runs stopped at their timeout and not ended yet.
  RunDescendants descendants;
  auto signalDescendants = [this, &descendants](int signal) {
    signalAll(descendants.processes, signal);
    for (const auto& [serial, below] : stopped_) signalAll(below.processes, signal);
  };
  auto descendantsLeft = [this, &descendants] {
    bool left = anyLeft(descendants.processes);
    for (const auto& [serial, below] : stopped_) left = anyLeft(below.processes) || left;
    return left;
  };
  // Members of the groups they lead belong too, whoever started them and when.
  Sweep sweep{Scope::everyRun, 0, 0, {}};
  auto addGroups = [this, &descendants, &sweep] {
    sweep.signalledGroups.insert(descendants.groups.begin(), descendants.groups.end());
    for (const auto& [serial, below] : stopped_)
      sweep.signalledGroups.insert(below.groups.begin(), below.groups.end());
  };
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (const auto& [serial, pid] : live_) {
      if (pid > 0 && stillRunning(pid)) addDescendants(pid, descendants);
    }
    addGroups();
    signalRuns(SIGTERM);
    signalDescendants(SIGTERM);
    sweepLocked(sweep, SIGTERM);
  }
  bool killed = false;
  for (;;) {
    std::this_thread::sleep_for(kSweepPause);
    std::lock_guard lock(mutex_);
    const auto elapsed = Clock::now() - start;
    if (!killed && elapsed >= kQuitGrace) {
      killed = true;
      signalRuns(SIGKILL);
    }
    addGroups();
    signalDescendants(killed ? SIGKILL : SIGTERM);
    // Looked at before the sweep: a tool's children are ours once its exit can be seen, so a
    // sweep after that finds every process that left the tool's group.
    const bool running = runsRunning() || descendantsLeft();
    const int alive = sweepLocked(sweep, killed ? SIGKILL : SIGTERM);
    if (!running && alive == 0 && !groupsHaveMembers(sweep.signalledGroups, 0)) break;
    if (elapsed >= kQuitLimit) break;
  }
}

}  // namespace dv::platform::kernel
