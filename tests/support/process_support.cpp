/*
 * Supports tests that start real processes: it builds the Linux child-process service, handles
 * files and links, splits captured text, and checks for leftover children and descriptors. Both
 * service builders make the process a subreaper first, then create the service, driven on a test
 * loop where capturesOnLoop() holds. Writing a file or link creates the parent directories on the
 * way.
 */
#include "support/process_support.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/linux/kernel/child_processes.h"
#include "platform/linux/kernel/subreaper.h"
#include "support/test_event_loop.h"

namespace dv::testing {

namespace fs = std::filesystem;

std::unique_ptr<platform::ChildProcesses> linuxChildProcesses() {
  // Orphaned descendants are handed to a subreaper, so this comes before the service can start a
  // process.
  platform::kernel::becomeSubreaper();
  if (capturesOnLoop()) return drivenOnLoop(platform::kernel::makeChildProcesses);
  return platform::kernel::makeChildProcesses();
}

std::unique_ptr<platform::ChildProcesses> linuxPollingChildProcesses() {
  platform::kernel::becomeSubreaper();
  if (capturesOnLoop()) return drivenOnLoop(platform::kernel::makePollingChildProcesses);
  return platform::kernel::makePollingChildProcesses();
}

std::string fixture(const std::string& name) {
  return std::string(DV_FIXTURES_DIR) + "/" + name;
}

void writeFile(const std::string& path, const std::string& content, unsigned mode) {
  makeDirectories(fs::path(path).parent_path().string());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path);
  }
  // Set after the inner scope has closed the stream: Linux refuses to execute a file that is still
  // open for writing. The mode is applied exactly, whatever the umask.
  fs::permissions(path, static_cast<fs::perms>(mode));
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void makeDirectories(const std::string& path) {
  fs::create_directories(path);
}

void linkTo(const std::string& target, const std::string& path) {
  makeDirectories(fs::path(path).parent_path().string());
  fs::create_symlink(target, path);
}

std::vector<std::string> splitNulTerminated(const std::string& text) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', start)) {
    entries.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  // Text after the last NUL is kept but marked, so a missing terminator shows in a comparison:
  // "a\0b" gives "a" and "b<no terminator>".
  if (start < text.size()) entries.push_back(text.substr(start) + "<no terminator>");
  return entries;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool hasNoChildren() {
  siginfo_t info{};
  // WNOWAIT leaves an exited child unreaped, so the check changes nothing. With children still
  // running, WNOHANG makes the call return 0, and only ECHILD means there are none.
  return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD;
}

bool eventually(const std::function<bool()>& done, std::chrono::seconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    // The clock is read after the condition, so `done` is tried at least once, and once more after
    // the last sleep. No event loop runs here between tries.
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

int openDescriptorCount() {
  std::error_code error;
  fs::directory_iterator fds("/proc/self/fd", error);
  if (error) return -1;
  const auto count = std::distance(fds, fs::directory_iterator());
  return static_cast<int>(count) - 1;  // the listing's own descriptor
}

std::string PathMap::operator()(const std::string& path) const {
  // The first matching entry wins, so a longer prefix has to be added before a shorter one that
  // covers it.
  for (const auto& [from, to] : entries_) {
    if (path.compare(0, from.size(), from) == 0 &&
        (path.size() == from.size() || path[from.size()] == '/'))
      return to + path.substr(from.size());
  }
  return path;
}

}  // namespace dv::testing
