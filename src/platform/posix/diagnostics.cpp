#include "platform/posix/diagnostics.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/posix/file_basics.h"

namespace dv::platform::posix {

void writeDiagnosticLine(int fd, std::string_view program, std::string_view text) {
  // A usual line is put together on the stack, so that saying what went wrong needs no memory
  // from the heap (it may be what ran out); a longer one is put together there.
  const std::size_t size = program.size() + text.size() + 3;
  char short_line[512];
  if (size <= sizeof short_line) {
    char* at = short_line;
    std::memcpy(at, program.data(), program.size());
    at += program.size();
    std::memcpy(at, ": ", 2);
    at += 2;
    std::memcpy(at, text.data(), text.size());
    at += text.size();
    *at++ = '\n';
    (void)writeAll(fd, std::string_view(short_line, static_cast<std::size_t>(at - short_line)));
    return;
  }
  std::string line;
  line.reserve(size);
  line.append(program).append(": ").append(text).push_back('\n');
  (void)writeAll(fd, line);
}

void writeDiagnosticLine(std::string_view program, std::string_view text) {
  writeDiagnosticLine(STDERR_FILENO, program, text);
}

}  // namespace dv::platform::posix
