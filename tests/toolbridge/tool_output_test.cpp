#include "toolbridge/tool_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tool_test_environment.h"
#include "toolbridge/glimmet.h"

namespace dv::toolbridge {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// Whatever its size, the output's own memory is gone afterwards, not merely emptied.
TEST(ReleaseOutput, FreesTheOutputWhateverItsSize) {
  for (std::size_t size : {std::size_t{0}, std::size_t{100}, kLargeOutput, 8 * kLargeOutput}) {
    std::string output(size, 'x');
    releaseOutput(output);
    EXPECT_TRUE(output.empty()) << size;
    EXPECT_EQ(output.capacity(), std::string().capacity()) << size;
  }
}

// Free memory handed back on several threads at once, as the first upkeep the process asks of
// its allocator, and the threads ending then: under a sanitizer whose allocator replaces the C
// library's, that upkeep must not reach the C library's, which aborts as the threads end. Only
// a fresh process shows it (any upkeep before sets everything up), so each round runs this test
// alone in a new copy of this program.
constexpr const char* kRaceRound = "DV_RELEASE_RACE_ROUND";

void returnFreeMemoryOnThreadsAtOnce() {
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&go] {
      while (!go) std::this_thread::yield();
      returnFreeMemory();
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();
}

// This test alone, in a new copy of this program, its standard output dropped: the wait status,
// or -1 when it could not start.
int statusOfAFreshRound(char* const environment[]) {
  char self[] = "/proc/self/exe";
  char filter[] = "--gtest_filter=ReturnFreeMemory.OnManyThreadsAtOnceInAFreshProcessEndsCleanly";
  char* argv[] = {self, filter, nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const bool started = posix_spawn(&pid, self, &actions, nullptr, argv, environment) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = -1;
  if (started && waitpid(pid, &status, 0) != pid) status = -1;
  return status;
}

TEST(ReturnFreeMemory, OnManyThreadsAtOnceInAFreshProcessEndsCleanly) {
  if (std::getenv(kRaceRound) != nullptr) {
    returnFreeMemoryOnThreadsAtOnce();
    return;
  }
  std::vector<std::string> environment{std::string(kRaceRound) + "=1"};
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  for (int round = 1; round <= 20; ++round) {
    const int status = statusOfAFreshRound(envp.data());
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "round " << round << " ended with status " << status;
  }
}

// VmRSS of this process, in bytes.
std::size_t residentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with("VmRSS:")) continue;
    std::istringstream fields(line.substr(6));
    std::size_t kib = 0;
    fields >> kib;
    return kib * 1024;
  }
  ADD_FAILURE() << "no VmRSS in /proc/self/status";
  return 0;
}

// A huge run as the application makes it: the tool's output read and decoded on a background
// thread of its own (as the pool's threads are), the result handed to this thread (as to the
// main loop) and copied once more there (as into the report window) before it is released.
struct HugeRun {
  const char* name;
  bool report;                         // a text report, else the status query
  std::vector<std::string> arguments;  // for repeat_output.sh: start, line, bytes, end
};

void PrintTo(const HugeRun& run, std::ostream* out) {
  *out << run.name;
}

class LargeOutputMemory : public ::testing::TestWithParam<HugeRun> {
 protected:
  void SetUp() override {
    mapLargeAllocations();
    tools.install("repeat_output.sh", tools.homeTool());
  }

  std::string runOnAThreadOfItsOwn(const std::vector<std::string>& arguments) {
    std::string result;
    std::thread([&] {
      const ToolEnvironment env = tools.env();
      std::string text = GetParam().report ? stripANSI(runGlimmetReport(env, arguments))
                                           : runGlimmet(env, arguments, false);
      result = std::move(text);
    }).join();
    return result;
  }

  testing::TestToolEnvironment tools;
};

// After each of three huge runs, the process is back within 1 MiB of where it was before the
// first: nothing the runs read, decoded or copied stays with the allocator.
TEST_P(LargeOutputMemory, GoesBackToTheSystemOnceTheRunIsDone) {
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
  GTEST_SKIP() << "measures the C library's own allocator";
#endif
  // Everything a run needs once per process (the thread's arena, the tool bridge's own state)
  // is in place before the count.
  std::string small = runOnAThreadOfItsOwn({"", "small", "100", ""});
  ASSERT_FALSE(small.empty());
  releaseOutput(small);
  const std::size_t before = residentBytes();

  for (int round = 1; round <= 3; ++round) {
    std::string text = runOnAThreadOfItsOwn(GetParam().arguments);
    ASSERT_GT(text.size(), 8 * kMiB) << round;
    std::string shown = text;  // the copy the window gets
    releaseOutput(shown);
    releaseOutput(text);
    const std::size_t after = residentBytes();
    EXPECT_LE(after, before + kMiB) << "round " << round << ": " << (after - before) / 1024
                                    << " KiB more than before the first huge run";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, LargeOutputMemory,
    ::testing::Values(
        // Past the size limit, so cut there; not a document the decoder would take.
        HugeRun{
            "statusDocumentOfTheSizeLimit", false, {"{\"junk\": \"", "xxxxxxx", "40000000", ""}},
        // Not valid UTF-8 and full of colour codes, so decoding and cleaning copy it; then a
        // plain one, as the earnings report is.
        HugeRun{"colouredReportWithBytesThatAreNotUtf8",
                true,
                {"\x1b[1mEarnings\x1b[0m\n", "\x1b[32m$1.23\x1b[0m caf\xe9", "16777216", "end"}},
        HugeRun{"plainReportOfTenMiB",
                true,
                {"Earnings\n", "2026-12-01  $1.23  ad 12345", "10485760", "end"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dv::toolbridge
