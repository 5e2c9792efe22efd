// What a run leaves behind: processes that left its process group (a setsid daemon) are ended
// when the run ends, and Quit ends every run with everything it started, also a tool that
// ignores the terminate request. Waits use generous deadlines and assert no speed.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "platform/posix/posix_platform.h"
#include "support/process_support.h"

namespace dv::platform::posix {
namespace {

using testing::eventually;
using testing::fixture;

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// Gone for good: ended and reaped (a zombie would still answer signal 0).
bool gone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

class LeftoversTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_TRUE(eventually(testing::hasNoChildren)); }

  CaptureRequest request(const std::string& script, double timeoutSeconds) {
    CaptureRequest r;
    r.executable = fixture(script);
    r.arguments = {pidFile};
    r.environment = {"PATH=/usr/bin:/bin"};
    r.timeout = std::chrono::duration<double>(timeoutSeconds);
    return r;
  }

  pid_t escapedPid() const {
    return static_cast<pid_t>(std::atol(testing::readFile(pidFile).c_str()));
  }

  testing::TempDir dir;
  const std::string pidFile = dir / "escaped.pid";
  std::unique_ptr<ChildProcesses> children = testing::linuxChildProcesses();
};

TEST_F(LeftoversTest, AProcessThatLeftTheGroupIsEndedWhenItsRunEnds) {
  const CaptureResult result = children->runAndCapture(request("leaves_escaped_grandchild.sh", 60));
  EXPECT_EQ(result.output, "tool done\n");
  EXPECT_FALSE(result.timedOut);
  ASSERT_TRUE(exists(pidFile));
  const pid_t escaped = escapedPid();
  ASSERT_GT(escaped, 0);
  EXPECT_TRUE(eventually([&] { return gone(escaped); }));
}

// What a run leaves comes to this process's main thread, whichever thread started the run.
TEST_F(LeftoversTest, AProcessThatLeftTheGroupOfARunStartedOnAnotherThreadIsEndedToo) {
  CaptureResult result;
  std::thread([&] {
    result = children->runAndCapture(request("leaves_escaped_grandchild.sh", 60));
  }).join();
  EXPECT_EQ(result.output, "tool done\n");
  ASSERT_TRUE(exists(pidFile));
  const pid_t escaped = escapedPid();
  ASSERT_GT(escaped, 0);
  EXPECT_TRUE(eventually([&] { return gone(escaped); }));
}

// What stays in the tool's group is the run's, also below a process of the run that escaped
// with an empty environment (and so is out of reach itself once the run is over).
TEST_F(LeftoversTest, WhatStaysInTheRunsGroupBelowAnEscapeeIsEndedWhenItsRunEnds) {
  const CaptureResult result =
      children->runAndCapture(request("leaves_grandchild_in_group_below_escapee.sh", 60));
  EXPECT_EQ(result.output, "tool done\n");
  ASSERT_TRUE(exists(pidFile));
  const pid_t inGroup = escapedPid();
  const pid_t escapee =
      static_cast<pid_t>(std::atol(testing::readFile(pidFile + ".escapee").c_str()));
  ASSERT_GT(inGroup, 0);
  ASSERT_GT(escapee, 0);
  // Its parent is the escapee, which does not reap it: ended means gone or a zombie.
  const bool ended = eventually([&] {
    const std::string stat = testing::readFile("/proc/" + std::to_string(inGroup) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || stat.compare(close, 3, ") Z") == 0;
  });
  EXPECT_TRUE(ended) << "what stayed in the run's group outlived its run";
  // Both are ours once the escapee ends (we are their subreaper): not left to the next test.
  ::kill(inGroup, SIGKILL);
  ::kill(escapee, SIGKILL);
  ::waitpid(escapee, nullptr, 0);
  ::waitpid(inGroup, nullptr, 0);
}

// The escaped grandchild keeps the run's environment, or has cleared it (env -i setsid): either
// way it is the run's, found below the tool while the tool still runs.
class QuitTest : public LeftoversTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(QuitTest, EndsAHungToolThatIgnoresTerminateAndItsEscapedGrandchild) {
  auto run = std::async(std::launch::async,
                        [&] { return children->runAndCapture(request(GetParam(), 600)); });
  ASSERT_TRUE(eventually([&] { return exists(pidFile); }));
  const pid_t escaped = escapedPid();
  ASSERT_GT(escaped, 0);

  children->terminateAll();
  ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const CaptureResult result = run.get();
  EXPECT_EQ(result.launchError, std::nullopt);
  EXPECT_FALSE(result.timedOut);  // ended by Quit, long before its timeout
  EXPECT_EQ(result.output, "hanging\n");
  EXPECT_TRUE(eventually([&] { return gone(escaped); }));

  // After Quit nothing new starts.
  const CaptureResult late = children->runAndCapture(request("print_raw.sh", 5));
  ASSERT_TRUE(late.launchError.has_value());
  EXPECT_FALSE(late.launchError->empty());
}

// The same tool stopped at its timeout: the grandchild is ended with the run.
TEST_P(QuitTest, ARunStoppedAtItsTimeoutEndsItsEscapedGrandchildToo) {
  const CaptureResult result = children->runAndCapture(request(GetParam(), 1));
  EXPECT_TRUE(result.timedOut);
  EXPECT_EQ(result.output, "hanging\n");
  ASSERT_TRUE(exists(pidFile));
  const pid_t escaped = escapedPid();
  ASSERT_GT(escaped, 0);
  const bool ended = eventually([&] { return gone(escaped); }, std::chrono::seconds(10));
  EXPECT_TRUE(ended) << "the grandchild outlived its run";
  if (!ended) {
    ::kill(escaped, SIGKILL);  // ours by now (we are its subreaper): not left to the next test
    ::waitpid(escaped, nullptr, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Grandchild, QuitTest,
                         ::testing::Values("hangs_with_escaped_grandchild.sh",
                                           "hangs_with_bare_escaped_grandchild.sh"),
                         [](const auto& info) {
                           return std::string(info.param).starts_with("hangs_with_bare")
                                      ? "withAnEmptyEnvironment"
                                      : "withTheRunsEnvironment";
                         });

// Processes the runs did not start are never touched: a detached launch outlives Quit.
TEST_F(LeftoversTest, QuitLeavesDetachedLaunchesAlone) {
  const std::string started = dir / "started";
  const std::string release = dir / "release";
  const std::string finished = dir / "finished";
  ASSERT_TRUE(children
                  ->launchDetached("/bin/sh", {"-c",
                                               "trap 'exit 1' TERM; : > \"$0\"; while [ ! -e "
                                               "\"$1\" ]; do sleep 0.05; done; : > \"$2\"",
                                               started, release, finished})
                  .ok());
  ASSERT_TRUE(eventually([&] { return exists(started); }));
  children->terminateAll();
  testing::writeFile(release, "");
  EXPECT_TRUE(eventually([&] { return exists(finished); }));
}

}  // namespace
}  // namespace dv::platform::posix
