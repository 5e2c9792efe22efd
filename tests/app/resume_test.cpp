// After the machine wakes: the status at once, the update check only when it came due asleep.

#include "controller_test.h"

namespace dv::testing {
namespace {

class ResumeTest : public ControllerTest {
 public:
  ResumeTest() {
    toolPrintsStatus(statusJson("1.00", "2.00"));
    toolPrintsUpdate(R"({"update_available":false})");
  }
  // The tool runs so far with `first` as their first argument.
  std::size_t runs(const std::string& first) const {
    std::size_t n = 0;
    for (const platform::CaptureRequest& r : fake.processes.requests())
      if (!r.arguments.empty() && r.arguments.front() == first) ++n;
    return n;
  }
  void sleepFor(double seconds) {
    fake.systemEvents.clock += std::chrono::duration<double>(seconds);
    fake.systemEvents.resume();
    fake.runUntilIdle();
  }
};

TEST_F(ResumeTest, AShortSleepRefreshesTheStatusOnly) {
  launchAndSettle();
  ASSERT_EQ(runs("--json"), 1u);
  ASSERT_EQ(runs("update"), 1u);
  sleepFor(600.0);
  EXPECT_EQ(runs("--json"), 2u);
  EXPECT_EQ(runs("update"), 1u);
}

TEST_F(ResumeTest, ASleepPastTheSixHourCheckChecksToo) {
  launchAndSettle();
  sleepFor(3 * 3600.0);
  EXPECT_EQ(runs("update"), 1u);
  // Awake for a while, then asleep again: six hours since the last check have now passed.
  fake.systemEvents.clock += std::chrono::duration<double>(2 * 3600.0);
  sleepFor(3600.0);
  EXPECT_EQ(runs("update"), 2u);
  EXPECT_EQ(runs("--json"), 3u);
  // The check just made counts as the last one.
  sleepFor(60.0);
  EXPECT_EQ(runs("update"), 2u);
}

TEST_F(ResumeTest, NothingHappensWithoutAResumeOrAfterTheControllerIsGone) {
  launchAndSettle();
  fake.systemEvents.clock += std::chrono::duration<double>(7 * 3600.0);
  fake.runUntilIdle();
  EXPECT_EQ(runs("--json"), 1u);
  delegate.reset();
  fake.systemEvents.resume();
  fake.runUntilIdle();
  EXPECT_EQ(runs("--json"), 1u);
}

}  // namespace
}  // namespace dv::testing
