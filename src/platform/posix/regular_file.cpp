#include "platform/posix/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "i18n/i18n.h"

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
    // TRANSLATORS: {0} is a file's path, {1} the system's reason.
    result.message =
        i18n::fill(_("Cannot read {0}: {1}"), {path, std::system_category().message(error)});
  }
  return result;
}

template <typename Result>
Result notRegular(const std::string& path, mode_t mode) {
  Result result;
  result.problem = FileProblem::notRegular;
  // TRANSLATORS: {0} is a file's path, {1} what it is ("a directory", "a FIFO").
  result.message =
      i18n::fill(_("Cannot read {0}: it is {1}, not a regular file; it counts as absent"),
                 {path, describeFileType(mode)});
  return result;
}

}  // namespace

std::string describeFileType(unsigned mode) {
  const auto type = static_cast<mode_t>(mode);
  // TRANSLATORS: what a file is, put into "Cannot read …: it is {1}, not a regular file".
  if (S_ISREG(type)) return _("a regular file");
  if (S_ISDIR(type)) return _("a directory");
  if (S_ISFIFO(type)) return _("a FIFO");
  if (S_ISSOCK(type)) return _("a socket");
  if (S_ISCHR(type)) return _("a character device");
  if (S_ISBLK(type)) return _("a block device");
  if (S_ISLNK(type)) return _("a symbolic link");
  return _("a file of unknown type");
}

OpenedFile openRegularFile(const std::string& path) {
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer (a socket does not open at
  // all); on a regular file it changes nothing. O_NOCTTY: a terminal never becomes ours. What
  // was opened is looked at before a byte is read, so no check can be raced past.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) {
    // A socket cannot be opened (ENXIO): name it as what it is, not as "No such device".
    struct stat info {};
    if (errno == ENXIO && ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      return notRegular<OpenedFile>(path, info.st_mode);
    }
    return failed<OpenedFile>(path, errno);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return failed<OpenedFile>(path, errno);
  if (!S_ISREG(info.st_mode)) return notRegular<OpenedFile>(path, info.st_mode);
  OpenedFile opened;
  opened.fd = std::move(fd);
  opened.size = static_cast<std::size_t>(info.st_size);
  return opened;
}

FileContents readRegularFile(const std::string& path) {
  OpenedFile file = openRegularFile(path);
  FileContents result;
  result.problem = file.problem;
  result.message = std::move(file.message);
  if (!file.ok()) return result;
  result.bytes.resize(file.size);
  std::size_t have = 0;
  while (have < file.size) {
    const ssize_t got = ::read(file.fd.get(), result.bytes.data() + have, file.size - have);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return failed<FileContents>(path, errno);
    }
    have += static_cast<std::size_t>(got);
  }
  result.bytes.resize(have);
  return result;
}

}  // namespace dv::platform::posix
