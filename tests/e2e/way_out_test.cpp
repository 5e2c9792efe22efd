// Every way out of the application ends the tool's runs as Quit does, and goes at once whatever
// loop is running: a terminating signal while the update offer holds the application in its
// modal wait, and the session bus going away. The runs are hung ones that shrug off SIGTERM and
// have put a process out of their group, so nothing but the application would end them.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "documents.h"
#include "end_to_end.h"
#include "support/desktop/desktop_support.h"
#include "support/desktop/private_bus.h"

namespace dv::e2e {
namespace {

using dv::platform::testing::PrivateBus;
using dv::platform::testing::spinUntil;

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

class SignalDuringAlert : public AppUpdateOffered, public ::testing::WithParamInterface<int> {};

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

INSTANTIATE_TEST_SUITE_P(Signal, SignalDuringAlert, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) -> std::string {
                           switch (info.param) {
                             case SIGTERM:
                               return "Sigterm";
                             case SIGINT:
                               return "Sigint";
                             default:
                               return "Sighup";
                           }
                         });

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
  bus.stop();
  EXPECT_EQ(app->waitForExit(), 1);
  EXPECT_NE(app->log().find("lost the connection to the D-Bus session bus"), std::string::npos)
      << app->log();
  EXPECT_TRUE(spinUntil([&] { return runsGone(tool.runs(Query::status), application); }))
      << runsGone(tool.runs(Query::status), application).message();
}

}  // namespace
}  // namespace dv::e2e
