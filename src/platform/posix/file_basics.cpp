#include "platform/posix/file_basics.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "i18n/i18n.h"

namespace dv::platform::posix {

bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  // stat follows links: a link to an executable is one; a dangling link is not.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;  // no progress: never spin on it
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

Result makeDirectories(const std::string& path, mode_t mode) {
  if (path.empty()) return Result::failure(_("Cannot create an empty path"));
  // The first step that left no directory behind is the one that explains a failure.
  int error = 0;
  for (std::size_t end = 1; end <= path.size(); ++end) {
    if (end < path.size() && path[end] != '/') continue;
    if (path[end - 1] == '/') continue;
    const std::string prefix = path.substr(0, end);
    if (::mkdir(prefix.c_str(), mode) == 0 || error != 0) continue;
    const int failed = errno;
    if (!isDirectory(prefix)) error = failed == EEXIST ? ENOTDIR : failed;
  }
  if (isDirectory(path)) return Result::success();
  if (error == 0) error = ENOTDIR;
  // TRANSLATORS: {0} is a folder's path, {1} the system's reason.
  return Result::failure(
      i18n::fill(_("Cannot create {0}: {1}"), {path, std::system_category().message(error)}));
}

}  // namespace dv::platform::posix
