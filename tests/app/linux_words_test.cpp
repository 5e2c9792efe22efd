// The Linux words and commands: chosen by the distribution, shown in the offers.

#include "controller_test.h"
#include "platform/posix/regular_file.h"

namespace dv::testing {
namespace {

using entry::PackageManager;

// Goes through the real file reader, not the fake one, and keeps only the bytes. A file that
// cannot be read therefore comes back as an empty string, with no error raised.
std::string osReleaseFixture(const std::string& name) {
  return platform::posix::readRegularFile(std::string(DV_FIXTURES_DIR) + "/os-release/" + name)
      .bytes;
}

// GoogleTest finds PrintTo through the argument's type and prints the fixture's name in a failure,
// where it would otherwise dump the raw bytes of the struct.
struct DistributionCase {
  friend void PrintTo(const DistributionCase& c, std::ostream* os) { *os << c.fixture; }
  const char* fixture;
  PackageManager manager;
  const char* upgrade;  // the default upgrade command shown and copied
};

class DistributionTest : public ControllerTest,
                         public ::testing::WithParamInterface<DistributionCase> {};

TEST_P(DistributionTest, TheOfferNamesThisDistributionsCommand) {
  const std::string osRelease = osReleaseFixture(GetParam().fixture);
  // An empty document also yields apt, so without this stop a missing debian or ubuntu fixture
  // would still pass.
  ASSERT_FALSE(osRelease.empty()) << "fixture missing";
  const PackageManager manager = entry::packageManagerFor(osRelease);
  EXPECT_EQ(manager, GetParam().manager);

  // The report names no upgrade command of its own, so the text and the pasteboard must fall back
  // to the default of the chosen manager.
  toolPrintsUpdate(R"({"app":{"update_available":true,"latest":"2.0"}})");
  make(entry::linuxSettings(kSiteURL, kSiteName, manager));
  launchAndSettle();
  // Answers count from 1000 in button order, so 1001 presses "Copy command". It has to be queued
  // before downloadAppUpdate, which shows the alert and acts on the answer.
  fake.alerts.answerNext(1001);
  delegate->downloadAppUpdate();
  ASSERT_EQ(fake.alerts.shown().size(), 1u);
  const platform::AlertSpec& alert = fake.alerts.shown()[0];
  EXPECT_EQ(alert.messageText, "Update Duruduze Vav \u2192 2.0");
  EXPECT_EQ(alert.informativeText,
            std::string("Installed with a package manager? Run:\n    ") + GetParam().upgrade +
                "\n\nOtherwise download the new version from the website and install it over "
                "this one.");
  EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Download", "Copy command", "Cancel"}));
  EXPECT_EQ(fake.pasteboard.text, GetParam().upgrade);
}

constexpr const char* kApt = "sudo apt install --only-upgrade duruduze-vav";
constexpr const char* kDnf = "sudo dnf upgrade duruduze-vav";

// The arch and unknown rows pin the fallback: a system that is neither of the apt nor of the dnf
// family is still offered the apt command.
INSTANTIATE_TEST_SUITE_P(OsRelease, DistributionTest,
                         ::testing::Values(DistributionCase{"debian", PackageManager::apt, kApt},
                                           DistributionCase{"ubuntu", PackageManager::apt, kApt},
                                           DistributionCase{"linuxmint", PackageManager::apt, kApt},
                                           DistributionCase{"fedora", PackageManager::dnf, kDnf},
                                           DistributionCase{"rocky", PackageManager::dnf, kDnf},
                                           DistributionCase{"arch", PackageManager::apt, kApt},
                                           DistributionCase{"unknown", PackageManager::apt, kApt}),
                         [](const ::testing::TestParamInfo<DistributionCase>& info) {
                           // The fixture name becomes part of the test name, so it must be unique
                           // and made of letters, digits or underscores; a hyphen would be refused
                           // by GoogleTest.
                           return std::string(info.param.fixture);
                         });

TEST(PackageManagerForTest, ReadsTheDocumentAsAShellWould) {
  EXPECT_EQ(entry::packageManagerFor(""), PackageManager::apt);
  EXPECT_EQ(entry::packageManagerFor("ID=\"fedora\"\n"), PackageManager::dnf);
  // ID decides before ID_LIKE, and the first known word of ID_LIKE before the later ones.
  EXPECT_EQ(entry::packageManagerFor("ID=debian\nID_LIKE=fedora\n"), PackageManager::apt);
  // "x" is no known ID, so ID_LIKE is read from the left: "rhel" settles on dnf before "debian" is
  // reached.
  EXPECT_EQ(entry::packageManagerFor("ID=x\nID_LIKE=\"rhel debian\"\n"), PackageManager::dnf);
  // A key that only begins like ID, or a later assignment, is read as the shell reads it.
  EXPECT_EQ(entry::packageManagerFor("IDENTITY=fedora\nID=debian\n"), PackageManager::apt);
  // The last assignment wins, so fedora replaces debian and the answer is dnf.
  EXPECT_EQ(entry::packageManagerFor("ID=debian\nID=fedora\n"), PackageManager::dnf);
  EXPECT_EQ(entry::packageManagerFor("ID=\"fe\\dora\"\n"), PackageManager::dnf);
}

TEST(ReadOsReleaseTest, AFileThatCannotBeReadIsEmpty) {
  EXPECT_EQ(platform::posix::readRegularFile(std::string(DV_FIXTURES_DIR) + "/os-release/none-such")
                .bytes,
            "");
}

TEST_F(ControllerTest, AnUpgradeCommandInTheReportIsShownUnchangedOnLinux) {
  toolPrintsUpdate(R"({"app":{"update_available":true,"upgrade":"flatpak update dv"}})");
  // dnf is passed on purpose: its default command must give way to the one in the report.
  make(entry::linuxSettings(kSiteURL, kSiteName, PackageManager::dnf));
  launchAndSettle();
  fake.alerts.answerNext(1001);
  delegate->downloadAppUpdate();
  ASSERT_EQ(fake.alerts.shown().size(), 1u);
  // The line break and four spaces come from the text before the command, the closing line break
  // from the text after it, so the match proves the command stands alone on its line.
  EXPECT_NE(fake.alerts.shown()[0].informativeText.find("\n    flatpak update dv\n"),
            std::string::npos);
  EXPECT_EQ(fake.pasteboard.text, "flatpak update dv");
}

TEST_F(ControllerTest, OnLinuxTheToolIsLookedForInTheLinuxPlacesWithAMatchingPath) {
  (void)fake.files.remove(kInstalledTool);
  // A decoy: this directory belongs to the macOS table, so a tool found here would mean the wrong
  // table was used.
  fake.files.addFile("/opt/homebrew/bin/glimmet", "#!/bin/sh\n", 0755);
  fake.files.addFile("/usr/bin/glimmet", "#!/bin/sh\n", 0755);
  make(entry::linuxSettings(kSiteURL, kSiteName));
  launchAndSettle();
  ASSERT_FALSE(fake.processes.requests().empty());
  const platform::CaptureRequest& run = fake.processes.requests().front();
  EXPECT_EQ(run.executable, "/usr/bin/glimmet");
  // PATH repeats the searched directories in their order, with "~" written out as the home
  // directory, and ends with /bin.
  EXPECT_NE(std::find(run.environment.begin(), run.environment.end(),
                      "PATH=/home/tester/.local/bin:/usr/local/bin:/usr/bin:/bin"),
            run.environment.end());
}

TEST_F(ControllerTest, VerboseWritesOneLinePerRunAndQuietWritesNone) {
  toolPrintsStatus(statusJson("1.00", "2.00"));
  // Both launches write to the same fake log, so the two lines counted below are the sum of the
  // quiet and the verbose one.
  for (const bool verbose : {false, true}) {
    app::AppSettings settings = entry::linuxSettings(kSiteURL, kSiteName);
    settings.verbose = verbose;
    make(std::move(settings));
    launchAndSettle();
  }
  // The quiet launch logged nothing; the verbose one its status run and its update check, and
  // the check's tool "cannot start" here (no answer scripted for it).
  const std::vector<std::string> lines = fake.log.lines();
  ASSERT_EQ(lines.size(), 2u);
  // The start and the end of the line are checked apart because the run's duration stands between
  // them.
  EXPECT_TRUE(lines[0].starts_with("ran glimmet --json --no-log: exit status 0, ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" s, " + std::to_string(statusJson("1.00", "2.00").size()) +
                                 " bytes read"))
      << lines[0];
  EXPECT_TRUE(lines[1].starts_with("ran glimmet update --check --json --app-version 1.2.3: "))
      << lines[1];
}

}  // namespace
}  // namespace dv::testing
