#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace dv::platform::testing {

// Generous: these tests share a small, busy machine. A wait ends as soon as its event comes.
inline constexpr std::chrono::seconds kDeadline{30};

// Runs the default main context until `done` holds or the deadline passes. Returns `done()`.
bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = kDeadline);
// Runs everything the default main context has ready, without blocking.
void spinPending();
// Runs the default main context for `period` (for "and nothing else happens" checks).
void spinFor(std::chrono::milliseconds period);

// The one temporary directory type of the tests.
using dv::testing::TempDir;

void writeFile(const std::string& path, const std::string& contents, unsigned mode = 0644);
std::optional<std::string> readFile(const std::string& path);
// The names in `directory` ("." and ".." left out), sorted; empty when it cannot be read.
std::vector<std::string> entries(const std::string& directory);
// NUL-separated fields of a file, as the recording scripts write them.
std::vector<std::string> readFields(const std::string& path);

// A FIFO at `path` (mode 0600); throws when it cannot be made.
void makeFifo(const std::string& path);

// A Unix stream socket bound and listening at `path` while the object lives.
class BoundSocket {
 public:
  explicit BoundSocket(const std::string& path);
  ~BoundSocket();
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;
  // True while a client connecting to `path` reaches this socket: it is still the one bound.
  bool reachable() const;

 private:
  std::string path_;
  int fd_ = -1;
};

// Runs `call` on a thread of its own and waits for it to return. A call that is still held
// after `deadline` (in an open() of one of `fifos` that waits for a writer) is released by
// opening each FIFO for writing, and the answer is false: the call hung.
bool returnsDespiteFifos(const std::function<void()>& call, const std::vector<std::string>& fifos,
                         std::chrono::milliseconds deadline = std::chrono::seconds(10));

}  // namespace dv::platform::testing
