#include "platform/linux/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace dv::platform::gtk {
namespace {

std::string failure(const char* verb, const std::string& path, int error) {
  return std::string(verb) + " " + path + ": " + std::strerror(error);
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
  for (std::size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1)) {
    std::string part = directory.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      return failure("Cannot create", part, errno);
    }
    if (slash == std::string::npos) break;
  }
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0) return failure("Cannot create", directory, errno);
  if (!S_ISDIR(info.st_mode)) return failure("Cannot create", directory, ENOTDIR);
  return std::nullopt;
}

std::optional<std::string> writeFileAtomically(const std::string& path, std::string_view contents,
                                               unsigned mode) {
  std::size_t slash = path.find_last_of('/');
  std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string pattern = directory + "." + base + ".XXXXXX";
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');

  int fd = ::mkstemp(temp.data());
  if (fd < 0) return failure("Cannot write", path, errno);
  int error = 0;
  if (!writeAll(fd, contents)) error = errno;
  if (error == 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.data(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.data());
    return failure("Cannot write", path, error);
  }
  return std::nullopt;
}

}  // namespace dv::platform::gtk
