// The child-process service on POSIX alone, with the registry that knows runs by their process
// groups: what it ends at a run's end and at Quit. In an executable of its own, which is never a
// subreaper: what the runs leave goes to init (or the session's reaper), as it does wherever
// this registry is used.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <future>
#include <string>

#include "platform/posix/posix_platform.h"
#include "support/process_support.h"
#include "support/temp_dir.h"
#include "support/test_event_loop.h"

namespace dv::platform::posix {
namespace {

using testing::eventually;

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// Gone for good: ended and reaped (a zombie would still answer signal 0).
bool ended(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

class PortableRunsTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_TRUE(eventually(testing::hasNoChildren)); }

  CaptureRequest request(const std::string& script, double timeoutSeconds) {
    CaptureRequest r;
    r.executable = "/bin/sh";
    r.arguments = {"-c", script, "sh", pidFile};
    r.environment = {"PATH=/usr/bin:/bin"};
    r.timeout = std::chrono::duration<double>(timeoutSeconds);
    return r;
  }
  pid_t leftPid() const {
    return static_cast<pid_t>(std::atol(testing::readFile(pidFile).c_str()));
  }

  testing::TempDir dir;
  const std::string pidFile = dir / "left.pid";
  std::unique_ptr<ChildProcesses> children = testing::capturesOnLoop()
                                                 ? testing::drivenOnLoop([](auto loop) {
                                                     return makeChildProcesses({{}, {}, loop});
                                                   })
                                                 : makeChildProcesses();
};

// A process left in the tool's group, holding no output, so that the run itself ends at once.
constexpr const char* kLeavesOneInItsGroup =
    "sh -c 'exec >/dev/null 2>&1; echo $$ > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"; exec sleep 60' sh "
    "\"$1\" & while [ ! -e \"$1\" ]; do sleep 0.05; done; echo done";

TEST_F(PortableRunsTest, WhatStaysInTheRunsGroupIsEndedWhenTheRunEnds) {
  const CaptureResult result = children->runAndCapture(request(kLeavesOneInItsGroup, 60));
  EXPECT_EQ(result.output, "done\n");
  EXPECT_EQ(result.exitStatus, 0);
  ASSERT_TRUE(exists(pidFile));
  const pid_t left = leftPid();
  ASSERT_GT(left, 0);
  EXPECT_TRUE(eventually([&] { return ended(left); }));
}

TEST_F(PortableRunsTest, QuitEndsARunInFlightThatIgnoresTerminateAndNoNewOneStarts) {
  auto run = std::async(std::launch::async, [&] {
    return children->runAndCapture(
        request("trap '' TERM; echo $$ > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"; echo hanging; "
                "while :; do sleep 1; done",
                600));
  });
  ASSERT_TRUE(eventually([&] { return exists(pidFile); }));
  children->terminateAll();
  ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const CaptureResult result = run.get();
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.terminatingSignal, SIGKILL);
  EXPECT_EQ(result.output, "hanging\n");

  const CaptureResult late = children->runAndCapture(request("echo late", 5));
  ASSERT_TRUE(late.launchError.has_value());
  EXPECT_EQ(late.output, "");
}

}  // namespace
}  // namespace dv::platform::posix
