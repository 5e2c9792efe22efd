#pragma once

#include <optional>
#include <string>

#include "platform/result.h"

namespace dv::platform {

// The few file operations the application needs. Thread-safe. Paths are absolute.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // True only for an existing regular file that the current user may execute; never an error.
  virtual bool isExecutableFile(const std::string& path) const = 0;
  // Creates the directory and missing parents; ok when it exists afterwards.
  virtual Result createDirectories(const std::string& path) = 0;
  // Removes a file or link (not a non-empty directory).
  virtual Result remove(const std::string& path) = 0;
  // Copies `source` into a new, uniquely named file inside `directory` (same file system as
  // its final place, so a rename is atomic). Returns the new path; nothing on failure, with
  // no file left behind. The caller renames or removes it.
  virtual std::optional<std::string> copyToTemporary(const std::string& source,
                                                     const std::string& directory) = 0;
  // Removes what copyToTemporary(source, directory) calls of a process that was killed left in
  // `directory`; never a file another process is still writing, nor anything not made there.
  virtual void removeStaleTemporaries(const std::string& directory, const std::string& source) = 0;
  // Creates a new, uniquely named symbolic link to `target` inside `directory`, ready to be
  // renamed over its final place. Returns the link's path; nothing on failure.
  virtual std::optional<std::string> symlinkToTemporary(const std::string& target,
                                                        const std::string& directory) = 0;
  virtual Result setPermissions(const std::string& path, unsigned mode) = 0;
  // Atomically replaces `to` by `from`.
  virtual Result rename(const std::string& from, const std::string& to) = 0;
};

}  // namespace dv::platform
