// Signals: what the child starts with, and runs that keep working while signals interrupt
// every system call of the calling thread.

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>

#include "platform/posix/posix_platform.h"
#include "support/process_support.h"

namespace dv::platform::posix {
namespace {

using testing::fixture;

// The signal set on the "<field>:" line of a /proc/<pid>/status text (bit n-1 for signal n).
std::optional<std::uint64_t> statusMask(const std::string& status, const std::string& field) {
  for (const auto& line : testing::splitLines(status)) {
    if (line.rfind(field + ":", 0) == 0)
      return std::stoull(line.substr(field.size() + 1), nullptr, 16);
  }
  return std::nullopt;
}

// The signals an application can block or ignore. The C library reserves a few real-time
// signals for itself; its posix_spawn leaves those ignored in the child, and every program on
// the same C library installs its own handlers for them at start.
std::uint64_t applicationSignals() {
  std::uint64_t mask = 0;
  sigset_t probe;
  for (int signal = 1; signal <= 64 && signal < NSIG; ++signal) {
    sigemptyset(&probe);
    if (sigaddset(&probe, signal) == 0) mask |= std::uint64_t{1} << (signal - 1);
  }
  return mask;
}

TEST(ChildSignalStateTest, ChildStartsWithNoBlockedAndNoIgnoredSignals) {
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGCHLD);
  sigaddset(&blocked, SIGINT);
  sigset_t previousMask;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &previousMask), 0);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previousTerm {};
  struct sigaction previousPipe {};
  ASSERT_EQ(sigaction(SIGTERM, &ignore, &previousTerm), 0);
  ASSERT_EQ(sigaction(SIGPIPE, &ignore, &previousPipe), 0);

  CaptureRequest request;
  request.executable = "/bin/cat";
  request.arguments = {"/proc/self/status"};
  const auto result = testing::linuxChildProcesses()->runAndCapture(request);

  sigaction(SIGPIPE, &previousPipe, nullptr);
  sigaction(SIGTERM, &previousTerm, nullptr);
  pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);

  ASSERT_EQ(result.launchError, std::nullopt) << *result.launchError;
  EXPECT_EQ(statusMask(result.output, "SigBlk"), 0u);
  EXPECT_EQ(statusMask(result.output, "SigIgn").value_or(~0u) & applicationSignals(), 0u);
}

std::atomic<int> interruptions{0};
void countInterruption(int) {
  interruptions.fetch_add(1, std::memory_order_relaxed);
}

// Sends SIGUSR1, handled without SA_RESTART, to one thread until destroyed: every blocking call
// of that thread keeps failing with EINTR.
class SignalStorm {
 public:
  explicit SignalStorm(pthread_t target) {
    struct sigaction action {};
    action.sa_handler = countInterruption;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGUSR1, &action, &previous_);
    sender_ = std::thread([this, target] {
      while (!stop_.load()) {
        pthread_kill(target, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  ~SignalStorm() {
    stop_.store(true);
    sender_.join();
    sigaction(SIGUSR1, &previous_, nullptr);
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread sender_;
  struct sigaction previous_ {};
};

TEST(InterruptedRunTest, RunsCompleteWhileSignalsInterruptTheCallingThread) {
  auto children = testing::linuxChildProcesses();
  CaptureRequest slow;
  slow.executable = fixture("slow_lines.sh");
  slow.arguments = {"15"};
  slow.environment = {"PATH=/usr/bin:/bin"};
  CaptureRequest large = slow;
  large.executable = fixture("repeat_output.sh");
  large.arguments = {"", "abc", "2000000", "end"};
  CaptureRequest hanging = slow;
  hanging.executable = fixture("print_then_sleep.sh");
  hanging.arguments = {"first line", "30"};
  hanging.timeout = std::chrono::duration<double>(1);

  CaptureResult slowResult;
  CaptureResult largeResult;
  CaptureResult hangingResult;
  {
    SignalStorm storm(pthread_self());
    slowResult = children->runAndCapture(slow);
    largeResult = children->runAndCapture(large);
    hangingResult = children->runAndCapture(hanging);
  }
  EXPECT_GT(interruptions.load(), 0);

  std::string lines;
  for (int i = 0; i < 15; ++i) lines += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(slowResult.output, lines);
  std::string expectedLarge;
  while (expectedLarge.size() < 2000000) expectedLarge += "abc\n";
  EXPECT_TRUE(largeResult.output == expectedLarge + "end");
  EXPECT_FALSE(largeResult.timedOut);
  EXPECT_EQ(hangingResult.output, "first line\n");
  EXPECT_TRUE(hangingResult.timedOut);
  EXPECT_TRUE(testing::hasNoChildren());
}

}  // namespace
}  // namespace dv::platform::posix
