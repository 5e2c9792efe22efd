/*
 * Turns the text of /proc files into pids, stat fields and environment entries, through one
 * bounded reader and one parser of pid lists. Child lookups go first to the per-thread children
 * files. When none opens, childrenOf scans the stat of every process itself, while childrenOfSelf
 * and childrenOfMainThread return false and leave the fallback to their caller. Nothing is kept
 * between calls but the descriptor in MainThreadChildren.
 */
#include "platform/linux/kernel/process_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace dv::platform::kernel {
namespace {

// The whole of a small /proc file; empty when it cannot be read (`opened` tells which).
std::string readSmallFile(const std::string& path, std::size_t limit, bool* opened = nullptr) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (opened != nullptr) *opened = fd >= 0;
  if (fd < 0) return text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    // The limit is tested after the append, so the text can pass it: with a limit of 4096, a first
    // read of 4000 bytes allows a second one, for up to 8096 in all.
    if (text.size() >= limit) break;
  }
  ::close(fd);
  return text;
}

bool isNumber(const char* name) {
  if (*name == 0) return false;
  for (const char* c = name; *c != 0; ++c) {
    if (*c < '0' || *c > '9') return false;
  }
  return true;
}

// The pids of a task's children file (space-separated) added to `pids`.
void appendPids(const std::string& list, std::vector<pid_t>& pids) {
  const char* p = list.c_str();
  while (*p != 0) {
    char* end = nullptr;
    const long pid = std::strtol(p, &end, 10);
    // strtol leaves `end` at `p` when no number follows. "12 34 " gives 12 and 34, then stops at
    // the last space; without this test the loop would never end.
    if (end == p) break;
    if (pid > 0) pids.push_back(static_cast<pid_t>(pid));
    p = end;
  }
}

// Every pid listed as a child of one of the threads of `process` ("self", or a pid).
bool childrenFromTaskLists(const std::string& process, std::vector<pid_t>& pids) {
  const std::string tasksPath = "/proc/" + process + "/task";
  DIR* tasks = ::opendir(tasksPath.c_str());
  if (tasks == nullptr) return false;
  bool any = false;
  while (const dirent* entry = ::readdir(tasks)) {
    if (!isNumber(entry->d_name)) continue;
    const std::string path = tasksPath + "/" + entry->d_name + "/children";
    bool opened = false;
    const std::string list = readSmallFile(path, 1u << 20, &opened);
    // A thread can end between the directory listing and this open, so a failure skips that thread
    // only. One list that opens, even an empty one, makes the result true.
    if (!opened) continue;
    any = true;
    appendPids(list, pids);
  }
  ::closedir(tasks);
  return any;
}

}  // namespace

std::vector<pid_t> allProcesses() {
  std::vector<pid_t> pids;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return pids;
  while (const dirent* entry = ::readdir(proc)) {
    if (isNumber(entry->d_name)) pids.push_back(static_cast<pid_t>(std::atol(entry->d_name)));
  }
  ::closedir(proc);
  return pids;
}

std::optional<ProcessStat> readStat(pid_t pid) {
  const std::string text = readSmallFile("/proc/" + std::to_string(pid) + "/stat", 4096);
  // "pid (comm) S ppid pgrp ..."; comm may hold spaces and parentheses, so parse from the last.
  const std::size_t close = text.rfind(')');
  // The npos test is needed by itself, because npos + 2 wraps round to 1. For "42 (a) b) S 1 42
  // ..." the last parenthesis is at 8, so the state is read at 10 and the numbers from 11: parent
  // 1, group 42.
  if (close == std::string::npos || close + 2 >= text.size()) return std::nullopt;
  ProcessStat stat;
  stat.state = text[close + 2];
  const char* p = text.c_str() + close + 3;
  char* end = nullptr;
  stat.parent = static_cast<pid_t>(std::strtol(p, &end, 10));
  if (end == p) return std::nullopt;
  p = end;
  stat.group = static_cast<pid_t>(std::strtol(p, &end, 10));
  if (end == p) return std::nullopt;
  return stat;
}

bool childrenOfSelf(std::vector<pid_t>& pids) {
  return childrenFromTaskLists("self", pids);
}

bool childrenOfMainThread(std::vector<pid_t>& pids) {
  const pid_t self = ::getpid();
  bool opened = false;
  const std::string list =
      readSmallFile("/proc/" + std::to_string(self) + "/task/" + std::to_string(self) + "/children",
                    1u << 20, &opened);
  if (!opened) return false;
  appendPids(list, pids);
  return true;
}

MainThreadChildren::MainThreadChildren() : owner_(::getpid()) {
  const std::string path =
      "/proc/" + std::to_string(owner_) + "/task/" + std::to_string(owner_) + "/children";
  list_ = posix::FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

bool MainThreadChildren::read(std::vector<pid_t>& pids) {
  // After a fork the inherited descriptor would still list the children of the process that opened
  // it.
  if (!list_.valid() || ::getpid() != owner_) return childrenOfMainThread(pids);
  std::string list;
  char buffer[4096];
  for (;;) {
    // The offset is the length gathered so far, so every call of this method starts again at 0,
    // and a first read of 4096 bytes is followed by one at 4096.
    const ssize_t got =
        ::pread(list_.get(), buffer, sizeof buffer, static_cast<off_t>(list.size()));
    if (got < 0 && errno == EINTR) continue;
    // Nothing has been added to `pids` yet, so the fallback cannot list a child twice.
    if (got < 0) return childrenOfMainThread(pids);
    if (got == 0) break;
    list.append(buffer, static_cast<std::size_t>(got));
    if (list.size() >= (1u << 20)) break;
  }
  appendPids(list, pids);
  return true;
}

std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> pids;
  // A parent that is already gone has no task directory to open, so it takes the slow scan as
  // well.
  if (childrenFromTaskLists(std::to_string(parent), pids)) return pids;
  pids.clear();
  for (const pid_t pid : allProcesses()) {
    const std::optional<ProcessStat> stat = readStat(pid);
    if (stat && stat->parent == parent) pids.push_back(pid);
  }
  return pids;
}

bool groupsHaveMembers(const std::set<pid_t>& groups, pid_t except) {
  if (groups.empty()) return false;
  for (const pid_t pid : allProcesses()) {
    if (pid == except) continue;
    const std::optional<ProcessStat> stat = readStat(pid);
    // The state is not looked at: a zombie nobody has reaped still counts as a member. That is why
    // endLeftovers passes the tool's own pid as `except`.
    if (stat && groups.contains(stat->group)) return true;
  }
  return false;
}

std::optional<std::string> environmentEntry(pid_t pid, const std::string& prefix) {
  const std::string environment =
      readSmallFile("/proc/" + std::to_string(pid) + "/environ", 4u << 20);
  std::size_t at = 0;
  while (at < environment.size()) {
    std::size_t end = environment.find('\0', at);
    // The last entry may lack its terminator, for instance when the read stopped at the limit; it
    // then runs to the end of the text.
    if (end == std::string::npos) end = environment.size();
    const std::string_view entry(environment.data() + at, end - at);
    // The comparison is plain bytes, so the caller has to put the '=' into the prefix: "A=7-"
    // against "A=7-12" gives "12".
    if (entry.starts_with(prefix)) return std::string(entry.substr(prefix.size()));
    at = end + 1;
  }
  return std::nullopt;
}

}  // namespace dv::platform::kernel
