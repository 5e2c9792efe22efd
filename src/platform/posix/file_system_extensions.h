#pragma once

// What a file system may offer beyond POSIX for writing a file into place. Each answer of the
// portable set (this class as it is) is "not offered here", and every caller has a POSIX way
// for that case; a system that has more (kernel::linuxFileSystemExtensions) overrides them.

#include <string>

#include "platform/posix/spawn_setup.h"

namespace dv::platform::posix {

class FileSystemExtensions {
 public:
  virtual ~FileSystemExtensions() = default;
  // A new file in `directory` that has no name yet, open for writing, with `mode` (before the
  // umask). Invalid, with errno EOPNOTSUPP, where the file system has no such files; any other
  // errno is the directory's own failure.
  virtual FileDescriptor openUnnamed(const std::string& directory, unsigned mode) const;
  // Gives the file openUnnamed made the name `path`. False with errno on failure (EEXIST: the
  // name is taken).
  virtual bool nameUnnamed(int fd, const std::string& path) const;
  // Renames `from` to `to` unless `to` exists: 0, or an errno (EEXIST: it does; EINVAL: the
  // file system cannot refuse in one step).
  virtual int renameNoReplace(const std::string& from, const std::string& to) const;
  // Swaps the files named `a` and `b` in one step: 0, or an errno (EINVAL: not offered).
  virtual int renameExchange(const std::string& a, const std::string& b) const;
};

// The extensions that temporary files and atomic writes use: the portable set until the program
// switches others on with useFileSystemExtensions, once, where it is composed and before any
// write. `extensions` must stay for the process's life.
const FileSystemExtensions& fileSystemExtensions();
void useFileSystemExtensions(const FileSystemExtensions& extensions);

}  // namespace dv::platform::posix
