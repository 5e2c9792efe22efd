/*
 * Joins program, text and line break in one string before writeAll sees it; the overload without a
 * descriptor passes standard error.
 */
#include "platform/posix/diagnostics.h"

#include <unistd.h>

#include <string>

#include "platform/posix/file_basics.h"

namespace dv::platform::posix {

void writeDiagnosticLine(int fd, std::string_view program, std::string_view text) {
  std::string line;
  // 3 is the colon, the space and the line break.
  line.reserve(program.size() + text.size() + 3);
  line.append(program).append(": ").append(text).push_back('\n');
  (void)writeAll(fd, line);
}

void writeDiagnosticLine(std::string_view program, std::string_view text) {
  writeDiagnosticLine(STDERR_FILENO, program, text);
}

}  // namespace dv::platform::posix
