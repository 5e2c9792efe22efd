#include "platform/linux/kernel/file_system_extensions.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>  // renameat2

namespace dv::platform::kernel {
namespace {

class LinuxFileSystemExtensions final : public posix::FileSystemExtensions {
 public:
  posix::FileDescriptor openUnnamed(const std::string& directory, unsigned mode) const override {
    posix::FileDescriptor fd(
        ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode)));
    // File systems without O_TMPFILE say EOPNOTSUPP, or EISDIR or EINVAL on older kernels.
    if (!fd.valid() && (errno == EISDIR || errno == EINVAL)) errno = EOPNOTSUPP;
    return fd;
  }

  // linkat through /proc/self/fd needs no privilege; AT_EMPTY_PATH is the way where /proc is not
  // mounted (it needs CAP_DAC_READ_SEARCH on older kernels).
  bool nameUnnamed(int fd, const std::string& path) const override {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return true;
    }
    if (errno == EEXIST) return false;
    return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
  }

  int renameNoReplace(const std::string& from, const std::string& to) const override {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0
                                                                                            : errno;
  }

  int renameExchange(const std::string& a, const std::string& b) const override {
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0 ? 0 : errno;
  }
};

}  // namespace

const posix::FileSystemExtensions& linuxFileSystemExtensions() {
  static const LinuxFileSystemExtensions extensions;
  return extensions;
}

}  // namespace dv::platform::kernel
