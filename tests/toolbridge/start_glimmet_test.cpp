// startGlimmet against the in-memory platform: the run it starts is the blocking run's, and it
// ends the same way, only later.

#include <gtest/gtest.h>

#include <optional>

#include "fakes/fake_platform.h"
#include "toolbridge/glimmet.h"

namespace dv::toolbridge {
namespace {

using fakes::FakeChildProcesses;

class StartGlimmetTest : public ::testing::Test {
 protected:
  // Both kinds of run must find the tool, so an executable file sits under the home directory, at
  // the path the first test expects in the request.
  StartGlimmetTest() { fake.files.addFile("/home/tester/.local/bin/glimmet", "#!/bin/sh\n", 0755); }

  ToolEnvironment env() {
    ToolEnvironment tools{fake.environment, fake.files, fake.bundle, fake.processes};
    tools.verboseLog = &fake.log;
    return tools;
  }

  fakes::FakePlatform fake;
};

TEST_F(StartGlimmetTest, StartsTheBlockingRunsRequestAndEndsItAsThatDoes) {
  // Cut at the size limit inside "é": the half character goes.
  platform::CaptureResult cut = FakeChildProcesses::printed("{\"caf\xC3");
  cut.truncated = true;
  fake.processes.answerNext(cut);
  const std::string blocking = runGlimmet(env(), {"--json", "--no-log"}, false, kDefaultTimeout);
  // One line so far is the baseline: the started run's line must then be the second, lines[1].
  ASSERT_EQ(fake.log.lines().size(), 1u);

  fake.processes.answerNext(cut);
  std::optional<platform::CaptureResult> ended;
  startGlimmet(env(), {"--json", "--no-log"}, false, kDefaultTimeout,
               [&ended](platform::CaptureResult result) { ended = std::move(result); });
  ASSERT_EQ(fake.processes.pendingRuns(), 1u);
  EXPECT_FALSE(ended);
  EXPECT_EQ(fake.log.lines().size(), 1u);  // the line tells how the run ended: not yet

  // The queued answer is delivered only here. The callback has run by the time this returns, so
  // the optional can be checked right after.
  fake.processes.finishRun(0);
  ASSERT_TRUE(ended);
  // The answer was queued as {"caf plus the byte C3; that lone lead byte is already gone when the
  // callback sees the result.
  EXPECT_EQ(ended->output, "{\"caf");
  EXPECT_EQ(toolOutput(*ended), blocking);
  ASSERT_EQ(fake.processes.requests().size(), 2u);
  const platform::CaptureRequest& before = fake.processes.requests()[0];
  const platform::CaptureRequest& after = fake.processes.requests()[1];
  EXPECT_EQ(after.executable, "/home/tester/.local/bin/glimmet");
  EXPECT_EQ(after.executable, before.executable);
  EXPECT_EQ(after.arguments, before.arguments);
  EXPECT_EQ(after.environment, before.environment);
  EXPECT_EQ(after.mergeStderr, before.mergeStderr);
  EXPECT_EQ(after.timeout, before.timeout);
  const std::vector<std::string> lines = fake.log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[1].starts_with("ran glimmet --json --no-log: exit status 0, ")) << lines[1];
}

// What each kind of ending comes to, as the blocking runs return it.
TEST_F(StartGlimmetTest, AFinishedRunReadsAsTheBlockingRunsDo) {
  for (const bool report : {false, true}) {
    SCOPED_TRACE(report);
    platform::CaptureResult late = FakeChildProcesses::printed("caf\xE9");
    late.timedOut = true;
    // Two endings for each of the two readings, four rounds: a launch that failed, and a timeout
    // whose output ends in E9, which is not valid UTF-8 there.
    for (const platform::CaptureResult& result :
         {FakeChildProcesses::launchFailure("Permission denied"), late}) {
      fake.processes.answerNext(result);
      const std::string blocking =
          report ? runGlimmetReport(env(), {"earnings"}) : runGlimmet(env(), {"earnings"});
      // One queued answer serves one run, so the same one is queued again for the second.
      fake.processes.answerNext(result);
      std::optional<std::string> text;
      startGlimmet(env(), {"earnings"}, true, kDefaultTimeout,
                   [&text, report](platform::CaptureResult ended) {
                     // The callback gets a CaptureResult, not text, so the reader must match the
                     // blocking call: reportText for runGlimmetReport, toolOutput for runGlimmet.
                     text = report ? reportText(std::move(ended), kDefaultTimeout)
                                   : toolOutput(std::move(ended));
                   });
      fake.processes.finishRun(0);
      // An unset optional means the callback never ran, which a plain string could not tell apart
      // from empty output.
      ASSERT_TRUE(text);
      EXPECT_EQ(*text, blocking);
    }
  }
}

}  // namespace
}  // namespace dv::toolbridge
