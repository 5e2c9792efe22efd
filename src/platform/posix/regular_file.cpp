#include "platform/posix/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace dv::platform::posix {
namespace {

// ENOTDIR: a part of the path is a file, so nothing can be at the path itself.
bool meansMissing(int error) {
  return error == ENOENT || error == ENOTDIR;
}

template <typename Result>
Result failed(const std::string& path, int error) {
  Result result;
  result.problem = meansMissing(error) ? FileProblem::missing : FileProblem::unreadable;
  if (result.problem == FileProblem::unreadable) {
    result.message = "Cannot read " + path + ": " + std::system_category().message(error);
  }
  return result;
}

template <typename Result>
Result notRegular(const std::string& path, mode_t mode) {
  Result result;
  result.problem = FileProblem::notRegular;
  result.message = "Cannot read " + path + ": it is " + describeFileType(mode) +
                   ", not a regular file; it counts as absent";
  return result;
}

}  // namespace

std::string describeFileType(unsigned mode) {
  const auto type = static_cast<mode_t>(mode);
  if (S_ISREG(type)) return "a regular file";
  if (S_ISDIR(type)) return "a directory";
  if (S_ISFIFO(type)) return "a FIFO";
  if (S_ISSOCK(type)) return "a socket";
  if (S_ISCHR(type)) return "a character device";
  if (S_ISBLK(type)) return "a block device";
  if (S_ISLNK(type)) return "a symbolic link";
  return "a file of unknown type";
}

OpenedFile openRegularFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return failed<OpenedFile>(path, errno);
  if (!S_ISREG(info.st_mode)) return notRegular<OpenedFile>(path, info.st_mode);
  // O_NONBLOCK only matters when the file was swapped for a FIFO or a device since the stat;
  // on a regular file it changes nothing. O_NOCTTY: a terminal swapped in never becomes ours.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return failed<OpenedFile>(path, errno);
  if (::fstat(fd.get(), &info) != 0) return failed<OpenedFile>(path, errno);
  if (!S_ISREG(info.st_mode)) return notRegular<OpenedFile>(path, info.st_mode);
  OpenedFile opened;
  opened.fd = std::move(fd);
  return opened;
}

FileContents readRegularFile(const std::string& path) {
  OpenedFile file = openRegularFile(path);
  FileContents result;
  result.problem = file.problem;
  result.message = std::move(file.message);
  if (!file.ok()) return result;
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t got = ::read(file.fd.get(), buffer, sizeof buffer);
    if (got == 0) return result;
    if (got < 0) {
      if (errno == EINTR) continue;
      return failed<FileContents>(path, errno);
    }
    result.bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace dv::platform::posix
