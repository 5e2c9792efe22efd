#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/posix/posix_platform.h"
#include "platform/posix/regular_file.h"
#include "platform/posix/spawn_setup.h"
#include "platform/posix/temporary_files.h"

namespace dv::platform::posix {
namespace {

bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool copyBytes(int from, int to) {
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!writeAll(to, buffer.data(), static_cast<std::size_t>(got))) return false;
  }
}

bool syncFile(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

std::string baseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.empty() ? std::string("file") : name;
}

class PosixFileSystem final : public FileSystem {
 public:
  bool isExecutableFile(const std::string& path) const override {
    struct stat info {};
    // stat follows links: a link to an executable is one; a dangling link is not.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
  }

  bool createDirectories(const std::string& path) override {
    if (path.empty()) return false;
    // Like mkdir -p: each prefix in turn. Errors on the way (an existing parent we may not
    // write to reports EACCES on some systems) are not decisive; the final check is.
    for (std::size_t end = 1; end <= path.size(); ++end) {
      if (end < path.size() && path[end] != '/') continue;
      if (path[end - 1] == '/') continue;
      ::mkdir(path.substr(0, end).c_str(), 0777);  // the umask decides the mode
    }
    return isDirectory(path);
  }

  bool remove(const std::string& path) override { return std::remove(path.c_str()) == 0; }

  std::optional<std::string> copyToTemporary(const std::string& source,
                                             const std::string& directory) override {
    // The shipped tool is a regular file or nothing to copy: never a wait on a FIFO.
    const OpenedFile in = openRegularFile(source);
    if (!in.ok()) return std::nullopt;
    // Written without a name where the file system allows it, so a kill during the copy leaves
    // nothing behind; the name appears only once the copy is complete and on disk.
    const std::string base = baseName(source);
    std::optional<TemporaryFile> out = createTemporary(directory, base, 0600);
    if (!out) return std::nullopt;
    std::optional<std::string> name;
    if (copyBytes(in.fd.get(), out->fd.get()) && syncFile(out->fd.get())) {
      name = nameTemporary(*out, directory, base);
    }
    // A failed close can mean lost data on some file systems: it counts as a failed copy.
    const bool closed = ::close(out->fd.release()) == 0;
    if (!name || !closed) {
      if (!out->name.empty()) ::unlink(out->name.c_str());
      return std::nullopt;
    }
    return name;
  }

  void removeStaleTemporaries(const std::string& directory, const std::string& source) override {
    posix::removeStaleTemporaries(directory, baseName(source));
  }

  // symlink(2) never replaces an existing name, so a name taken by someone else is simply
  // tried again under another one.
  std::optional<std::string> symlinkToTemporary(const std::string& target,
                                                const std::string& directory) override {
    std::random_device seed;
    std::mt19937 pick(seed());
    for (int attempt = 0; attempt < 64; ++attempt) {
      const std::string name =
          directory + "/." + baseName(target) + ".link" + std::to_string(pick() % 1000000000u);
      if (::symlink(target.c_str(), name.c_str()) == 0) return name;
      if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
  }

  bool setPermissions(const std::string& path, unsigned mode) override {
    return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
  }

  bool rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0;
  }
};

}  // namespace

std::unique_ptr<FileSystem> makeFileSystem() {
  return std::make_unique<PosixFileSystem>();
}

}  // namespace dv::platform::posix
