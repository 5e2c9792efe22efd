/*
 * Launches real programs through launchDetached and judges the result from outside. A fixture
 * script writes what it sees of itself into a report file, which the test polls for because a
 * detached launch gives nothing to wait on. Then it polls until this process has no children.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/posix/posix_platform.h"
#include "support/process_support.h"

namespace dv::platform::posix {
namespace {

TEST(DetachedLaunchTest, ChildRunsInASessionOfItsOwnAndIsReapedWithoutWaiting) {
  testing::TempDir dir;
  const std::string report = dir / "session";
  ASSERT_TRUE(testing::linuxChildProcesses()
                  ->launchDetached(testing::fixture("describe_session.sh"), {report})
                  .ok());
  ASSERT_TRUE(testing::eventually([&] { return !testing::readFile(report).empty(); }));
  std::istringstream fields(testing::readFile(report));
  std::string pid, group, session, input;
  fields >> pid >> group >> session >> input;
  // A process whose ID is also its group and session ID leads both, as after setsid().
  EXPECT_EQ(group, pid);
  EXPECT_EQ(session, pid);
  EXPECT_EQ(input, "/dev/null");
  // No zombie is left behind once the child has ended.
  EXPECT_TRUE(testing::eventually(testing::hasNoChildren));
}

TEST(DetachedLaunchTest, AChildThatCannotStartIsReportedAndLeavesNothing) {
  EXPECT_FALSE(testing::linuxChildProcesses()->launchDetached("/nonexistent/program", {}).ok());
  EXPECT_TRUE(testing::eventually(testing::hasNoChildren));
}

}  // namespace
}  // namespace dv::platform::posix
