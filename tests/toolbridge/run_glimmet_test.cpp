// runGlimmet against a temporary home with real child processes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <latch>
#include <thread>

#include "tool_test_environment.h"
#include "toolbridge/glimmet.h"

namespace dv::toolbridge {
namespace {

using testing::splitNulTerminated;

class RunGlimmetTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_TRUE(testing::hasNoChildren()); }
  testing::TestToolEnvironment tools;
};

TEST_F(RunGlimmetTest, RunsTheFoundPathWithTheArgumentsAsIs) {
  tools.install("print_args.sh", tools.homeTool());
  tools.install("print_args.sh", "/opt/homebrew/bin/glimmet");
  const std::vector<std::string> arguments = {"update", "--check", "--json", "--app-version",
                                              "1.2 beta's \"x\""};
  std::vector<std::string> expected = {tools.homeTool()};
  expected.insert(expected.end(), arguments.begin(), arguments.end());
  EXPECT_EQ(splitNulTerminated(runGlimmet(tools.env(), arguments)), expected);
}

TEST_F(RunGlimmetTest, TheToolSeesPathAndHomeReplacedAndEverythingElseUnchanged) {
  tools.install("/usr/bin/env", tools.homeTool());
  tools.process.inherited = {"PATH=/somewhere/else", "HOME=/not/the/home",
                             "LANG=C.UTF-8",         "DV_PROBE=two words = and\na line",
                             "PATH=/a/duplicate",    "HOMEPAGE=kept",
                             "XPATH=kept too"};
  auto seen = splitNulTerminated(runGlimmet(tools.env(), {"-0"}));
  // The runner's own run marker comes on top of these (see the child-process tests).
  EXPECT_EQ(
      std::erase_if(seen, [](const std::string& v) { return v.starts_with("DURUDUZE_VAV_RUN="); }),
      1u);
  std::vector<std::string> expected = {
      "LANG=C.UTF-8",
      "DV_PROBE=two words = and\na line",
      "HOMEPAGE=kept",
      "XPATH=kept too",
      "PATH=" + tools.home() + "/.local/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin",
      "HOME=" + tools.home()};
  std::sort(seen.begin(), seen.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(seen, expected);
}

TEST_F(RunGlimmetTest, WithNoCopyAnywhereTheResultSaysItCouldNotRun) {
  EXPECT_EQ(runGlimmet(tools.env(), {"--json"}),
            std::string("Couldn't run glimmet:\n") + std::strerror(ENOENT));
}

TEST_F(RunGlimmetTest, AnUnusableHomeCopyIsReportedAsALaunchFailure) {
  testing::writeFile(tools.homeTool(), "#!/bin/sh\necho hi\n", 0644);
  EXPECT_EQ(runGlimmet(tools.env(), {}),
            std::string("Couldn't run glimmet:\n") + std::strerror(EACCES));
}

TEST_F(RunGlimmetTest, StandardErrorIsInterleavedByDefaultOrDiscarded) {
  tools.install("mixed_streams.sh", tools.homeTool());
  EXPECT_EQ(runGlimmet(tools.env(), {}), "out1\nerr1\nout2\nerr2\n");
  EXPECT_EQ(runGlimmet(tools.env(), {}, false), "out1\nout2\n");
}

TEST_F(RunGlimmetTest, AFailingExitStatusStillYieldsTheOutput) {
  tools.install("exit_with_output.sh", tools.homeTool());
  EXPECT_EQ(runGlimmet(tools.env(), {"earnings"}), "partial report\n");
}

TEST_F(RunGlimmetTest, AToolSleepingPastTheTimeoutYieldsWhatItPrinted) {
  tools.install("print_then_sleep.sh", tools.homeTool());
  EXPECT_EQ(runGlimmet(tools.env(), {"first line", "30"}, true, std::chrono::seconds(1)),
            "first line\n");
}

TEST_F(RunGlimmetTest, ACharacterSplitAcrossWritesSurvives) {
  tools.install("split_character.sh", tools.homeTool());
  EXPECT_EQ(runGlimmet(tools.env(), {}), "\u00e9\n");
}

struct Utf8Case {
  const char* name;
  std::string bytes;
  bool valid;
};

void PrintTo(const Utf8Case& c, std::ostream* out) {
  *out << c.name;
}

class Utf8Test : public RunGlimmetTest, public ::testing::WithParamInterface<Utf8Case> {};

TEST_P(Utf8Test, OnlyValidUtf8IsReturned) {
  tools.install("print_raw.sh", tools.homeTool());
  const auto& c = GetParam();
  EXPECT_EQ(runGlimmet(tools.env(), {c.bytes}), c.valid ? c.bytes : "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Test,
    ::testing::Values(
        Utf8Case{"ascii", "{\"ok\": true}\n", true}, Utf8Case{"twoBytes", "caf\xC3\xA9", true},
        Utf8Case{"threeBytes", "\xE2\x80\xA6 \xE2\x80\x94", true},
        Utf8Case{"fourBytes", "\xF0\x9F\x98\x80", true},
        Utf8Case{"highestCodePoint", "\xF4\x8F\xBF\xBF", true},
        Utf8Case{"invalidByte", "ok\xFF", false}, Utf8Case{"loneContinuation", "\x80", false},
        Utf8Case{"overlongSlash", "\xC0\xAF", false},
        Utf8Case{"overlongThreeBytes", "\xE0\x80\xAF", false},
        Utf8Case{"overlongFourBytes", "\xF0\x80\x80\xAF", false},
        Utf8Case{"surrogate", "\xED\xA0\x80", false},
        Utf8Case{"aboveHighestCodePoint", "\xF4\x90\x80\x80", false},
        Utf8Case{"badContinuation", "\xC3(", false}, Utf8Case{"cutAtTheEnd", "abc\xE2\x82", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct CapCase {
  const char* name;
  std::string prefix;      // printed before the repeated "é" lines (3 bytes each)
  std::size_t resultSize;  // 32 MiB, less a character the limit cut in two
};

void PrintTo(const CapCase& c, std::ostream* out) {
  *out << c.name;
}

class OutputCapTest : public RunGlimmetTest, public ::testing::WithParamInterface<CapCase> {};

TEST_P(OutputCapTest, OutputIsKeptUpTo32MiBWithoutACutCharacter) {
  tools.install("repeat_output.sh", tools.homeTool());
  const auto& c = GetParam();
  const std::string result =
      runGlimmet(tools.env(), {c.prefix, "\u00e9", "35000000", "the end"}, false);
  EXPECT_EQ(result.size(), c.resultSize);
  EXPECT_EQ(result.substr(0, c.prefix.size() + 3), c.prefix + "\u00e9\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputCapTest,
                         ::testing::Values(CapCase{"cutAfterACharacter", "", 32u << 20},
                                           CapCase{"cutAfterALine", "xy", 32u << 20},
                                           CapCase{"cutInsideACharacter", "x", (32u << 20) - 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Text reports: lossy where the JSON runs are strict, and a last line for a run that did not
// end on its own terms.
TEST_F(RunGlimmetTest, AReportKeepsItsTextAroundBytesThatAreNotUtf8) {
  tools.install("print_raw.sh", tools.homeTool());
  const std::string latin1 = "Caf\xE9\nCr\xE8me: $1.23\nend\n";
  EXPECT_EQ(runGlimmetReport(tools.env(), {latin1}), "Caf\uFFFD\nCr\uFFFDme: $1.23\nend\n");
  EXPECT_EQ(runGlimmet(tools.env(), {latin1}), "");  // the strict runs stay strict
}

TEST_F(RunGlimmetTest, AReportThatTimedOutSaysSoAfterWhatItPrinted) {
  tools.install("print_then_sleep.sh", tools.homeTool());
  EXPECT_EQ(runGlimmetReport(tools.env(), {"first line", "30"}, std::chrono::seconds(1)),
            "first line\n\u2014 glimmet did not finish within 1 s");
}

TEST_F(RunGlimmetTest, AReportCutAtTheLimitSaysSoOnALineOfItsOwn) {
  tools.install("repeat_output.sh", tools.homeTool());
  const std::string result = runGlimmetReport(tools.env(), {"x", "\u00e9", "35000000", "end"});
  // Kept: "x" and whole "é\n" lines; the character the limit cut in two is dropped, not
  // replaced, so the kept text ends at a line end and the note follows it directly.
  const std::string end = "\u00e9\n\u2014 the report was cut at 32 MiB";
  ASSERT_GT(result.size(), end.size());
  EXPECT_EQ(result.substr(result.size() - end.size()), end);
  EXPECT_EQ(result.size(), (32u << 20) - 1 + end.size() - 3);
}

TEST_F(RunGlimmetTest, AReportThatEndedOnItsOwnHasNoNote) {
  tools.install("exit_with_output.sh", tools.homeTool());
  EXPECT_EQ(runGlimmetReport(tools.env(), {"earnings"}), "partial report\n");
}

TEST(ReportNotes, SayTheLimitAndTheTimeoutInTheirOwnUnits) {
  EXPECT_EQ(reportCutNote(32u << 20), "\u2014 the report was cut at 32 MiB");
  EXPECT_EQ(reportCutNote(64u << 10), "\u2014 the report was cut at 64 KiB");
  EXPECT_EQ(reportCutNote(1000), "\u2014 the report was cut at 1000 bytes");
  EXPECT_EQ(reportCutNote((1u << 20) + 512), "\u2014 the report was cut at 1049088 bytes");
  EXPECT_EQ(reportTimeoutNote(std::chrono::seconds(20)),
            "\u2014 glimmet did not finish within 20 s");
  EXPECT_EQ(reportTimeoutNote(std::chrono::duration<double>(0.5)),
            "\u2014 glimmet did not finish within 0.5 s");
  EXPECT_EQ(reportTimeoutNote(std::chrono::duration<double>(2.25)),
            "\u2014 glimmet did not finish within 2.25 s");
}

TEST_F(RunGlimmetTest, ThirtyTwoConcurrentRunsAreNotHeldUpByAHungOne) {
  tools.install("print_then_sleep.sh", tools.homeTool());
  constexpr int kRuns = 32;
  constexpr int kHung = 0;  // lives far longer than any other run, so all of them overlap it
  std::vector<std::string> results(kRuns);
  std::vector<int> finishOrder(kRuns, -1);
  std::atomic<int> finished{0};
  std::latch start(kRuns);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRuns; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      if (i == kHung)
        results[i] = runGlimmet(tools.env(), {"hung", "30"}, true, std::chrono::seconds(10));
      else
        results[i] = runGlimmet(tools.env(), {"run " + std::to_string(i), "0.2"});
      finishOrder[i] = finished.fetch_add(1);
    });
  }
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(results[kHung], "hung\n");
  EXPECT_EQ(finishOrder[kHung], kRuns - 1);
  for (int i = 0; i < kRuns; ++i) {
    if (i == kHung) continue;
    EXPECT_EQ(results[i], "run " + std::to_string(i) + "\nawake\n");
  }
}

TEST_F(RunGlimmetTest, AThousandFailedLaunchesLeaveNoZombieAndNoDescriptor) {
  runGlimmet(tools.env(), {});
  const int before = testing::openDescriptorCount();
  const std::string prefix = "Couldn't run glimmet:\n";
  // Missing, then not executable, then not a program at all.
  for (int i = 0; i < 1000; ++i) {
    if (i == 334) testing::writeFile(tools.homeTool(), "#!/bin/sh\n", 0644);
    if (i == 667) testing::writeFile(tools.homeTool(), "no program\n", 0755);
    const auto result = runGlimmet(tools.env(), {"--json"});
    ASSERT_EQ(result.rfind(prefix, 0), 0u) << i << ": " << result;
    ASSERT_GT(result.size(), prefix.size());
  }
  EXPECT_EQ(testing::openDescriptorCount(), before);
  EXPECT_TRUE(testing::hasNoChildren());
}

// Descriptors: with the table all but full, a run that cannot get its pipe (none or one free)
// says it lacked a descriptor, not that the tool is unusable, and with room again the same tool
// runs. Two free are enough: the pipe, then the child's streams in place of its own, and no
// process descriptor (the exit is then polled).
struct FreeDescriptors {
  int free;
  bool starts;
};

void PrintTo(const FreeDescriptors& c, std::ostream* out) {
  *out << c.free << " free";
}

class NoDescriptorTest : public RunGlimmetTest,
                         public ::testing::WithParamInterface<FreeDescriptors> {
 protected:
  // Lowers this process's limit so that exactly `free` descriptors are left.
  void leaveFree(int free) {
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved_), 0);
    int highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
      highest = std::max(highest, std::stoi(entry.path().filename().string()));
    // The child inherits the limit: below about 10 the tool's shell cannot even open its
    // script (it moves it to a descriptor of 10 or more), so the floor is well above that
    // whatever few descriptors this process happens to hold.
    const int base = std::max(highest + 1, 64);
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(base);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    lowered_ = true;
    // Every hole below the limit filled, so what is free is what the limit leaves above it.
    for (;;) {
      const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (fd < 0) break;
      filler_.push_back(fd);
    }
    lowered.rlim_cur = static_cast<rlim_t>(base + free);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  }
  void restore() {
    for (const int fd : filler_) ::close(fd);
    filler_.clear();
    if (lowered_) ::setrlimit(RLIMIT_NOFILE, &saved_);
    lowered_ = false;
  }
  void TearDown() override {
    restore();
    RunGlimmetTest::TearDown();
  }

 private:
  rlimit saved_{};
  bool lowered_ = false;
  std::vector<int> filler_;
};

TEST_P(NoDescriptorTest, ARunThatFindsNoDescriptorFreeSaysSo) {
  tools.install("print_args.sh", tools.homeTool());
  // The same runs once with room: whatever they set up once per process (the sanitizers' type
  // checks need descriptors of their own the first time) is in place before the table fills.
  runGlimmet(tools.env(), {"--json"}, false);
  runGlimmetReport(tools.env(), {"earnings"});
  leaveFree(GetParam().free);
  if (HasFatalFailure()) return;
  const std::string status = runGlimmet(tools.env(), {"--json"}, false);
  const std::string report = runGlimmetReport(tools.env(), {"earnings"});
  restore();
  if (GetParam().starts) {
    EXPECT_EQ(splitNulTerminated(status), (std::vector<std::string>{tools.homeTool(), "--json"}));
    EXPECT_FALSE(isNoDescriptorFailure(status));
    return;
  }
  const std::string expected = "Couldn't run glimmet:\nno file descriptor was free to start it (" +
                               std::string(std::strerror(EMFILE)) + ")";
  EXPECT_EQ(status, expected);
  EXPECT_EQ(report, expected);
  EXPECT_TRUE(isNoDescriptorFailure(status));
  EXPECT_EQ(splitNulTerminated(runGlimmet(tools.env(), {"--json"})),
            (std::vector<std::string>{tools.homeTool(), "--json"}));
}

INSTANTIATE_TEST_SUITE_P(Table, NoDescriptorTest,
                         ::testing::Values(FreeDescriptors{0, false}, FreeDescriptors{1, false},
                                           FreeDescriptors{2, true}),
                         [](const auto& info) { return std::to_string(info.param.free) + "Free"; });

TEST_F(RunGlimmetTest, OnlyTheNoDescriptorFailureIsTakenForOne) {
  EXPECT_FALSE(isNoDescriptorFailure(runGlimmet(tools.env(), {"--json"})));  // no tool at all
  EXPECT_FALSE(isNoDescriptorFailure("no file descriptor was free to start it"));
  tools.install("print_raw.sh", tools.homeTool());
  EXPECT_FALSE(isNoDescriptorFailure(runGlimmet(tools.env(), {"anything"})));
}

}  // namespace
}  // namespace dv::toolbridge
