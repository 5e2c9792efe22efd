// A process killed with SIGKILL at any moment of a preferences write or a first-run copy leaves
// no temporary file once the next start has swept; and the sweep removes only what is ours and
// dead.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/gio/linux_services.h"
#include "platform/posix/atomic_file.h"
#include "platform/posix/posix_platform.h"
#include "support/desktop/desktop_support.h"

extern char** environ;

namespace dv::platform::gio {
namespace {

using testing::entries;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Which file is at `path`: inode numbers are reused as soon as freed, so the change time goes
// with it.
std::string versionOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "none";
  return std::to_string(info.st_ino) + "@" + std::to_string(info.st_ctim.tv_sec) + "." +
         std::to_string(info.st_ctim.tv_nsec);
}

// Starts the writer, waits until it has replaced `watched` once (so a slow start is not
// mistaken for a write), lets it go on for a random moment, kills it with SIGKILL and reaps it.
void killMidWrite(std::vector<std::string> arguments, const std::string& watched,
                  std::mt19937& random) {
  arguments.insert(arguments.begin(), DV_KILLED_WRITER);
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string before = versionOf(watched);
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, DV_KILLED_WRITER, nullptr, nullptr, argv.data(), environ), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (versionOf(watched) == before && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  std::this_thread::sleep_for(
      std::chrono::microseconds(std::uniform_int_distribution<int>(0, 8000)(random)));
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own";
  EXPECT_NE(versionOf(watched), before) << "the writer never wrote";
}

TEST(KilledWriters, PreferenceWritesLeaveOnlyTheFileAfterTheNextStart) {
  TempDir home;
  const std::string directory = home.path() + "/duruduze-vav";
  const std::string path = directory + "/preferences.ini";
  std::mt19937 random(std::random_device{}());
  for (int round = 0; round < 40; ++round) {
    killMidWrite({"preferences", path}, path, random);
    // A reader never sees a part: whatever survived is a whole file with a value.
    if (const auto contents = readFile(path)) {
      EXPECT_TRUE(contents->find("displayMode=today") != std::string::npos ||
                  contents->find("displayMode=total") != std::string::npos)
          << *contents;
    }
  }
  auto preferences = makePreferences(path);  // the next start
  EXPECT_EQ(entries(directory), std::vector<std::string>{"preferences.ini"});
  EXPECT_TRUE(preferences->stringForKey("displayMode"));
}

TEST(KilledWriters, FirstRunCopiesLeaveOnlyTheToolAfterTheNextStart) {
  TempDir home;
  const std::string source = home.path() + "/glimmet-shipped";
  writeFile(source, std::string(4 * 1024 * 1024, 'x'), 0755);
  const std::string directory = home.path() + "/bin";
  ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
  std::mt19937 random(std::random_device{}());
  for (int round = 0; round < 40; ++round) {
    killMidWrite({"install", source, directory}, directory + "/glimmet", random);
  }
  posix::makeFileSystem()->removeStaleTemporaries(directory, source);  // the next start
  EXPECT_EQ(entries(directory), std::vector<std::string>{"glimmet"});
  EXPECT_EQ(readFile(directory + "/glimmet")->size(), 4u * 1024 * 1024);
}

// The sweep recognises our temporaries by their exact name and removes one only when no live
// writer holds it: a second instance writing at that moment keeps its file.
TEST(KilledWriters, TheSweepRemovesOnlyOurDeadTemporaries) {
  TempDir home;
  const std::string d = home.path();
  const std::string path = d + "/preferences.ini";
  writeFile(path, "[Preferences]\ndisplayMode=total\n");
  writeFile(d + "/.preferences.ini.Ab3xZ9", "dead writer's");
  writeFile(d + "/.preferences.ini.Live01", "live writer's");
  writeFile(d + "/.preferences.ini.toolong7", "not our pattern");
  writeFile(d + "/.preferences.ini.a_b-c.", "not our pattern");
  writeFile(d + "/.other.ini.Ab3xZ9", "another file's");
  writeFile(d + "/preferences.ini.Ab3xZ9", "no leading dot");
  ASSERT_EQ(::mkdir((d + "/.preferences.ini.Dir001").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(path.c_str(), (d + "/.preferences.ini.Link01").c_str()), 0);

  const int live = ::open((d + "/.preferences.ini.Live01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live, 0);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  posix::removeStaleTemporaries(path);
  ::close(live);

  EXPECT_EQ(entries(d),
            (std::vector<std::string>{".other.ini.Ab3xZ9", ".preferences.ini.Dir001",
                                      ".preferences.ini.Link01", ".preferences.ini.Live01",
                                      ".preferences.ini.a_b-c.", ".preferences.ini.toolong7",
                                      "preferences.ini", "preferences.ini.Ab3xZ9"}));
  EXPECT_EQ(readFile(path), "[Preferences]\ndisplayMode=total\n");
}

// A preferences file kept by a dotfile manager is a link into its repository: a write goes
// through the link to the file it leads to, and the link stays.
struct LinkCase {
  const char* name;
  std::string linkText;  // what the link holds; relative to the config directory when relative
  std::string written;   // where the file must end up, relative to the home
  friend void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }
};

class SymlinkedPreferences : public ::testing::TestWithParam<LinkCase> {};

TEST_P(SymlinkedPreferences, AreWrittenThroughTheLink) {
  TempDir home;
  const std::string h = home.path();
  ASSERT_EQ(::mkdir((h + "/config").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((h + "/dotfiles").c_str(), 0700), 0);
  writeFile(h + "/dotfiles/prefs.ini", "# kept in git\n[Preferences]\ndisplayMode=today\n");
  ASSERT_EQ(::symlink("prefs.ini", (h + "/dotfiles/chained.ini").c_str()), 0);
  std::string linkText = GetParam().linkText;
  if (linkText.starts_with("HOME")) linkText = h + linkText.substr(4);
  const std::string path = h + "/config/preferences.ini";
  ASSERT_EQ(::symlink(linkText.c_str(), path.c_str()), 0);

  makePreferences(path)->setString("displayMode", "compact");

  struct stat info {};
  ASSERT_EQ(::lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced by a plain file";
  char held[4096];
  const ssize_t length = ::readlink(path.c_str(), held, sizeof held);
  EXPECT_EQ(std::string(held, length > 0 ? static_cast<std::size_t>(length) : 0), linkText);
  const auto written = readFile(h + "/" + GetParam().written);
  ASSERT_TRUE(written);
  EXPECT_NE(written->find("displayMode=compact"), std::string::npos) << *written;
  EXPECT_EQ(makePreferences(path)->stringForKey("displayMode"), "compact");
  EXPECT_EQ(entries(h + "/config"), std::vector<std::string>{"preferences.ini"});
}

INSTANTIATE_TEST_SUITE_P(
    Links, SymlinkedPreferences,
    ::testing::Values(LinkCase{"Absolute", "HOME/dotfiles/prefs.ini", "dotfiles/prefs.ini"},
                      LinkCase{"Relative", "../dotfiles/prefs.ini", "dotfiles/prefs.ini"},
                      LinkCase{"Chain", "../dotfiles/chained.ini", "dotfiles/prefs.ini"},
                      LinkCase{"Dangling", "../dotfiles/new.ini", "dotfiles/new.ini"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SymlinkedPreferencesLoop, IsAFailureThatChangesNothing) {
  TempDir home;
  const std::string a = home.path() + "/a.ini";
  const std::string b = home.path() + "/b.ini";
  ASSERT_EQ(::symlink(b.c_str(), a.c_str()), 0);
  ASSERT_EQ(::symlink(a.c_str(), b.c_str()), 0);
  const std::optional<std::string> failure = posix::writeFileAtomically(a, "x").message();
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("Cannot write " + a), std::string::npos) << *failure;
  EXPECT_EQ(entries(home.path()), (std::vector<std::string>{"a.ini", "b.ini"}));
}

}  // namespace
}  // namespace dv::platform::gio
