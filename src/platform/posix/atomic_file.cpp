#include "platform/posix/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "i18n/i18n.h"
#include "platform/posix/file_basics.h"
#include "platform/posix/file_system_extensions.h"
#include "platform/posix/regular_file.h"
#include "platform/posix/temporary_files.h"

namespace dv::platform::posix {
namespace {

// `pattern`: "Cannot … {0}: {1}", the path and the system's reason.
std::string failure(const char* pattern, const std::string& path, int error) {
  return i18n::fill(pattern, {path, std::system_category().message(error)});
}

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

// How a write ended: an errno, or the type of what sits at the target when it is not a regular
// file (which the write then leaves as it is).
struct Outcome {
  int error = 0;
  mode_t refused = 0;
};

// A write replaces a regular file or creates one where nothing is; a FIFO, socket, device or
// directory at the target (as root, a link to /dev/zero) is never replaced. What is there is
// looked at first, and where the file system can swap two names in one step (RENAME_EXCHANGE) it
// is looked at again after the swap, where nothing can change it any more: a regular file goes,
// anything else is swapped back unharmed. Without the swap (NFS, some FUSE file systems) the look
// comes right before a plain rename. A file that appears where there was none is never replaced
// either (RENAME_NOREPLACE, or link(), which never replaces).
Outcome commit(TemporaryFile& file, const std::string& directory, const std::string& base,
               const std::string& target) {
  if (!nameTemporary(file, directory, base)) return {errno};
  const FileSystemExtensions& extensions = fileSystemExtensions();
  const std::string ours = file.name;
  for (int attempt = 0; attempt < 8; ++attempt) {
    struct stat there {};
    if (::lstat(target.c_str(), &there) != 0) {
      if (errno != ENOENT) return {errno};
      const int refused = extensions.renameNoReplace(ours, target);
      bool created = refused == 0;
      errno = refused;
      if (refused == EINVAL && ::link(ours.c_str(), target.c_str()) == 0) {
        ::unlink(ours.c_str());  // the file is in place; a name left here goes at the next sweep
        created = true;
      }
      if (created) {
        file.name.clear();
        return {};
      }
      if (errno == EEXIST) continue;  // something appeared meanwhile: look at it
      return {errno};
    }
    if (!S_ISREG(there.st_mode)) return {0, there.st_mode};
    if (const int swapError = extensions.renameExchange(ours, target); swapError != 0) {
      if (swapError == ENOENT) continue;  // gone meanwhile
      if (swapError != EINVAL) return {swapError};
      if (::rename(ours.c_str(), target.c_str()) != 0) return {errno};
      file.name.clear();
      return {};
    }
    // Our temporary name now holds what was at the target. A sweep of another instance may have
    // removed it already: it removes only regular files.
    struct stat was {};
    if (::lstat(ours.c_str(), &was) != 0 || S_ISREG(was.st_mode)) {
      ::unlink(ours.c_str());
      file.name.clear();
      return {};
    }
    if (extensions.renameExchange(ours, target) != 0) {
      // Cannot happen where the first swap worked; if it does, the target gets back what it
      // held, and our name, which no longer holds ours, is not removed.
      ::rename(ours.c_str(), target.c_str());
      file.name.clear();
    }
    return {0, was.st_mode};
  }
  return {EBUSY};
}

std::string refusal(const std::string& path, const std::string& target, mode_t type) {
  const std::string what = describeFileType(type);
  // TRANSLATORS: {0} is a file's path, {1} what it is ("a directory", "a FIFO").
  if (target == path) {
    return i18n::fill(_("Cannot write {0}: it is {1}, not a regular file; left as it is"),
                      {path, what});
  }
  // TRANSLATORS: {0} is a link's path, {1} the path it leads to, {2} what that is.
  return i18n::fill(_("Cannot write {0}: it leads to {1}, {2}, not a regular file; left as it is"),
                    {path, target, what});
}

}  // namespace

Result writeFileAtomically(const std::string& path, std::string_view contents, unsigned mode) {
  int error = 0;
  const std::optional<std::string> target = resolveLinks(path, error);
  if (!target) return Result::failure(failure(_("Cannot write {0}: {1}"), path, error));
  std::string directory;
  std::string base;
  splitPath(*target, directory, base);

  // Refused before anything is written, when that is plain already.
  struct stat there {};
  if (::lstat(target->c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
    return Result::failure(refusal(path, *target, there.st_mode));
  }

  std::optional<TemporaryFile> file = createTemporary(directory, base, mode);
  if (!file) return Result::failure(failure(_("Cannot write {0}: {1}"), path, errno));
  if (!writeAll(file->fd.get(), contents)) error = errno;
  if (error == 0 && ::fsync(file->fd.get()) != 0) error = errno;
  Outcome outcome;
  if (error == 0) outcome = commit(*file, directory, base, *target);
  if (outcome.error != 0) error = outcome.error;
  const bool failed = error != 0 || outcome.refused != 0;
  if (failed && !file->name.empty()) ::unlink(file->name.c_str());
  // The lock goes with the descriptor, after the rename: a sweep never sees our name unlocked.
  if (::close(file->fd.release()) != 0 && !failed) error = errno;
  if (outcome.refused != 0) return Result::failure(refusal(path, *target, outcome.refused));
  if (error != 0) return Result::failure(failure(_("Cannot write {0}: {1}"), path, error));
  return Result::success();
}

void removeStaleTemporaries(const std::string& path) {
  int error = 0;
  const std::optional<std::string> target = resolveLinks(path, error);
  if (!target) return;
  std::string directory;
  std::string base;
  splitPath(*target, directory, base);
  removeStaleTemporaries(directory, base);
}

}  // namespace dv::platform::posix
