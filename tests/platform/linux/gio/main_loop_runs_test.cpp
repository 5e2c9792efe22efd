// Tool runs driven by GLib's default main context: the run is started from the main thread,
// read and ended while the loop goes on serving everything else, and its outcome comes back to
// the main thread. Waits use generous deadlines and assert no speed.

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/linux/gio/linux_services.h"
#include "platform/linux/kernel/child_processes.h"
#include "platform/linux/kernel/subreaper.h"
#include "support/process_support.h"

namespace dv::platform::gio {
namespace {

using testing::fixture;

// Dispatches what is ready, else waits a moment.
void iterateBriefly() {
  if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
}

class MainLoopRunsTest : public ::testing::Test {
 protected:
  void SetUp() override { kernel::becomeSubreaper(); }
  void TearDown() override {
    children.reset();
    EXPECT_TRUE(testing::eventually(testing::hasNoChildren));
  }

  CaptureRequest request(const std::string& script, std::vector<std::string> arguments,
                         double timeoutSeconds = 60) {
    CaptureRequest r;
    r.executable = fixture(script);
    r.arguments = std::move(arguments);
    r.environment = {"PATH=/usr/bin:/bin"};
    r.timeout = std::chrono::duration<double>(timeoutSeconds);
    return r;
  }

  // Starts the run and iterates the default context until its outcome comes (or a generous
  // deadline passes). Counts the ticks of a 20 ms timer meanwhile: the loop is not held up.
  std::optional<CaptureResult> capture(const CaptureRequest& r) {
    std::optional<CaptureResult> got;
    bool returned = false;
    children->startCapture(r, [&](CaptureResult result) {
      calledWithin = !returned;
      calledOnMainThread = std::this_thread::get_id() == mainThread;
      got = std::move(result);
    });
    returned = true;
    const guint ticker = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
          ++*static_cast<int*>(data);
          return G_SOURCE_CONTINUE;
        },
        &ticks);
    const gint64 giveUp = g_get_monotonic_time() + 120 * G_USEC_PER_SEC;
    while (!got && g_get_monotonic_time() < giveUp) g_main_context_iteration(nullptr, TRUE);
    g_source_remove(ticker);
    return got;
  }

  std::unique_ptr<ChildProcesses> children = kernel::makeChildProcesses(makeMainLoopEvents());
  const std::thread::id mainThread = std::this_thread::get_id();
  bool calledWithin = false;
  bool calledOnMainThread = false;
  int ticks = 0;
  testing::TempDir dir;
};

TEST_F(MainLoopRunsTest, OutputComesBackToTheMainThreadAfterTheCall) {
  const auto result = capture(request("slow_lines.sh", {"20"}));
  ASSERT_TRUE(result.has_value());
  ASSERT_EQ(result->launchError, std::nullopt);
  std::string expected;
  for (int i = 0; i < 20; ++i) expected += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(result->output, expected);
  EXPECT_EQ(result->exitStatus, 0);
  EXPECT_FALSE(calledWithin);
  EXPECT_TRUE(calledOnMainThread);
  EXPECT_GT(ticks, 0);  // the loop went on while the tool printed
}

TEST_F(MainLoopRunsTest, ATimedOutRunIsStoppedWhileTheLoopGoesOn) {
  const auto result = capture(request("print_then_sleep.sh", {"first", "30"}, 0.3));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->output, "first\n");
  EXPECT_TRUE(result->timedOut);
  EXPECT_EQ(result->terminatingSignal, SIGTERM);
  EXPECT_GT(ticks, 0);
}

// The run left a process that ignores the terminate request outside its group: its ending must
// wait for it (on another thread), and the outcome still comes back to the main thread.
TEST_F(MainLoopRunsTest, ARunThatLeftSomethingIsEndedAndItsOutcomeComesBack) {
  const std::string pidFile = dir / "escaped.pid";
  const auto result = capture(request("leaves_escaped_grandchild.sh", {pidFile}));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->output, "tool done\n");
  EXPECT_TRUE(calledOnMainThread);
  const auto escaped = static_cast<pid_t>(std::atol(testing::readFile(pidFile).c_str()));
  ASSERT_GT(escaped, 0);
  EXPECT_TRUE(testing::eventually([&] { return ::kill(escaped, 0) != 0 && errno == ESRCH; }));
}

TEST_F(MainLoopRunsTest, ALaunchFailureComesBackAfterTheCallToo) {
  const auto result = capture(request("no_such_tool.sh", {}));
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->launchError.has_value());
  EXPECT_FALSE(calledWithin);
  EXPECT_TRUE(calledOnMainThread);

  children->terminateAll();
  const auto late = capture(request("print_args.sh", {}));
  ASSERT_TRUE(late.has_value());
  EXPECT_EQ(late->launchError, std::optional<std::string>("The application is quitting."));
  EXPECT_FALSE(calledWithin);
}

// The service going ends the runs still in flight (TearDown: no child is left) and calls
// nobody back.
TEST_F(MainLoopRunsTest, ARunInFlightEndsWithTheServiceWithoutACall) {
  bool called = false;
  children->startCapture(request("print_then_sleep.sh", {"first", "30"}),
                         [&](CaptureResult) { called = true; });
  for (int i = 0; i < 10; ++i) g_main_context_iteration(nullptr, FALSE);
  children.reset();
  const gint64 until = g_get_monotonic_time() + G_USEC_PER_SEC / 2;
  while (g_get_monotonic_time() < until) g_main_context_iteration(nullptr, FALSE);
  EXPECT_FALSE(called);
}

// The same while the run's ending waits elsewhere for what it left (a process that ignores the
// terminate request): that ending still finishes, and calls nobody back.
TEST_F(MainLoopRunsTest, ARunBeingEndedWhenTheServiceGoesCallsNobodyBack) {
  const std::string pidFile = dir / "escaped.pid";
  bool called = false;
  children->startCapture(request("leaves_escaped_grandchild.sh", {pidFile}),
                         [&](CaptureResult) { called = true; });
  const gint64 giveUp = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
  while (!std::filesystem::exists(pidFile) && g_get_monotonic_time() < giveUp) iterateBriefly();
  ASSERT_TRUE(std::filesystem::exists(pidFile));
  // Long enough for the tool's exit to be heard and its ending to start, far shorter than that
  // ending's wait for the escaped process.
  const gint64 heard = g_get_monotonic_time() + G_USEC_PER_SEC / 10;
  while (g_get_monotonic_time() < heard) iterateBriefly();
  children.reset();
  const gint64 until = g_get_monotonic_time() + 2 * G_USEC_PER_SEC;
  while (g_get_monotonic_time() < until) iterateBriefly();
  EXPECT_FALSE(called);
  const auto escaped = static_cast<pid_t>(std::atol(testing::readFile(pidFile).c_str()));
  EXPECT_TRUE(testing::eventually([&] { return ::kill(escaped, 0) != 0 && errno == ESRCH; }));
}

}  // namespace
}  // namespace dv::platform::gio
