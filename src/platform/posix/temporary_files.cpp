#include "platform/posix/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <random>

#include "platform/posix/file_system_extensions.h"

namespace dv::platform::posix {
namespace {

constexpr std::size_t kRandomLength = 6;
constexpr const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool isNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::string randomSuffix() {
  unsigned char bytes[kRandomLength];
  try {
    std::random_device device;
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(device());
  } catch (const std::exception&) {
    // Without randomness a clash is only likelier; every name is taken exclusively anyway.
    for (std::size_t i = 0; i < kRandomLength; ++i) {
      bytes[i] = static_cast<unsigned char>((::getpid() >> i) ^ (i * 37));
    }
  }
  std::string suffix;
  for (unsigned char b : bytes) suffix += kAlphabet[b % (sizeof kAlphabet - 1)];
  return suffix;
}

std::string prefixFor(const std::string& directory, const std::string& base) {
  return directory + "/." + base + ".";
}

bool lockExclusively(int fd) {
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

bool stillNamed(const TemporaryFile& file) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(file.fd.get(), &opened) == 0 && ::lstat(file.name.c_str(), &named) == 0 &&
         sameFile(opened, named);
}

}  // namespace

bool isTemporaryName(const std::string& name, const std::string& base) {
  const std::string prefix = "." + base + ".";
  if (name.size() != prefix.size() + kRandomLength || name.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    if (!isNameCharacter(name[i])) return false;
  }
  return true;
}

std::optional<TemporaryFile> createTemporary(const std::string& directory, const std::string& base,
                                             unsigned mode) {
  TemporaryFile file;
  file.fd = fileSystemExtensions().openUnnamed(directory, mode);
  if (!file.fd.valid()) {
    // Any error but "no unnamed files here" (no directory, no permission) would hit the named
    // file just the same.
    if (errno != EOPNOTSUPP) return std::nullopt;
    for (int attempt = 0; attempt < 100 && !file.fd.valid(); ++attempt) {
      file.name = prefixFor(directory, base) + randomSuffix();
      file.fd.reset(::open(file.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                           static_cast<mode_t>(mode)));
      if (!file.fd.valid() && errno != EEXIST) return std::nullopt;
    }
    if (!file.fd.valid()) return std::nullopt;
  }
  if (!lockExclusively(file.fd.get())) {
    const int error = errno;
    if (!file.name.empty()) ::unlink(file.name.c_str());
    errno = error;
    return std::nullopt;
  }
  // Between creating a named file and locking it, another instance starting up may have taken
  // it for a dead writer's and removed it: then start again under a new name.
  if (!file.name.empty() && !stillNamed(file)) return createTemporary(directory, base, mode);
  // The umask has had its say at creation; the caller's mode holds whatever it is.
  if (::fchmod(file.fd.get(), static_cast<mode_t>(mode)) != 0) {
    const int error = errno;
    if (!file.name.empty()) ::unlink(file.name.c_str());
    errno = error;
    return std::nullopt;
  }
  return file;
}

std::optional<std::string> nameTemporary(TemporaryFile& file, const std::string& directory,
                                         const std::string& base) {
  if (!file.name.empty()) return file.name;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = prefixFor(directory, base) + randomSuffix();
    if (fileSystemExtensions().nameUnnamed(file.fd.get(), name)) {
      file.name = name;
      return name;
    }
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// A writer keeps its lock until the rename is done and its descriptor closed; the kernel drops
// the lock of a killed one. So a file whose lock can be taken has no writer any more. The
// inode is compared before removing, so a file renamed or replaced meanwhile is left alone.
void removeStaleTemporaries(const std::string& directory, const std::string& base) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return;
  const uid_t self = ::geteuid();
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!isTemporaryName(name, base)) continue;
    const std::string path = directory + "/" + name;
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) continue;
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != self) {
      continue;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || !sameFile(named, opened)) continue;
    ::unlink(path.c_str());
  }
  ::closedir(dir);
}

}  // namespace dv::platform::posix
