// Descriptors: a child holds its own pipe and nothing else of this process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "platform/posix/posix_platform.h"
#include "support/process_support.h"

namespace dv::platform::posix {
namespace {

using testing::fixture;

// The distinct pipes a child holds open.
std::set<std::string> pipesHeldByAChild(const ChildProcesses& children) {
  CaptureRequest request;
  request.executable = fixture("list_pipes.sh");
  request.environment = {"PATH=/usr/bin:/bin"};
  std::set<std::string> pipes;
  for (const auto& line : testing::splitLines(children.runAndCapture(request).output)) {
    if (const auto at = line.find("pipe:["); at != std::string::npos) pipes.insert(line.substr(at));
  }
  return pipes;
}

TEST(ChildDescriptorTest, AChildDoesNotHoldThePipeOfARunInFlight) {
  auto children = testing::linuxChildProcesses();
  testing::TempDir dir;
  const std::string started = dir / "started";
  const std::string release = dir / "release";
  std::thread other([&] {
    CaptureRequest request;
    request.executable = fixture("touch_then_wait.sh");
    request.arguments = {started, release};
    request.environment = {"PATH=/usr/bin:/bin"};
    children->runAndCapture(request);
  });
  ASSERT_TRUE(testing::eventually([&] { return access(started.c_str(), F_OK) == 0; }));

  // Exactly one pipe: its own standard output and error.
  EXPECT_EQ(pipesHeldByAChild(*children).size(), 1u);

  testing::writeFile(release, "");
  other.join();
  EXPECT_TRUE(testing::hasNoChildren());
}

TEST(ChildDescriptorTest, AChildDoesNotInheritDescriptorsTheApplicationLeftInheritable) {
  int leaked[2];
  ASSERT_EQ(pipe(leaked), 0);  // deliberately without close-on-exec
  const auto pipes = pipesHeldByAChild(*testing::linuxChildProcesses());
  close(leaked[0]);
  close(leaked[1]);
  EXPECT_EQ(pipes.size(), 1u);
}

}  // namespace
}  // namespace dv::platform::posix
