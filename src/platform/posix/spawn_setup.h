#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace dv::platform::posix {

// A file descriptor closed on destruction. Movable, not copyable.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// Moves `fd` to a number above 2, keeping close-on-exec. A process started with its standard
// streams closed gets pipes at 0..2, where the child's redirections would overwrite them.
// False when no descriptor is left.
bool moveAboveStandardStreams(FileDescriptor& fd);

// Spawn attributes every child gets: an empty signal mask and the default disposition for every
// signal, whatever the calling thread blocks or the application ignores, plus `extraFlags`
// (POSIX_SPAWN_SETPGROUP for a group of its own, POSIX_SPAWN_SETSID for a session of its own).
class SpawnAttributes {
 public:
  explicit SpawnAttributes(short extraFlags);
  ~SpawnAttributes();
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  // 0, or the errno value that kept the attributes from being set up.
  int error() const { return error_; }
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
  bool initialised_ = false;
  int error_ = 0;
};

// File actions, applied in the order added. The first failure is kept in error().
class SpawnFileActions {
 public:
  SpawnFileActions();
  ~SpawnFileActions();
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;

  void open(int fd, const char* path, int flags);
  void duplicate(int from, int to);
  // Closes every descriptor from `lowest` up, so that nothing the application left inheritable
  // (another run's pipe included) reaches the child. A no-op where the C library lacks it.
  void closeFrom(int lowest);

  int error() const { return error_; }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  void keep(int result);

  posix_spawn_file_actions_t actions_;
  bool initialised_ = false;
  int error_ = 0;
};

// A null-terminated vector of C strings pointing into `strings`, which must outlive it.
class CStringVector {
 public:
  explicit CStringVector(const std::vector<std::string>& strings);
  CStringVector(const std::string& first, const std::vector<std::string>& rest);
  // `strings`, then `last`: an environment with one entry added, without copying it.
  CStringVector(const std::vector<std::string>& strings, const std::string& last);
  char* const* get() { return pointers_.data(); }

 private:
  std::vector<char*> pointers_;
};

}  // namespace dv::platform::posix
