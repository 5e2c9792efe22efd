#include "platform/linux/atomic_file.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/posix/temporary_files.h"

namespace dv::platform::gtk {
namespace {

std::string failure(const char* verb, const std::string& path, int error) {
  return std::string(verb) + " " + path + ": " + std::system_category().message(error);
}

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<std::string> makeDirectories(const std::string& directory) {
  if (directory.empty()) return std::nullopt;
  if (g_mkdir_with_parents(directory.c_str(), 0700) != 0) {
    return failure("Cannot create", directory, errno);
  }
  return std::nullopt;
}

namespace {

// Follows `path` through symbolic links (relative ones from the link's own directory) to the
// file a write should replace. A dangling link leads to the path it names, which the write
// then creates. A loop, or a chain longer than the kernel itself follows, gives ELOOP.
std::optional<std::string> resolveLinks(const std::string& path, int& error) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 2);
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length < 0) {
      error = errno;
      return std::nullopt;
    }
    // Changed between lstat and readlink, or longer than it said: look again.
    if (static_cast<std::size_t>(length) >= target.size()) continue;
    std::string next(target.data(), static_cast<std::size_t>(length));
    if (next.empty()) {
      error = ENOENT;
      return std::nullopt;
    }
    if (next[0] != '/') {
      const std::size_t slash = current.find_last_of('/');
      next = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + next;
    }
    current = std::move(next);
  }
  error = ELOOP;
  return std::nullopt;
}

void splitPath(const std::string& path, std::string& directory, std::string& base) {
  const std::size_t slash = path.find_last_of('/');
  directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  base = slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::string> writeFileAtomically(const std::string& path, std::string_view contents,
                                               unsigned mode) {
  int error = 0;
  const std::optional<std::string> target = resolveLinks(path, error);
  if (!target) return failure("Cannot write", path, error);
  std::string directory;
  std::string base;
  splitPath(*target, directory, base);

  std::optional<posix::TemporaryFile> file = posix::createTemporary(directory, base, mode);
  if (!file) return failure("Cannot write", path, errno);
  if (!writeAll(file->fd.get(), contents)) error = errno;
  if (error == 0 && ::fsync(file->fd.get()) != 0) error = errno;
  if (error == 0 && !posix::renameTemporary(*file, directory, base, *target)) error = errno;
  if (error != 0 && !file->name.empty()) ::unlink(file->name.c_str());
  // The lock goes with the descriptor, after the rename: a sweep never sees our name unlocked.
  if (::close(file->fd.release()) != 0 && error == 0) error = errno;
  if (error != 0) return failure("Cannot write", path, error);
  return std::nullopt;
}

void removeStaleTemporaries(const std::string& path) {
  int error = 0;
  const std::optional<std::string> target = resolveLinks(path, error);
  if (!target) return;
  std::string directory;
  std::string base;
  splitPath(*target, directory, base);
  posix::removeStaleTemporaries(directory, base);
}

}  // namespace dv::platform::gtk
