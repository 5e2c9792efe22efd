/*
 * Gives the desktop tests waits on the default GLib main context, small file helpers, a listening
 * Unix socket and a guard for calls that hang on a FIFO. spinUntil is the base of the waiting: it
 * alternates a predicate with blocking loop iterations, and spinFor is the same loop with the
 * clock as its predicate. The FIFO guard instead sleeps on the calling thread while the call under
 * test runs on another, so the guard itself dispatches no events. A FIFO or socket that cannot be
 * made throws, while the file readers answer with an empty result.
 */
#include "support/desktop/desktop_support.h"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/linux/kernel/file_system_extensions.h"
#include "platform/posix/file_system_extensions.h"

namespace dv::platform::testing {

namespace fs = std::filesystem;

namespace {
// The Linux services' tests write files as the application does, with what Linux adds to POSIX
// for writing in place switched on before any test starts.
[[maybe_unused]] const bool kLinuxFileWrites = [] {
  posix::useFileSystemExtensions(kernel::linuxFileSystemExtensions());
  return true;
}();
}  // namespace

bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  auto end = std::chrono::steady_clock::now() + deadline;
  // A timeout source wakes the loop now and then, so the deadline is seen even when nothing
  // else happens.
  guint ticker = g_timeout_add(
      20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  // Tested before the first iteration, so a condition that already holds returns without
  // dispatching anything.
  bool result = done();
  while (!result && std::chrono::steady_clock::now() < end) {
    g_main_context_iteration(nullptr, TRUE);
    result = done();
  }
  g_source_remove(ticker);
  return result;
}

void spinPending() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

void spinFor(std::chrono::milliseconds period) {
  auto end = std::chrono::steady_clock::now() + period;
  // Doubling the deadline lets the predicate end the wait: for a period of 100 ms it turns true at
  // the first wake-up after 100 ms, well before the 200 ms limit.
  spinUntil([&] { return std::chrono::steady_clock::now() >= end; }, period * 2);
}

void writeFile(const std::string& path, const std::string& contents, unsigned mode) {
  // The stream is a temporary, closed at the end of this statement, so the contents are written
  // out before the mode changes.
  std::ofstream(path, std::ios::binary) << contents;
  ::chmod(path.c_str(), static_cast<mode_t>(mode));
}

std::vector<std::string> entries(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

std::vector<std::string> readFields(const std::string& path) {
  std::vector<std::string> fields;
  auto contents = readFile(path);
  if (!contents) return fields;
  std::string field;
  for (char c : *contents) {
    // A field counts only once its NUL is seen: "a\0b\0" gives a and b, but "a\0b" gives only a.
    // Two NULs in a row give an empty field.
    if (c == '\0') {
      fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  return fields;
}

void makeFifo(const std::string& path) {
  if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make a FIFO at " + path);
}

namespace {

sockaddr_un socketAddress(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The comparison keeps room for the terminating NUL: with the 108 bytes Linux gives sun_path,
  // 107 characters fit and 108 throw.
  if (path.size() >= sizeof address.sun_path) {
    throw std::runtime_error("socket path too long: " + path);
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

}  // namespace

BoundSocket::BoundSocket(const std::string& path)
    : path_(path), fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  const sockaddr_un address = socketAddress(path);
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd_, 8) != 0) {
    throw std::runtime_error("cannot bind a socket at " + path);
  }
}

BoundSocket::~BoundSocket() {
  if (fd_ >= 0) ::close(fd_);
}

bool BoundSocket::reachable() const {
  const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = socketAddress(path_);
  // A connect to a listening Unix stream socket completes once it is queued, before the accept, so
  // one thread can play both ends.
  const bool connected =
      client >= 0 &&
      ::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (client >= 0) ::close(client);
  if (!connected) return false;
  const int accepted = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (accepted >= 0) ::close(accepted);
  return accepted >= 0;
}

bool returnsDespiteFifos(const std::function<void()>& call, const std::vector<std::string>& fifos,
                         std::chrono::milliseconds deadline) {
  std::atomic<bool> done{false};
  // An exception that escapes `call` would end the whole process, since it runs on a plain
  // std::thread.
  std::thread caller([&] {
    call();
    done = true;
  });
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Recorded before the release loop, which ends only when `done` is true; read later, it would
  // report a hung call as returned.
  const bool returned = done;
  // A reader held in open() lets a writer in; closing again gives it an empty file.
  while (!done) {
    for (const std::string& fifo : fifos) {
      // O_NONBLOCK makes this open fail at once when no reader is waiting, instead of hanging here
      // too. The rounds repeat because the call may open several FIFOs in turn.
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) ::close(writer);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  caller.join();
  return returned;
}

}  // namespace dv::platform::testing
