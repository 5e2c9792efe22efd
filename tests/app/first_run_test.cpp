/*
 * Launches the controller on an in-memory machine with no tool installed and checks what the
 * install does to its files. Tests arrange the fake, call launch() and compare the recorded file
 * operations and the resulting nodes. Journal clearing has to follow the set-up, whose own changes
 * could otherwise count as the install's, and injected failures have to be in place before
 * launch(). Parameterized suites cover tools already present, unusable shipped copies and a
 * failure at each install step. The last fixture ships the tool under /usr, where a link takes the
 * place of the copy.
 */
#include <functional>

#include "controller_test.h"

namespace dv::testing {
namespace {

constexpr const char* kResources = "/opt/dv/share/duruduze-vav";
// Has to stay kResources plus "/glimmet", the name the tool search appends to the resources
// directory.
constexpr const char* kShipped = "/opt/dv/share/duruduze-vav/glimmet";
constexpr const char* kBin = "/home/tester/.local/bin";

// A machine on which nothing is installed yet; the application ships the tool.
class FirstRunTest : public ControllerTest {
 public:
  // The base fixture has already put a tool in the home. It is taken out again together with both
  // directories, innermost path first, so that the tests can see the install create them.
  FirstRunTest() {
    (void)fake.files.remove(kInstalledTool);
    (void)fake.files.remove(kBin);
    (void)fake.files.remove("/home/tester/.local");
    fake.bundle.resources = kResources;
    fake.files.addFile(kShipped, "shipped tool", 0755);
    fake.journal.clear();
  }

