#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace dv::platform::posix {

// Replaces `path` by a file holding exactly `contents`: written to a temporary file in the same
// directory, flushed to disk, then renamed over `path`, so a reader sees the old file or the new
// one, never a part. When `path` is a symbolic link (a dotfile manager's, say), the file it leads
// to is replaced and the link stays; a dangling link's target is created. Only a regular file is
// ever replaced: when the path or its link leads to a FIFO, a socket, a device or a directory,
// everything stays as it is and the answer is "Cannot write <path>: it leads to <target>, a
// socket, not a regular file; left as it is" (or "it is a socket, ..." without a link). The
// directory must exist. A failure says "Cannot write <path>: <strerror>", with no
// temporary file left behind. A process killed meanwhile leaves at most a temporary that
// removeStaleTemporaries(path) recognises.
//
// Not GLib's g_file_set_contents_full: it replaces a symbolic link by a plain file, and a process
// killed during its write leaves "<path>.XXXXXX" unlocked, which a sweep cannot tell from the
// temporary of a second instance writing at that moment.
Result writeFileAtomically(const std::string& path, std::string_view contents,
                           unsigned mode = 0644);

// Removes the temporaries that writes of `path` by killed processes left behind; never one that
// a live writer holds. Best effort.
void removeStaleTemporaries(const std::string& path);

}  // namespace dv::platform::posix
