// Stopping tools: the timeout, the escalation, process groups and pipes held by others. Every
// case runs with exit detection through a process descriptor and through polling.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/posix/posix_platform.h"
#include "support/process_support.h"

namespace dv::platform::posix {
namespace {

using testing::fixture;

// One way of building the runner under test. The factory is called anew for each test, so no
// runner state carries over between cases.
struct Runner {
  const char* name;
  std::function<std::unique_ptr<ChildProcesses>()> make;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter, which
// would otherwise print as raw bytes.
void PrintTo(const Runner& c, std::ostream* out) {
  *out << c.name;
}

class StopTest : public ::testing::TestWithParam<Runner> {
 protected:
  // Checked after every case: however the tool was stopped, the run must have reaped it before
  // returning.
  void TearDown() override { EXPECT_TRUE(testing::hasNoChildren()); }

  CaptureResult run(const std::string& script, std::vector<std::string> arguments,
                    double timeoutSeconds) {
    CaptureRequest request;
    request.executable = fixture(script);
    request.arguments = std::move(arguments);
    request.environment = {"PATH=/usr/bin:/bin"};
    request.timeout = std::chrono::duration<double>(timeoutSeconds);
    return children->runAndCapture(request);
  }

  // GetParam() works in a member initialiser because GoogleTest sets the parameter before it
  // constructs the fixture.
  std::unique_ptr<ChildProcesses> children = GetParam().make();
  testing::TempDir dir;
};

TEST_P(StopTest, AQuickToolIsNotStopped) {
  const auto result = run("print_then_sleep.sh", {"hello", "0"}, 20);
  // The second line comes after the sleep, so it shows that the tool ran to its end.
  EXPECT_EQ(result.output, "hello\nawake\n");
  EXPECT_FALSE(result.timedOut);
}

TEST_P(StopTest, ATimedOutToolIsStoppedAndWhatItPrintedIsReturned) {
  const auto result = run("print_then_sleep.sh", {"first line", "30"}, 1);
  EXPECT_TRUE(result.timedOut);
  EXPECT_EQ(result.output, "first line\n");
}

TEST_P(StopTest, TheTerminateRequestReachesTheWholeProcessGroup) {
  const auto result = run("helper_reports_terminate.sh", {}, 2);
  EXPECT_TRUE(result.timedOut);
  // The helper's second line exists only once the request has arrived, so output must still be
  // collected after the timeout has struck.
  EXPECT_EQ(result.output, "helper ready\nhelper got terminate\n");
}

TEST_P(StopTest, AToolIgnoringTheTerminateRequestIsKilledAfterTheGracePeriod) {
  const auto result = run("ignores_terminate.sh", {}, 1);
  EXPECT_TRUE(result.timedOut);
  EXPECT_EQ(result.output, "ignoring terminate\n");
}

// End of output cannot stand for the end of the tool here. The runner has to keep watching the
// process and its timeout after the pipe has closed.
TEST_P(StopTest, AToolThatClosedItsOutputIsStillStoppedAtTheTimeout) {
  const std::string marker = dir / "survived";
  const auto result = run("closes_output_ignores_terminate.sh", {marker}, 1);
  EXPECT_TRUE(result.timedOut);
  EXPECT_EQ(result.output, "");
  // Killed, not waited for: it never got to write the marker.
  EXPECT_FALSE(testing::eventually([&] { return !testing::readFile(marker).empty(); },
                                   std::chrono::seconds(1)));
}

TEST_P(StopTest, AGrandchildHoldingTheOutputCannotKeepTheCallWaiting) {
  for (const char* script : {"grandchild_keeps_output.sh", "escaped_grandchild_keeps_output.sh"}) {
    SCOPED_TRACE(script);
    // Without a bound the call would wait for the grandchild: past the timeout, or until it
    // printed its line.
    const auto result = run(script, {}, 20);
    // The tool itself finished in time, so cutting off the wait for a held pipe must not be
    // reported as a timeout.
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.output, "tool done\n");
  }
}

TEST_P(StopTest, ATimeoutThatIsNotPositiveStopsTheToolAtOnce) {
  // NaN compares false with everything, so a plain "timeout <= 0" test would let it through as if
  // it were a valid duration.
  for (const double timeout : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(timeout);
    const auto result = run("print_then_sleep.sh", {"x", "30"}, timeout);
    EXPECT_TRUE(result.timedOut);
    // Whether "x" was printed before the stop is a race, so only the line after the 30 second
    // sleep is ruled out.
    EXPECT_EQ(result.output.find("awake"), std::string::npos);
  }
}

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Runners, StopTest,
                         ::testing::Values(Runner{"processDescriptor",
                                                  testing::linuxChildProcesses},
                                           Runner{"polling", testing::linuxPollingChildProcesses}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dv::platform::posix
