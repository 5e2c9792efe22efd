#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dv::platform::gtk {

// Creates `directory` and its missing parents (new ones with mode 0700). Nothing on success;
// otherwise "Cannot create <dir>: <strerror>".
std::optional<std::string> makeDirectories(const std::string& directory);

// Replaces `path` by a file holding exactly `contents`: written to a temporary file in the same
// directory, flushed to disk, then renamed over `path`, so a reader sees the old file or the new
// one, never a part. The directory must exist. Nothing on success; otherwise
// "Cannot write <path>: <strerror>", with no temporary file left behind.
std::optional<std::string> writeFileAtomically(const std::string& path, std::string_view contents,
                                               unsigned mode = 0644);

}  // namespace dv::platform::gtk