  // What the install does; the start-up sweep of leftovers is checked on its own.
  std::vector<std::string> fileChanges() const {
    std::vector<std::string> changes = fake.journal.withPrefix("files.");
    // The sweep is recorded even when a tool is already installed, so leaving it in would break
    // the checks that expect no changes at all.
    std::erase_if(changes, [](const std::string& c) {
      return c.starts_with("files.removeStaleTemporaries ");
    });
    return changes;
  }
};

// A start after an install was killed half-way removes what it left, whether or not a tool is
// installed by then, and before anything is copied.
TEST_F(FirstRunTest, EveryStartFirstRemovesWhatAKilledInstallLeft) {
  fake.files.addFile(std::string(kBin) + "/.tmp-7", "half a copy", 0600);
  fake.files.addFile(std::string(kBin) + "/notes.txt", "mine", 0644);
  fake.files.addFile(kInstalledTool, "installed", 0755);
  fake.journal.clear();
  launch();
  const std::vector<std::string> changes = fake.journal.withPrefix("files.");
  // The whole list is compared, so this also shows that nothing was copied: the executable tool at
  // the install path leaves the sweep as the only operation.
  EXPECT_EQ(changes, (std::vector<std::string>{"files.removeStaleTemporaries " + std::string(kBin) +
                                               " " + kShipped}));
  EXPECT_FALSE(fake.files.exists(std::string(kBin) + "/.tmp-7"));
  EXPECT_TRUE(fake.files.exists(std::string(kBin) + "/notes.txt"));
  EXPECT_EQ(fake.files.node(kInstalledTool), (fakes::FakeNode{"installed", 0755, false}));
}

TEST_F(FirstRunTest, CopiesTheShippedToolWithDirectoriesAndMode0755) {
  launch();
  EXPECT_TRUE(fake.files.node("/home/tester/.local")->isDirectory);
  EXPECT_TRUE(fake.files.node(kBin)->isDirectory);
  const std::optional<fakes::FakeNode> tool = fake.files.node(kInstalledTool);
  ASSERT_TRUE(tool);
  EXPECT_EQ(tool->content, "shipped tool");
  EXPECT_EQ(tool->mode, 0755u);
  // Nothing else is left in the directory: no temporary file.
  std::vector<std::string> inBin;
  for (const std::string& p : fake.files.paths()) {
    // The trailing slash keeps the directory's own path out of the list, so only its entries are
    // compared.
    if (p.starts_with(std::string(kBin) + "/")) inBin.push_back(p);
  }
  EXPECT_EQ(inBin, (std::vector<std::string>{kInstalledTool}));
}

// The install path only ever receives a complete, executable copy: the copy is made and made
// executable under a temporary name, then renamed into place in one step.
TEST_F(FirstRunTest, TheToolAppearsOnlyWhenCompleteAndExecutable) {
  // Mode 0644 makes the tool search pass over this file, so the machine still counts as having no
  // tool and the install replaces it.
  fake.files.addFile(kInstalledTool, "stale, not executable", 0644);
  fake.journal.clear();
  launch();
  // The order is the point: permissions are set on .tmp-1 before the rename, so the final name
  // never refers to a copy that cannot be run yet.
  EXPECT_EQ(fileChanges(),
            (std::vector<std::string>{
                "files.createDirectories /home/tester/.local/bin",
                "files.copyToTemporary /opt/dv/share/duruduze-vav/glimmet /home/tester/.local/bin",
                "files.setPermissions /home/tester/.local/bin/.tmp-1 0755",
                "files.rename /home/tester/.local/bin/.tmp-1 /home/tester/.local/bin/glimmet",
            }));
  EXPECT_EQ(fake.files.node(kInstalledTool), (fakes::FakeNode{"shipped tool", 0755, false}));
}

struct InstalledCase {
  // GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw
  // bytes of the struct.
  friend void PrintTo(const InstalledCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::string path;
};

class AlreadyInstalledTest : public FirstRunTest,
                             public ::testing::WithParamInterface<InstalledCase> {};

// An installed tool wins whatever its content: "older tool" is not replaced by "shipped tool",
// even when it sits at the very path the install would write to.
TEST_P(AlreadyInstalledTest, LeavesEveryThingAsItIs) {
  fake.files.addFile(GetParam().path, "older tool", 0755);
  fake.journal.clear();
  launch();
  EXPECT_TRUE(fileChanges().empty());
  EXPECT_EQ(fake.files.node(GetParam().path)->content, "older tool");
}

INSTANTIATE_TEST_SUITE_P(Locations, AlreadyInstalledTest,
                         ::testing::Values(InstalledCase{"Home", kInstalledTool},
                                           InstalledCase{"Homebrew", "/opt/homebrew/bin/glimmet"},
                                           InstalledCase{"UsrLocal", "/usr/local/bin/glimmet"}),
                         [](const ::testing::TestParamInfo<InstalledCase>& info) {
                           // The name becomes the end of the test's name, as in
                           // Locations/AlreadyInstalledTest.LeavesEveryThingAsItIs/Home, so it has
                           // to be unique in the suite and may hold only letters, digits and
                           // underscores.
                           return std::string(info.param.name);
                         });

TEST_F(FirstRunTest, HomebrewToolMeansNothingIsCopiedToTheHome) {
  fake.files.addFile("/opt/homebrew/bin/glimmet", "brew", 0755);
  launch();
  EXPECT_FALSE(fake.files.exists(kInstalledTool));
  // Not even the directory is made: the search for an installed tool comes before the first change
  // to the home.
  EXPECT_FALSE(fake.files.exists(kBin));
}

struct NoShippedToolCase {
  friend void PrintTo(const NoShippedToolCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  // A function and not a ready state, because the parameters are made before any fixture exists;
  // the test body applies it to its own fake.
  std::function<void(fakes::FakePlatform&)> arrange;
};

class NoShippedToolTest : public FirstRunTest,
                          public ::testing::WithParamInterface<NoShippedToolCase> {};

TEST_P(NoShippedToolTest, NothingHappensAndLaunchGoesOn) {
  GetParam().arrange(fake);
  // Drops what arrange itself recorded, such as the removal of the shipped file, so that only the
  // launch is judged.
  fake.journal.clear();
  launch();
  // An empty list rules out createDirectories too, so the shipped tool is found unusable before
  // the home is touched.
  EXPECT_EQ(fileChanges(), std::vector<std::string>{});
  EXPECT_FALSE(fake.files.exists(kInstalledTool));
  EXPECT_TRUE(fake.alerts.shown().empty());
  EXPECT_EQ(fake.statusBar.lastTitle().title, "Zavorido (\u2026)");
}

INSTANTIATE_TEST_SUITE_P(
    Packages, NoShippedToolTest,
    ::testing::Values(NoShippedToolCase{"NoResourcesDirectory",
                                        [](fakes::FakePlatform& f) { f.bundle.resources.reset(); }},
                      NoShippedToolCase{"NotExecutable",
                                        [](fakes::FakePlatform& f) {
                                          (void)f.files.setPermissions(kShipped, 0644);
                                        }},
                      NoShippedToolCase{
                          "Missing",
                          [](fakes::FakePlatform& f) { (void)f.files.remove(kShipped); }},
                      NoShippedToolCase{"ADirectory",
                                        [](fakes::FakePlatform& f) {
                                          (void)f.files.remove(kShipped);
                                          f.files.addDirectory(kShipped);
                                        }}),
    [](const ::testing::TestParamInfo<NoShippedToolCase>& info) {
      return std::string(info.param.name);
    });

struct FailureCase {
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  fakes::FileOperation failing;
  // The expected operations in order, including the one that fails, since an attempt is recorded
  // even when it does not succeed.
  std::vector<std::string> changes;
};

class InstallFailureTest : public FirstRunTest,
                           public ::testing::WithParamInterface<FailureCase> {};

// Each failing step ends the install quietly, leaves no temporary file behind, and never leaves
// a partial or non-executable tool at the install path.
TEST_P(InstallFailureTest, StopsQuietlyWithoutAHalfInstalledTool) {
  // A file the search passes over, so the install is attempted. It must come through each failure
  // unchanged, which holds because only the final rename touches this path.
  fake.files.addFile(kInstalledTool, "old, not executable", 0644);
  fake.journal.clear();
  fake.files.failOperation(GetParam().failing);
  launch();
  EXPECT_EQ(fileChanges(), GetParam().changes);
  EXPECT_EQ(fake.files.node(kInstalledTool), (fakes::FakeNode{"old, not executable", 0644, false}));
  EXPECT_FALSE(fake.files.exists(std::string(kBin) + "/.tmp-1"));
  EXPECT_TRUE(fake.alerts.shown().empty());
  EXPECT_EQ(fake.statusBar.itemsMade(), 1);
}

const std::string kMkdir = "files.createDirectories /home/tester/.local/bin";
const std::string kCopy =
    "files.copyToTemporary /opt/dv/share/duruduze-vav/glimmet /home/tester/.local/bin";
const std::string kChmod = "files.setPermissions /home/tester/.local/bin/.tmp-1 0755";
const std::string kRename =
    "files.rename /home/tester/.local/bin/.tmp-1 /home/tester/.local/bin/glimmet";
const std::string kCleanUp = "files.remove /home/tester/.local/bin/.tmp-1";

// Clean-up is expected only once a temporary file exists. When the copy fails there is nothing to
// remove, so the list ends at kCopy; when setting permissions fails, .tmp-1 is removed and the
// rename is not tried.
INSTANTIATE_TEST_SUITE_P(
    Steps, InstallFailureTest,
    ::testing::Values(
        FailureCase{"CreateDirectory", fakes::FileOperation::createDirectories, {kMkdir}},
        FailureCase{"Copy", fakes::FileOperation::copyToTemporary, {kMkdir, kCopy}},
        FailureCase{
            "Permissions", fakes::FileOperation::setPermissions, {kMkdir, kCopy, kChmod, kCleanUp}},
        FailureCase{
            "Rename", fakes::FileOperation::rename, {kMkdir, kCopy, kChmod, kRename, kCleanUp}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(FirstRunTest, DirectoryAtTheInstallPathStaysAndTheInstallStopsQuietly) {
  fake.files.addDirectory(kInstalledTool);
  // The file inside shows that the directory was neither replaced nor emptied.
  fake.files.addFile(std::string(kInstalledTool) + "/keep", "user data", 0644);
  launch();
  EXPECT_TRUE(fake.files.node(kInstalledTool)->isDirectory);
  EXPECT_EQ(fake.files.node(std::string(kInstalledTool) + "/keep")->content, "user data");
  EXPECT_FALSE(fake.files.exists(std::string(kBin) + "/.tmp-1"));
  EXPECT_TRUE(fake.alerts.shown().empty());
}

TEST_F(FirstRunTest, FileInTheWayOfTheInstallDirectoryStopsQuietly) {
  // Possible only because the fixture removed the .local directory; with a file of that name, the
  // bin directory below it cannot be created.
  fake.files.addFile("/home/tester/.local", "a file", 0644);
  launch();
  EXPECT_EQ(fake.files.node("/home/tester/.local")->content, "a file");
  EXPECT_FALSE(fake.files.exists(kInstalledTool));
  EXPECT_EQ(fake.statusBar.itemsMade(), 1);
}

TEST_F(FirstRunTest, TheInstalledCopyIsTheOneTheFirstRefreshRuns) {
  launch();
  fake.processes.finishRun(0);
  ASSERT_EQ(fake.processes.requests().size(), 1u);
  // The shipped copy is the last place searched, so choosing the executable before the install had
  // finished would give kShipped here.
  EXPECT_EQ(fake.processes.requests()[0].executable, kInstalledTool);
}

}  // namespace
}  // namespace dv::testing

namespace dv::testing {
namespace {

// A package install: the shipped tool under /usr, so the install is a link to it.
class PackagedFirstRunTest : public FirstRunTest {
 public:
  static constexpr const char* kPackaged = "/usr/share/duruduze-vav/glimmet";
  // The base constructor runs first and points the bundle at kResources; this replaces it, so
  // kShipped still exists but is no longer where the search looks.
  PackagedFirstRunTest() {
    fake.bundle.resources = "/usr/share/duruduze-vav";
    fake.files.addFile(kPackaged, "packaged tool", 0755);
    fake.journal.clear();
  }
};

TEST_F(PackagedFirstRunTest, LinksToThePackagedToolInOneStep) {
  fake.files.addFile(kInstalledTool, "stale, not executable", 0644);
  fake.journal.clear();
  // Has to come before launch(), which otherwise builds the controller with the macOS settings.
  make(entry::linuxSettings(kSiteURL, kSiteName));
  launch();
  // Compared with the copying install there is no setPermissions step: the link leads to a file
  // that is already executable. The rename still puts it in place over the stale file in one step.
  EXPECT_EQ(fileChanges(),
            (std::vector<std::string>{
                "files.createDirectories /home/tester/.local/bin",
                "files.symlinkToTemporary /usr/share/duruduze-vav/glimmet /home/tester/.local/bin",
                "files.rename /home/tester/.local/bin/.tmp-1 /home/tester/.local/bin/glimmet",
            }));
  const std::optional<fakes::FakeNode> tool = fake.files.node(kInstalledTool);
  ASSERT_TRUE(tool);
  EXPECT_EQ(tool->linkTarget, kPackaged);
}

TEST_F(PackagedFirstRunTest, AFailedRenameLeavesNoLinkBehind) {
  fake.files.failOperation(fakes::FileOperation::rename);
  make(entry::linuxSettings(kSiteURL, kSiteName));
  launch();
  // The directory started out absent, so any entry in it now would be a leftover of the failed
  // install, whatever its name.
  for (const std::string& p : fake.files.paths())
    EXPECT_FALSE(p.starts_with(std::string(kBin) + "/")) << p;
}

TEST_F(PackagedFirstRunTest, APackagedToolInTheSystemPlacesNeedsNoInstall) {
  // On Linux /usr/bin is one of the install locations: a package that put the tool there is
  // an installed tool.
  fake.files.addFile("/usr/bin/glimmet", "", 0755);
  make(entry::linuxSettings(kSiteURL, kSiteName));
  launch();
  EXPECT_TRUE(fileChanges().empty());
  EXPECT_FALSE(fake.files.exists(kInstalledTool));
}

}  // namespace
}  // namespace dv::testing
