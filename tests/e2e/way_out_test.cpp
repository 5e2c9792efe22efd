// Every way out of the application ends the tool's runs as Quit does, and goes at once whatever
// loop is running: a terminating signal while the update offer holds the application in its
// modal wait, and the session bus going away. The runs are hung ones that shrug off SIGTERM and
// have put a process out of their group, so nothing but the application would end them.

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "documents.h"
#include "end_to_end.h"
#include "test_support.h"

namespace dv::e2e {
namespace {

using dv::platform::gtk::testing::spinUntil;

const std::string kAlertTitle = "Duruduze Vav";

bool startedItsProcesses(const ToolRun& run) {
  return run.children.size() >= 2;
}

::testing::AssertionResult runsGone(const std::vector<ToolRun>& runs, pid_t application) {
  for (const ToolRun& run : runs) {
    if (!runGone(run, application)) {
      return ::testing::AssertionFailure() << "a process of run " << run.pid << " is still there";
    }
  }
  return ::testing::AssertionSuccess();
}

class SignalDuringAlert : public AppUpdateOffered, public testing::WithParamInterface<int> {};

TEST_P(SignalDuringAlert, EndsTheApplicationAndItsRuns) {
  tool.behave(Query::report, "hang-escaped");
  ASSERT_TRUE(panel->click({"Earnings detail…"}));
  ASSERT_TRUE(waitForRun(Query::report, startedItsProcesses));
  ASSERT_TRUE(panel->click({documents::kAppUpdateEntry}));
  ASSERT_TRUE(waitForWindow(app->pid(), kAlertTitle));

  const pid_t application = app->pid();
  ASSERT_EQ(::kill(application, GetParam()), 0);
  EXPECT_EQ(app->waitForExit(), 0) << "still running with the alert up";
  EXPECT_TRUE(spinUntil([&] { return runsGone(tool.runs(Query::report), application); }))
      << runsGone(tool.runs(Query::report), application).message();
}

INSTANTIATE_TEST_SUITE_P(Signal, SignalDuringAlert, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) -> std::string {
                           switch (info.param) {
                             case SIGTERM:
                               return "Sigterm";
                             case SIGINT:
                               return "Sigint";
                             default:
                               return "Sighup";
                           }
                         });

// A session bus of the test's own, which the test can take away.
class PrivateBus {
 public:
  PrivateBus() {
    char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>("--session"),
                    const_cast<char*>("--nofork"), const_cast<char*>("--print-address=1"), nullptr};
    gint out = -1;
    GError* error = nullptr;
    if (!g_spawn_async_with_pipes(
            nullptr, argv, nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
            nullptr, &daemon_, nullptr, &out, nullptr, &error)) {
      ADD_FAILURE() << "cannot start dbus-daemon: " << error->message;
      g_error_free(error);
      return;
    }
    char c = 0;
    while (::read(out, &c, 1) == 1 && c != '\n') address_ += c;
    ::close(out);
  }
  ~PrivateBus() { end(); }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  const std::string& address() const { return address_; }
  void end() {
    if (daemon_ <= 0) return;
    ::kill(daemon_, SIGKILL);
    ::waitpid(daemon_, nullptr, 0);
    g_spawn_close_pid(daemon_);
    daemon_ = 0;
  }

 private:
  GPid daemon_ = 0;
  std::string address_;
};

using LostSessionBus = EndToEnd;

TEST_F(LostSessionBus, EndsTheRunsBeforeTheApplicationGoes) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address().empty());
  desktop.setSessionBus(bus.address());
  desktop.installTool();
  tool.answer(Query::status, documents::kHealthy);
  tool.behave(Query::status, "hang-escaped");
  // No panel: it would look on this process's own bus.
  app = std::make_unique<AppProcess>(desktop);
  ASSERT_TRUE(waitForRun(Query::status, startedItsProcesses)) << app->log();

  const pid_t application = app->pid();
  bus.end();
  EXPECT_EQ(app->waitForExit(), 1);
  EXPECT_NE(app->log().find("lost the connection to the D-Bus session bus"), std::string::npos)
      << app->log();
  EXPECT_TRUE(spinUntil([&] { return runsGone(tool.runs(Query::status), application); }))
      << runsGone(tool.runs(Query::status), application).message();
}

}  // namespace
}  // namespace dv::e2e
