#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/posix/posix_platform.h"

namespace dv::platform::posix {
namespace {

// What `write` puts on standard error, read back through a pipe standing in for it.
std::string standardErrorOf(void (*write)()) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return "<no pipe>";
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(pipeEnds[1], STDERR_FILENO);
  write();
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  ::close(pipeEnds[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(pipeEnds[0]);
  return text;
}

TEST(StandardErrorLog, WritesEachMessageAsOneNamedLine) {
  EXPECT_EQ(standardErrorOf([] {
              const std::unique_ptr<Log> log = makeStandardErrorLog("duruduze-vav");
              log->line("cannot open https://example.com: no handler accepted the link");
              log->line("second");
            }),
            "duruduze-vav: cannot open https://example.com: no handler accepted the link\n"
            "duruduze-vav: second\n");
}

}  // namespace
}  // namespace dv::platform::posix
