// The POSIX child-process runner: what reaches the child, what comes back, launch failures.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/posix_platform.h"
#include "support/process_support.h"

namespace dv::platform::posix {
namespace {

using testing::fixture;
using testing::splitNulTerminated;

class ChildProcessesTest : public ::testing::Test {
 protected:
  // Every run reaps its child, whatever path it took.
  void TearDown() override { EXPECT_TRUE(testing::hasNoChildren()); }

  // Runs with a small fixed environment, so results do not depend on the variables of whoever
  // started the tests. The request keeps its default timeout and output limit; tests that need
  // others build their own.
  CaptureResult run(const std::string& executable, std::vector<std::string> arguments = {},
                    bool mergeStderr = true) {
    CaptureRequest request;
    request.executable = executable;
    request.arguments = std::move(arguments);
    request.environment = {"PATH=/usr/bin:/bin", "LANG=C"};
    request.mergeStderr = mergeStderr;
    return children->runAndCapture(request);
  }

  std::unique_ptr<ChildProcesses> children = testing::linuxChildProcesses();
  testing::TempDir dir;
};

TEST_F(ChildProcessesTest, ArgumentsReachTheToolAsItsArgumentVectorWithoutAShell) {
  // A shell would alter nearly all of these: it would split on spaces, expand $HOME and *, drop
  // the empty argument and treat ; | & as operators.
  const std::vector<std::string> arguments = {
      "two words", "it's", "\"quoted\"", "$HOME", "*", "", "back\\slash", "ünïcødé", "a;b|c&"};
  const auto result = run(fixture("print_args.sh"), arguments);
  ASSERT_EQ(result.launchError, std::nullopt);
  // The script prints its own path ahead of its arguments, so the expected list starts with it.
  std::vector<std::string> expected = {fixture("print_args.sh")};
  expected.insert(expected.end(), arguments.begin(), arguments.end());
  EXPECT_EQ(splitNulTerminated(result.output), expected);
  EXPECT_FALSE(result.timedOut);
  EXPECT_FALSE(result.truncated);
}

// The one addition marks the run, so that what the run leaves behind can be told apart from
// every other process later; each run has a marker of its own.
TEST_F(ChildProcessesTest, ChildGetsExactlyTheGivenEnvironmentAndItsRunMarker) {
  CaptureRequest request;
  request.executable = "/usr/bin/env";
  // With -0 env ends each entry with NUL instead of a newline, so the value of LINES, which
  // contains a newline, stays one entry.
  request.arguments = {"-0"};
  request.environment = {"A=1", "SPACED=two words", "EQUALS=x=y", "LINES=first\nsecond"};
  std::vector<std::string> markers;
  for (int run = 0; run < 2; ++run) {
    const auto result = children->runAndCapture(request);
    ASSERT_EQ(result.launchError, std::nullopt) << *result.launchError;
    std::vector<std::string> seen = splitNulTerminated(result.output);
    // Fatal, because back() and pop_back() below need a non-empty list. The extra one is the
    // marker, which has to come after the given entries.
    ASSERT_EQ(seen.size(), request.environment.size() + 1);
    EXPECT_TRUE(seen.back().starts_with("DURUDUZE_VAV_RUN=" + std::to_string(::getpid()) + "-"))
        << seen.back();
    markers.push_back(seen.back());
    seen.pop_back();
    EXPECT_EQ(seen, request.environment);
  }
  // Both runs come from this process, so the pid part is equal and the difference must lie after
  // the dash.
  EXPECT_NE(markers[0], markers[1]);
}

TEST_F(ChildProcessesTest, StandardInputIsTheNullDevice) {
  // /proc/self is resolved inside the child, so the link read is the child's own descriptor 0 and
  // not the test's.
  const auto result = run("/usr/bin/readlink", {"/proc/self/fd/0"});
  EXPECT_EQ(result.output, "/dev/null\n");
}

TEST_F(ChildProcessesTest, StandardErrorIsInterleavedOrDiscarded) {
  // This order survives only if both streams share one pipe; reading two pipes would lose the
  // sequence of the writes.
  EXPECT_EQ(run(fixture("mixed_streams.sh"), {}, true).output, "out1\nerr1\nout2\nerr2\n");
  EXPECT_EQ(run(fixture("mixed_streams.sh"), {}, false).output, "out1\nout2\n");
}

TEST_F(ChildProcessesTest, OutputOfAFailingToolIsKept) {
  const auto result = run(fixture("exit_with_output.sh"));
  EXPECT_EQ(result.launchError, std::nullopt);
  EXPECT_EQ(result.output, "partial report\n");
  // A non-zero exit is a result and not a launch error, and the status is passed on as the tool
  // gave it.
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_EQ(result.terminatingSignal, std::nullopt);
}

TEST_F(ChildProcessesTest, HowTheChildEndedIsReported) {
  EXPECT_EQ(run("/bin/true").exitStatus, 0);
  CaptureRequest request;
  request.executable = fixture("print_then_sleep.sh");
  request.arguments = {"hello", "30"};
  request.timeout = std::chrono::duration<double>(0.2);
  const CaptureResult stopped = children->runAndCapture(request);
  EXPECT_TRUE(stopped.timedOut);
  // A child ended by a signal has no exit status, so the two fields exclude each other. SIGTERM
  // here also shows that the escalation to SIGKILL was not needed.
  EXPECT_EQ(stopped.exitStatus, std::nullopt);
  EXPECT_EQ(stopped.terminatingSignal, SIGTERM);
}

// Builds the text expected from repeat_output.sh: whole lines up to the byte count, cut there,
// between prefix and suffix. With "<", "abc", 6 and ">" the loop grows the text to 9 characters,
// the cut leaves 7, and the result is "<abc", a newline, "ab" and ">".
std::string repeated(const std::string& prefix, const std::string& line, std::size_t bytes,
                     const std::string& suffix) {
  std::string text = prefix;
  const std::string unit = line + "\n";
  while (text.size() < prefix.size() + bytes) text += unit;
  text.resize(prefix.size() + bytes);
  return text + suffix;
}

TEST_F(ChildProcessesTest, OutputLargerThanAPipeBufferIsReadWhileTheToolRuns) {
  // One MiB is far more than a Linux pipe holds by default, so a runner that waited for the exit
  // before reading would leave the tool blocked until its timeout.
  const auto result = run(fixture("repeat_output.sh"), {"<", "abcdefg", "1048576", ">end"});
  EXPECT_FALSE(result.timedOut);
  EXPECT_FALSE(result.truncated);
  EXPECT_EQ(result.output.size(), 1 + 1048576 + 4u);
  // Compared inside EXPECT_TRUE so that a mismatch does not print a megabyte of text.
  EXPECT_TRUE(result.output == repeated("<", "abcdefg", 1048576, ">end"));
}

TEST_F(ChildProcessesTest, OutputBeyondTheLimitIsDrainedAndDropped) {
  CaptureRequest request;
  request.executable = fixture("repeat_output.sh");
  request.arguments = {"", "0123456789", "1048576", "end"};
  request.environment = {"PATH=/usr/bin:/bin"};
  request.maxOutputBytes = 100000;
  const auto result = children->runAndCapture(request);
  EXPECT_TRUE(result.truncated);
  // Had the reading stopped at the limit, the tool would have blocked on a full pipe.
  EXPECT_FALSE(result.timedOut);
  // Exactly the first 100000 bytes are kept. Lines are 11 bytes long, so that is 9090 whole lines
  // (99990 bytes) and ten digits of the next, without its newline.
  EXPECT_TRUE(result.output == repeated("", "0123456789", 1048576, "end").substr(0, 100000));
}

// One launch that must fail, with the errno value whose text the runner has to report.
struct LaunchFailure {
  const char* name;
  const char* executable;  // relative names are placed in the test directory
  int expectedError;
};

void PrintTo(const LaunchFailure& c, std::ostream* out) {
  *out << c.name;
}

class LaunchFailureTest : public ChildProcessesTest,
                          public ::testing::WithParamInterface<LaunchFailure> {};

TEST_P(LaunchFailureTest, IsReportedWithAReadableDescription) {
  testing::writeFile(dir / "not-executable", "#!/bin/sh\necho hi\n", 0644);
  // Executable but without a "#!" line, so the kernel refuses it with ENOEXEC. Falling back to a
  // shell, as execvp does, would hide that error.
  testing::writeFile(dir / "bad-format", "this is no program\n", 0755);
  testing::makeDirectories(dir / "directory");
  const std::string name = GetParam().executable;
  // Empty, absolute and bare "sh" names go through unchanged; "bad-format" becomes a path in the
  // test directory. Joining "sh" to that directory as well would make it a missing file and prove
  // nothing about PATH.
  const std::string executable = name.empty() || name[0] == '/' || name == "sh" ? name : dir / name;
  const auto result = run(executable);
  EXPECT_EQ(result.launchError, std::strerror(GetParam().expectedError));
  EXPECT_EQ(result.output, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchFailureTest,
    ::testing::Values(LaunchFailure{"missing", "/nonexistent/dir/glimmet", ENOENT},
                      LaunchFailure{"notExecutable", "not-executable", EACCES},
                      LaunchFailure{"badFormat", "bad-format", ENOEXEC},
                      LaunchFailure{"directory", "directory", EACCES},
                      // Run as is: a bare name is not looked up on PATH.
                      LaunchFailure{"bareName", "sh", ENOENT}, LaunchFailure{"empty", "", ENOENT}),
    [](const auto& info) { return std::string(info.param.name); });

// The three kinds of failure take turns, so each is repeated at least 333 times and even one
// descriptor lost per failure would show in the count.
TEST_F(ChildProcessesTest, AThousandFailedLaunchesLeaveNoZombieAndNoDescriptor) {
  testing::writeFile(dir / "not-executable", "#!/bin/sh\n", 0644);
  testing::writeFile(dir / "bad-format", "garbage\n", 0755);
  const std::vector<std::string> failing = {dir / "missing", dir / "not-executable",
                                            dir / "bad-format"};
  run(failing[0]);  // anything opened once per process is open before counting
  const int before = testing::openDescriptorCount();
  for (int i = 0; i < 1000; ++i) {
    const auto result = run(failing[i % failing.size()]);
    ASSERT_TRUE(result.launchError.has_value()) << i;
  }
  EXPECT_EQ(testing::openDescriptorCount(), before);
  EXPECT_TRUE(testing::hasNoChildren());
}

}  // namespace
}  // namespace dv::platform::posix
