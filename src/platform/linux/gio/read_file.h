#pragma once

#include <glib.h>

#include <optional>
#include <string>

namespace dv::platform::gio {

// The bytes of the file at `path` when it is a regular file (symbolic links followed),
// read without ever blocking (posix::readRegularFile); nothing when it is missing, or is a FIFO,
// a socket, a device, a directory or unreadable. What is wrong with a file that is there goes to
// standard error as one line naming it. Files read at every use would say it at every use, so
// `told` keeps the last line said for this path: the same problem is told once, and again only
// after the file was fine in between. A null `told` says nothing, for a caller whose next step
// says what matters (a write refuses the same file in words of its own).
std::optional<std::string> readFileOrTell(const std::string& path, std::string* told);

// Loads `file` from the key file at `path`, read as readFileOrTell() reads it. False when
// there is nothing to read or it does not parse; what `file` then holds is not to be used.
bool loadKeyFile(GKeyFile* file, const std::string& path, GKeyFileFlags flags, std::string* told);

}  // namespace dv::platform::gio
