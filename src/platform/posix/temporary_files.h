#pragma once

// Files written under a temporary name and then renamed into place, made so that a process
// killed at any moment leaves as little as possible behind, and what it does leave can be
// recognised and removed safely at the next start.
//
// Where the file system allows it (FileSystemExtensions::openUnnamed) the new file has no name at
// all while it is written: it is given one only once complete, just before the rename, so only a
// kill in that instant leaves a name. Elsewhere it is written under its temporary name. Either way
// the name is ".<base>.XXXXXX" (six letters or digits) next to the final file, and the writer holds
// an exclusive flock on it until it is renamed; removeStaleTemporaries() removes only such files
// whose writer is gone.

#include <optional>
#include <string>

#include "platform/posix/spawn_setup.h"

namespace dv::platform::posix {

// A new file in `directory`, open for writing, locked, with `mode`. `base` is the final file's
// name. Nothing (errno set) on failure.
struct TemporaryFile {
  FileDescriptor fd;
  std::string name;  // empty while the file has no name yet
};
std::optional<TemporaryFile> createTemporary(const std::string& directory, const std::string& base,
                                             unsigned mode);

// Gives the file its temporary name when it has none yet, and returns that name; for callers
// that rename it themselves. Nothing on failure.
std::optional<std::string> nameTemporary(TemporaryFile& file, const std::string& directory,
                                         const std::string& base);

// Removes what killed writers left in `directory` for the final file named `base`: regular files
// of the current user named ".<base>.XXXXXX" that no live writer holds locked. Anything else,
// and any file whose lock is taken, is left alone. Best effort; never fails.
void removeStaleTemporaries(const std::string& directory, const std::string& base);

// The name of a temporary for `base`, as removeStaleTemporaries() recognises it.
bool isTemporaryName(const std::string& name, const std::string& base);

}  // namespace dv::platform::posix
