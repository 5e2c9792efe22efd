#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dv::platform::gtk::testing {

// Generous: these tests share a small, busy machine. A wait ends as soon as its event comes.
inline constexpr std::chrono::seconds kDeadline{30};

// Runs the default main context until `done` holds or the deadline passes. Returns `done()`.
bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = kDeadline);
// Runs everything the default main context has ready, without blocking.
void spinPending();
// Runs the default main context for `period` (for "and nothing else happens" checks).
void spinFor(std::chrono::milliseconds period);

// A fresh directory under $TMPDIR, removed with everything in it at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void writeFile(const std::string& path, const std::string& contents, unsigned mode = 0644);
std::optional<std::string> readFile(const std::string& path);
// The names in `directory` ("." and ".." left out), sorted; empty when it cannot be read.
std::vector<std::string> entries(const std::string& directory);
// NUL-separated fields of a file, as the recording scripts write them.
std::vector<std::string> readFields(const std::string& path);

// A dbus-daemon of its own, with the session configuration, gone with the object (or stop()).
class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus() { stop(); }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // Empty when the daemon could not be started (the failure is reported).
  const std::string& address() const { return address_; }
  // Ends the daemon: every connection to it is closed.
  void stop();
  // A new connection of its own to this bus (not the process's shared one).
  GDBusConnection* connect() const;

 private:
  GPid pid_ = 0;
  std::string address_;
};

}  // namespace dv::platform::gtk::testing
