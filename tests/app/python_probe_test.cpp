/*
 * Checks the search for a Python interpreter at launch and the offer to install one. The search
 * runs as background work, looks for an executable file at the places listed in the settings and,
 * if none is there, hands back to the main queue, where the alert is shown. Accepting it tries the
 * package service, then a command in a terminal, then an installer program, as far as the settings
 * and the system allow. Files, answers and failures must be set up before probe(), which runs the
 * whole path in one call.
 */
#include "controller_test.h"

namespace dv::testing {
namespace {

constexpr const char* kOfferMessage = "Finish setup: install Python";
constexpr const char* kOfferText =
    "Duruduze Vav reads your earnings with a small Python tool. Python comes with Apple's free "
    "Command Line Tools. Install it now? macOS shows Apple's installer (about a minute); earnings "
    "appear once it finishes.";

// A machine without any python3 unless the test puts one somewhere.
class PythonProbeTest : public ControllerTest {
 public:
  // This path is in both the macOS and the Linux table, so an interpreter left here would suppress
  // the offer in most tests below.
  PythonProbeTest() { (void)fake.files.remove("/usr/local/bin/python3"); }

  // Launches and runs only the probe (the last item launch queues) and its hand-back.
  void probe(std::optional<app::AppSettings> settings = {}) {
    // Without settings the fixture's default applies, which is the macOS table.
    make(std::move(settings));
    launch();
    // Running just this item leaves the launch's other background work waiting, so no tool run
    // mixes into the recorded processes. With three items queued, the index would be 2.
    fake.dispatch.runBackground(fake.dispatch.pendingBackground() - 1);
    fake.dispatch.drainMain();
  }
};

struct InterpreterCase {
  friend void PrintTo(const InterpreterCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::optional<std::string> interpreter;  // an executable python3 here
  bool onLinux;                            // the Linux table instead of the macOS one
  bool offered;
};

class InterpreterTest : public PythonProbeTest,
                        public ::testing::WithParamInterface<InterpreterCase> {};

TEST_P(InterpreterTest, OffersTheInstallOnlyWithoutAKnownInterpreter) {
  // Put in place before the launch, with the execute bits that the search asks for.
  if (GetParam().interpreter) fake.files.addFile(*GetParam().interpreter, "", 0755);
  probe(GetParam().onLinux ? entry::linuxSettings(kSiteURL, kSiteName)
                           : macSettings(kSiteURL, kSiteName));
  EXPECT_EQ(fake.alerts.shown().size(), GetParam().offered ? 1u : 0u);
  // The interpreter is never started.
  EXPECT_TRUE(fake.processes.requests().empty());
}

// Whole paths count, each in its own table: /usr/bin/python3 is enough on Linux but not on macOS,
// Homebrew's path the other way round, and python3.11 does not stand in for python3.
INSTANTIATE_TEST_SUITE_P(
    Locations, InterpreterTest,
    ::testing::Values(
        InterpreterCase{"None", std::nullopt, false, true},
        InterpreterCase{"Homebrew", "/opt/homebrew/bin/python3", false, false},
        InterpreterCase{"UsrLocal", "/usr/local/bin/python3", false, false},
        InterpreterCase{"CommandLineTools", "/Library/Developer/CommandLineTools/usr/bin/python3",
                        false, false},
        InterpreterCase{"Xcode", "/Applications/Xcode.app/Contents/Developer/usr/bin/python3",
                        false, false},
        InterpreterCase{"UsrBinOnMac", "/usr/bin/python3", false, true},
        InterpreterCase{"ElsewhereOnMac", "/home/tester/.pyenv/shims/python3", false, true},
        InterpreterCase{"NoneOnLinux", std::nullopt, true, true},
        InterpreterCase{"UsrBinOnLinux", "/usr/bin/python3", true, false},
        InterpreterCase{"UsrLocalOnLinux", "/usr/local/bin/python3", true, false},
        InterpreterCase{"HomebrewOnLinux", "/opt/homebrew/bin/python3", true, true},
        InterpreterCase{"ElsewhereOnLinux", "/usr/bin/python3.11", true, true}),
    [](const ::testing::TestParamInfo<InterpreterCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(PythonProbeTest, NonExecutableInterpreterDoesNotCount) {
  // Mode 0644 has no execute bit, so the file exists at a listed place and the offer must still
  // appear.
  fake.files.addFile("/opt/homebrew/bin/python3", "", 0644);
  probe();
  EXPECT_EQ(fake.alerts.shown().size(), 1u);
}

TEST_F(PythonProbeTest, OfferHasItsExactTextAndButtons) {
  fake.alerts.answerNext(1001);
  probe();
  ASSERT_EQ(fake.alerts.shown().size(), 1u);
  EXPECT_EQ(fake.alerts.shown()[0].messageText, kOfferMessage);
  EXPECT_EQ(fake.alerts.shown()[0].informativeText, kOfferText);
  EXPECT_EQ(fake.alerts.shown()[0].buttons, (std::vector<std::string>{"Install", "Later"}));
}

TEST_F(PythonProbeTest, InstallStartsTheInstallerWithoutWaiting) {
  // 1000 is the first button, "Install"; 1001 in the other tests is "Later".
  fake.alerts.answerNext(1000);
  probe();
  const fakes::DetachedLaunch installer{"/usr/bin/xcode-select", {"--install"}};
  // Comparing the whole list shows that there was exactly one launch, with exactly this argument.
  EXPECT_EQ(fake.processes.detachedLaunches(), (std::vector<fakes::DetachedLaunch>{installer}));
  // There, no package service is asked and no terminal opened.
  EXPECT_TRUE(fake.packages.requests.empty());
  EXPECT_TRUE(fake.scripts.sources().empty());
}

TEST_F(PythonProbeTest, OnLinuxTheOfferSpeaksOfTheSystemsPackages) {
  fake.alerts.answerNext(1001);
  probe(entry::linuxSettings(kSiteURL, kSiteName));
  ASSERT_EQ(fake.alerts.shown().size(), 1u);
  EXPECT_EQ(fake.alerts.shown()[0].messageText, kOfferMessage);
  EXPECT_EQ(fake.alerts.shown()[0].informativeText,
            "Duruduze Vav reads your earnings with a small Python tool, and Python 3 is not "
            "installed. Install it now? Your system will ask for your password; earnings appear "
            "once it finishes.");
  EXPECT_EQ(fake.alerts.shown()[0].buttons, (std::vector<std::string>{"Install", "Later"}));
  // "Later" does nothing at all.
  EXPECT_TRUE(fake.packages.requests.empty());
  EXPECT_TRUE(fake.scripts.sources().empty());
}

TEST_F(PythonProbeTest, OnLinuxInstallAsksThePackageServiceWhenOneRuns) {
  fake.packages.available = true;
  fake.alerts.answerNext(1000);
  probe(entry::linuxSettings(kSiteURL, kSiteName));
  // The outer list holds the requests, the inner one the packages of a request: one request for
  // one package.
  EXPECT_EQ(fake.packages.requests, (std::vector<std::vector<std::string>>{{"python3"}}));
  EXPECT_TRUE(fake.scripts.sources().empty());
  EXPECT_TRUE(fake.processes.detachedLaunches().empty());
}

// This suite has no name generator, so GoogleTest numbers its tests and the printed command is
// what tells them apart in a failure.
struct FallbackCase {
  friend void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.command; }
  entry::PackageManager manager;
  std::string command;
};

class InstallFallbackTest : public PythonProbeTest,
                            public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(InstallFallbackTest, WithoutAPackageServiceTheCommandRunsInATerminal) {
  fake.alerts.answerNext(1000);
  probe(entry::linuxSettings(kSiteURL, kSiteName, GetParam().manager));
  // The service is asked even though it is not available; its refusal is what leads on to the
  // terminal.
  EXPECT_EQ(fake.packages.requests.size(), 1u);
  // The command is handed over as a script for the terminal, also with the Linux settings, and the
  // text is compared character by character, line breaks and indentation included.
  EXPECT_EQ(
      fake.scripts.sources(),
      (std::vector<std::string>{"tell application \"Terminal\"\n    activate\n    do script \"" +
                                GetParam().command + "\"\nend tell"}));
  EXPECT_EQ(fake.scripts.executions(), 1);
  EXPECT_TRUE(fake.processes.detachedLaunches().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Managers, InstallFallbackTest,
    ::testing::Values(FallbackCase{entry::PackageManager::apt, "sudo apt install python3"},
                      FallbackCase{entry::PackageManager::dnf, "sudo dnf install python3"}));

TEST_F(PythonProbeTest, OnLinuxWhenNothingCanStartNothingHappens) {
  // A terminal script can fail at two points, when it is run or already when it is compiled; each
  // round covers one of them.
  for (const bool compiles : {true, false}) {
    if (compiles) fake.scripts.failExecution("No terminal emulator found.");
    if (!compiles) fake.scripts.refuseToCompile();
    fake.alerts.answerNext(1000);
    probe(entry::linuxSettings(kSiteURL, kSiteName));
  }
  // The offer each time, and nothing after it: no alert about the terminal, no other installer.
  EXPECT_EQ(fake.alerts.shown().size(), 2u);
  EXPECT_TRUE(fake.processes.detachedLaunches().empty());
  EXPECT_EQ(fake.dispatch.pendingMain(), 0u);
}

// Each way is tried only when the one before it could not start: a way that started ends the
// install, one that failed hands on to the next.
struct ChainCase {
  friend void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  bool serviceRuns;
  bool terminalStarts;
  std::vector<std::string> expected;  // the ways tried, in order
};

class InstallChainTest : public PythonProbeTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(InstallChainTest, StopsAtTheFirstWayThatStarts) {
  app::AppSettings settings = entry::linuxSettings(kSiteURL, kSiteName);
  // The Linux settings start no installer of their own, as the test above shows, so one is set
  // here to make the last step visible.
  settings.installerExecutable = "/usr/bin/installer";
  fake.packages.available = GetParam().serviceRuns;
  if (!GetParam().terminalStarts) fake.scripts.failExecution(std::nullopt);
  fake.alerts.answerNext(1000);
  probe(settings);
  std::vector<std::string> tried;
  // The journal keeps the calls to the different fakes in one sequence, which gives the order
  // between services. The filter drops the rest, such as the alert itself.
  for (const std::string& entry : fake.journal.entries()) {
    if (entry.starts_with("packages.") || entry == "script.execute" ||
        entry.starts_with("processes.launchDetached")) {
      tried.push_back(entry);
    }
  }
  EXPECT_EQ(tried, GetParam().expected);
}

// Each row fails one way more than the row before it, so the expected list grows by one entry each
// time.
INSTANTIATE_TEST_SUITE_P(
    Ways, InstallChainTest,
    ::testing::Values(
        ChainCase{"PackageService", true, true, {"packages.installPackages python3"}},
        ChainCase{"Terminal", false, true, {"packages.installPackages python3", "script.execute"}},
        ChainCase{"Installer",
                  false,
                  false,
                  {"packages.installPackages python3", "script.execute",
                   "processes.launchDetached /usr/bin/installer"}}));

TEST_F(PythonProbeTest, InstallerThatCannotStartShowsNothingMore) {
  fake.processes.setDetachedLaunchSucceeds(false);
  fake.alerts.answerNext(1000);
  probe();
  // The fake records the attempt although it fails, so this shows one try and no second one.
  EXPECT_EQ(fake.processes.detachedLaunches().size(), 1u);
  EXPECT_EQ(fake.alerts.shown().size(), 1u);
  EXPECT_EQ(fake.dispatch.pendingMain(), 0u);
}

TEST_F(PythonProbeTest, LaterDoesNothing) {
  fake.alerts.answerNext(1001);
  probe();
  EXPECT_TRUE(fake.processes.detachedLaunches().empty());
  // The single entry is the offer itself; nothing was shown after the answer.
  EXPECT_EQ(fake.journal.withPrefix("alerts.").size(), 1u);
}

TEST_F(PythonProbeTest, ProbeDoesNothingOnceTheControllerIsGone) {
  launch();
  // The controller goes while its background work is still queued. That work must notice this when
  // it runs and put nothing on the main queue.
  delegate.reset();
  fake.dispatch.runBackground(0);
  EXPECT_EQ(fake.dispatch.pendingMain(), 0u);
  fake.dispatch.drainMain();
  EXPECT_TRUE(fake.alerts.shown().empty());
}

TEST_F(PythonProbeTest, OfferDroppedWhenTheControllerGoesBeforeTheHandBack) {
  launch();
  fake.dispatch.runBackground(0);
  // Here the background part has finished and its hand-back is already waiting, so the check for a
  // living controller has to be made again on the main queue.
  ASSERT_EQ(fake.dispatch.pendingMain(), 1u);
  delegate.reset();
  fake.dispatch.drainMain();
  EXPECT_TRUE(fake.alerts.shown().empty());
}

}  // namespace
}  // namespace dv::testing
