/*
 * Checks diagnostic output at the descriptor level: the log through a redirected standard error,
 * and writeDiagnosticLine through a packet socket and a pipe. Each read loop ends only when the
 * write end is closed, so closing it has to come before waiting for the reader to finish.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/posix/diagnostics.h"
#include "platform/posix/posix_platform.h"

namespace dv::platform::posix {
namespace {

// What `write` puts on standard error, read back through a pipe standing in for it.
std::string standardErrorOf(void (*write)()) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return "<no pipe>";
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(pipeEnds[1], STDERR_FILENO);
  // Nothing reads until this returns, so the output must fit in the pipe's buffer; more would
  // block here for good.
  write();
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  ::close(pipeEnds[1]);
  std::string text;
  char buffer[256];
  // Both descriptors of the write end are gone by now, one replaced by the restoring dup2 and one
  // closed, so read() reaches end of file.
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

// A packet socket keeps each write(2) as one message: what one read gets is what one write sent.
TEST(DiagnosticLine, IsOneWriteHoldingTheNameOnceAndTheLineBreak) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
  writeDiagnosticLine(ends[1], "duruduze-vav-windows", "cannot open the display");
  writeDiagnosticLine(ends[1], "duruduze-vav", std::string(3000, 'x'));
  ::close(ends[1]);
  std::vector<std::string> messages;
  // Larger than the longest message (14 + 3000 + 1 = 3015 bytes), because a packet read into a
  // smaller buffer loses the rest.
  char buffer[8192];
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
    messages.emplace_back(buffer, n);
  ::close(ends[0]);
  EXPECT_EQ(messages, (std::vector<std::string>{"duruduze-vav-windows: cannot open the display\n",
                                                "duruduze-vav: " + std::string(3000, 'x') + "\n"}));
}

// Two threads writing at once into one pipe, as the resident's threads share standard error:
// every line arrives whole, none cut into by the other's.
TEST(DiagnosticLine, LinesFromTwoThreadsDoNotInterleave) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  constexpr int kLines = 2000;
  // Each line is 4 + 1500 + 1 = 1505 bytes, within Linux's PIPE_BUF of 4096, up to which a single
  // pipe write is atomic.
  const std::string first(1500, 'a');
  const std::string second(1500, 'b');
  std::string received;
  // The 4000 lines come to about 6 MB, far more than a pipe holds by default, so they must be
  // drained while the writers run.
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) received.append(buffer, n);
  });
  {
    auto writer = [&](const std::string& text) {
      for (int i = 0; i < kLines; ++i) writeDiagnosticLine(ends[1], "dv", text);
    };
    std::thread one(writer, first);
    std::thread two(writer, second);
    one.join();
    two.join();
  }
  ::close(ends[1]);
  // The reader thread owns received until this join.
  reader.join();
  ::close(ends[0]);
  int ones = 0;
  int twos = 0;
  std::size_t start = 0;
  for (std::size_t end; (end = received.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = received.substr(start, end - start);
    if (line == "dv: " + first) {
      ++ones;
    } else if (line == "dv: " + second) {
      ++twos;
    } else {
      ADD_FAILURE() << "a line cut into: " << line.substr(0, 80) << "…";
      return;
    }
  }
  // Holds only if the last byte received was a line break, with no partial line after it.
  EXPECT_EQ(start, received.size());
  EXPECT_EQ(ones, kLines);
  EXPECT_EQ(twos, kLines);
}

}  // namespace
}  // namespace dv::platform::posix
