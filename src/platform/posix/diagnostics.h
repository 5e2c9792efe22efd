#pragma once

// The one way either process writes a diagnostic line to standard error. Both processes use it,
// as does the Log service, so every line carries its program's name once and lines written at
// the same moment by different threads never run into each other.

#include <string_view>

namespace dv::platform::posix {

// Writes "<program>: <text>\n" to `fd` in one write(2) (resumed only after a partial write,
// which a pipe does not do below PIPE_BUF bytes), so concurrent lines stay whole. `text` holds
// no line break. A line that cannot be written is dropped: there is nowhere else to say so.
void writeDiagnosticLine(int fd, std::string_view program, std::string_view text);

// The same on standard error.
void writeDiagnosticLine(std::string_view program, std::string_view text);

}  // namespace dv::platform::posix
