#include "platform/posix/spawn_setup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace dv::platform::posix {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

int FileDescriptor::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void FileDescriptor::reset(int fd) {
  // close() is never retried: on Linux the descriptor is gone even when it reports EINTR, and a
  // retry could close a descriptor another thread has just been given.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

bool moveAboveStandardStreams(FileDescriptor& fd) {
  if (fd.get() > STDERR_FILENO) return true;
  const int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (moved < 0) return false;
  fd.reset(moved);
  return true;
}

SpawnAttributes::SpawnAttributes(short extraFlags) {
  error_ = ::posix_spawnattr_init(&attributes_);
  if (error_ != 0) return;
  initialised_ = true;

  sigset_t none;
  sigemptyset(&none);
  // Every signal number the C library lets us name; it refuses the few it reserves for itself
  // and the child cannot change SIGKILL and SIGSTOP anyway.
  sigset_t all;
  sigemptyset(&all);
  for (int signal = 1; signal < NSIG; ++signal) sigaddset(&all, signal);

  if ((error_ = ::posix_spawnattr_setsigmask(&attributes_, &none)) != 0) return;
  if ((error_ = ::posix_spawnattr_setsigdefault(&attributes_, &all)) != 0) return;
  if ((extraFlags & POSIX_SPAWN_SETPGROUP) != 0 &&
      (error_ = ::posix_spawnattr_setpgroup(&attributes_, 0)) != 0)
    return;
  const short flags =
      static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | extraFlags);
  error_ = ::posix_spawnattr_setflags(&attributes_, flags);
}

SpawnAttributes::~SpawnAttributes() {
  if (initialised_) ::posix_spawnattr_destroy(&attributes_);
}

SpawnFileActions::SpawnFileActions() {
  error_ = ::posix_spawn_file_actions_init(&actions_);
  initialised_ = error_ == 0;
}

SpawnFileActions::~SpawnFileActions() {
  if (initialised_) ::posix_spawn_file_actions_destroy(&actions_);
}

void SpawnFileActions::keep(int result) {
  if (error_ == 0) error_ = result;
}

void SpawnFileActions::open(int fd, const char* path, int flags) {
  if (initialised_) keep(::posix_spawn_file_actions_addopen(&actions_, fd, path, flags, 0));
}

void SpawnFileActions::duplicate(int from, int to) {
  if (initialised_) keep(::posix_spawn_file_actions_adddup2(&actions_, from, to));
}

void SpawnFileActions::closeFrom(int lowest) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  if (initialised_) keep(::posix_spawn_file_actions_addclosefrom_np(&actions_, lowest));
#else
  (void)lowest;  // pipes are close-on-exec; that has to suffice here
#endif
}

CStringVector::CStringVector(const std::vector<std::string>& strings) {
  pointers_.reserve(strings.size() + 1);
  // posix_spawn takes char* const[] for historical reasons; it never writes through them.
  for (const auto& s : strings) pointers_.push_back(const_cast<char*>(s.c_str()));
  pointers_.push_back(nullptr);
}

CStringVector::CStringVector(const std::vector<std::string>& strings, const std::string& last) {
  pointers_.reserve(strings.size() + 2);
  for (const auto& s : strings) pointers_.push_back(const_cast<char*>(s.c_str()));
  pointers_.push_back(const_cast<char*>(last.c_str()));
  pointers_.push_back(nullptr);
}

CStringVector::CStringVector(const std::string& first, const std::vector<std::string>& rest) {
  pointers_.reserve(rest.size() + 2);
  pointers_.push_back(const_cast<char*>(first.c_str()));
  for (const auto& s : rest) pointers_.push_back(const_cast<char*>(s.c_str()));
  pointers_.push_back(nullptr);
}

}  // namespace dv::platform::posix
