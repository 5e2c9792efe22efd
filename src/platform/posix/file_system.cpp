#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/posix/file_basics.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/regular_file.h"
#include "platform/posix/spawn_setup.h"
#include "platform/posix/temporary_files.h"

namespace dv::platform::posix {
namespace {

bool copyBytes(int from, int to) {
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!writeAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(got)))) return false;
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
    return posix::isExecutableFile(path);
  }

  Result createDirectories(const std::string& path) override {
    return makeDirectories(path, 0777);  // the umask decides the mode
  }

  Result remove(const std::string& path) override {
    return Result::of(std::remove(path.c_str()) == 0);
  }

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

  Result setPermissions(const std::string& path, unsigned mode) override {
    return Result::of(::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0);
  }

  Result rename(const std::string& from, const std::string& to) override {
    return Result::of(::rename(from.c_str(), to.c_str()) == 0);
  }
};

}  // namespace

std::unique_ptr<FileSystem> makeFileSystem() {
  return std::make_unique<PosixFileSystem>();
}

}  // namespace dv::platform::posix
