#pragma once

// The small file steps more than one service takes; each was written twice before.

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/result.h"

namespace dv::platform::posix {

// True for a directory, or a link to one.
bool isDirectory(const std::string& path);

// True only for an existing regular file (or a link to one) that the current user may execute.
bool isExecutableFile(const std::string& path);

// Writes all of `data`, resuming after interrupted and partial writes. False on an error, with
// errno set by write(2).
bool writeAll(int fd, std::string_view data);

// Like mkdir -p: creates `path` and its missing parents, the new ones with `mode` (before the
// umask). An error on the way is not decisive (an existing parent we may not write to reports
// EACCES on some systems); ok when `path` is a directory afterwards. A failure says
// "Cannot create <path>: <strerror>", ENOTDIR's words when something that is not a directory is
// in the way.
Result makeDirectories(const std::string& path, mode_t mode);

}  // namespace dv::platform::posix
