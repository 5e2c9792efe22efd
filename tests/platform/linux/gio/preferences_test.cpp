// Preferences in a key file: re-read at every read, surviving a restart, and never lost to a
// broken file.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "platform/linux/gio/linux_services.h"
#include "support/desktop/desktop_support.h"

namespace dv::platform::gio {
namespace {

using testing::entries;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Exercises the key-file preferences on real files in a temporary home. Values go in through
// setString or by writing the file directly, and come back through the same object or through a
// second makePreferences on the same path, which plays the restart. The fixture only computes
// paths, so neither the directory nor the file exists until a test makes it. The parameterized
// suite builds on the same fixture to change a file after an object has already read it.
class PreferencesTest : public ::testing::Test {
 protected:
  TempDir home;
  // Built from home, as path is built from this, so the three members must stay declared in this
  // order.
  std::string directory = home.path() + "/config/duruduze-vav";
  std::string path = directory + "/preferences.ini";
};

TEST_F(PreferencesTest, AValueWrittenIsReadBackNowAndAfterARestart) {
  auto preferences = makePreferences(path);
  EXPECT_EQ(preferences->stringForKey("displayMode"), std::nullopt);
  preferences->setString("displayMode", "total");
  EXPECT_EQ(preferences->stringForKey("displayMode"), "total");
  EXPECT_EQ(makePreferences(path)->stringForKey("displayMode"), "total");
  // Pins the form on disk: the key stands directly under its group header.
  EXPECT_NE(readFile(path)->find("[Preferences]\ndisplayMode=total"), std::string::npos);
  EXPECT_EQ(entries(directory), std::vector<std::string>{"preferences.ini"});  // no temp files
}

TEST_F(PreferencesTest, EveryReadSeesAChangeMadeOutside) {
  auto preferences = makePreferences(path);
  preferences->setString("displayMode", "today");
  writeFile(path, "[Preferences]\ndisplayMode=compact\n");
  EXPECT_EQ(preferences->stringForKey("displayMode"), "compact");
  ::unlink(path.c_str());
  EXPECT_EQ(preferences->stringForKey("displayMode"), std::nullopt);
}

// A file read once, after it had settled, is answered from what was read while it stays as it
// was; every change made outside still shows at the next read, even one that keeps the size and
// puts the modification time back.
struct OutsideChange {
  // Found by GoogleTest through argument-dependent lookup, so a failure prints the case's name.
  friend void PrintTo(const OutsideChange& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::function<void(const std::string& path)> change;
  // nullopt where the change takes away the key or the whole file.
  std::optional<std::string> after;
};

class SettledPreferencesTest : public PreferencesTest,
                               public ::testing::WithParamInterface<OutsideChange> {};

// `path` with `text` written in place (same inode), its modification time put back as it was.
void rewriteInPlaceKeepingTimes(const std::string& path, const std::string& text) {
  struct stat before {};
  // A failed ASSERT leaves only this helper; the calling test runs on to its own expectation.
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  // Without O_CREAT or a rename the inode stays the same, and a missing file is a failure.
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  const timespec times[2] = {before.st_atim, before.st_mtim};
  // Must follow the write, which sets the modification time itself. The change time cannot be put
  // back this way: it moves to now, and is what still tells the two states apart when inode, size
  // and modification time agree.
  ASSERT_EQ(::futimens(fd, times), 0);
  ::close(fd);
}

TEST_P(SettledPreferencesTest, EveryChangeMadeOutsideShowsAtTheNextRead) {
  auto preferences = makePreferences(path, 0);
  preferences->setString("displayMode", "total");
  // Settled: its change time is in a second that is over.
  const std::time_t written = std::time(nullptr);
  // With written at 100 the wait ends once the clock shows 102, so at least the whole of second
  // 101 lies between the write and the first read.
  ASSERT_TRUE(testing::spinUntil([&] { return std::time(nullptr) > written + 1; }));
  EXPECT_EQ(preferences->stringForKey("displayMode"), "total");
  EXPECT_EQ(preferences->stringForKey("displayMode"), "total");  // from what was read

  // Comes after both reads, so an answer kept from them would show up here as the old "total".
  GetParam().change(path);
  EXPECT_EQ(preferences->stringForKey("displayMode"), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SettledPreferencesTest,
    ::testing::Values(
        OutsideChange{"NoChange", [](const std::string&) {}, "total"},
        OutsideChange{"SameSizeInPlaceTimesPutBack",
                      [](const std::string& path) {
                        // "today" is as long as "total", so the value changes while the size does
                        // not.
                        rewriteInPlaceKeepingTimes(path, "[Preferences]\ndisplayMode=today\n");
                      },
                      "today"},
        OutsideChange{"ReplacedByAnotherFile",
                      [](const std::string& path) {
                        writeFile(path + ".new", "[Preferences]\ndisplayMode=today\n");
                        // The rename puts another inode at the path in one step; the old file is
                        // never modified.
                        ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
                      },
                      "today"},
        OutsideChange{"KeyRemoved",
                      [](const std::string& path) {
                        // Still a valid key file with its group, so only the missing key can give
                        // nullopt.
                        rewriteInPlaceKeepingTimes(path, "[Preferences]\nother=x\n");
                      },
                      std::nullopt},
        OutsideChange{"Deleted", [](const std::string& path) { ::unlink(path.c_str()); },
                      std::nullopt}),
    [](const ::testing::TestParamInfo<OutsideChange>& info) {
      return std::string(info.param.name);
    });

TEST_F(PreferencesTest, ValuesRoundTripWhateverTheyHold) {
  auto preferences = makePreferences(path);
  // Each value strains the key-file syntax: outer spaces, separators and comment signs, a line
  // break, the escape character itself. The last is empty and must come back as an empty string,
  // not as an absent key.
  for (const std::string& value :
       {std::string("Today · total"), std::string("  spaced  "), std::string("a=b;c#d"),
        std::string("two\nlines"), std::string("back\\slash"), std::string()}) {
    preferences->setString("displayMode", value);
    EXPECT_EQ(makePreferences(path)->stringForKey("displayMode"), value);
  }
}

TEST_F(PreferencesTest, AWriteKeepsTheFilesOtherContent) {
  makePreferences(path)->setString("displayMode", "today");  // creates the directory
  // displayMode is already there as "full", so the next write has to change a key in the midst of
  // a comment, a neighbouring key and a second group.
  writeFile(path, "# mine\n[Preferences]\nother=kept\ndisplayMode=full\n[Elsewhere]\nx=1\n");
  makePreferences(path)->setString("displayMode", "total");
  std::string contents = *readFile(path);
  EXPECT_NE(contents.find("# mine"), std::string::npos);
  EXPECT_NE(contents.find("other=kept"), std::string::npos);
  EXPECT_NE(contents.find("[Elsewhere]\nx=1"), std::string::npos);
  EXPECT_EQ(makePreferences(path)->stringForKey("displayMode"), "total");
}

TEST_F(PreferencesTest, ABrokenFileReadsAsEmptyStaysUntilAWriteAndNeverLosesTheNewValue) {
  makePreferences(path)->setString("displayMode", "today");
  // No line is a group header or a key with a value, and the bytes 0xff and 0xfe never occur in
  // UTF-8.
  const std::string broken = "this is not\x01 a key file\n\xff\xfe";
  writeFile(path, broken);
  auto preferences = makePreferences(path);
  EXPECT_EQ(preferences->stringForKey("displayMode"), std::nullopt);
  EXPECT_EQ(readFile(path), broken);  // reading leaves it alone

  // Written through the object that has already met the broken contents, which must not stop the
  // new value from reaching the disk.
  preferences->setString("displayMode", "compact");
  EXPECT_EQ(preferences->stringForKey("displayMode"), "compact");
  EXPECT_EQ(makePreferences(path)->stringForKey("displayMode"), "compact");
  EXPECT_EQ(entries(directory), std::vector<std::string>{"preferences.ini"});
}

// The caller hears nothing, but the user finds one line on standard error.
TEST_F(PreferencesTest, AnUnwritablePlaceSaysSoOnStandardErrorOnly) {
  // A regular file as the parent makes creating the directory fail with ENOTDIR, even for root,
  // whom permission bits would not stop.
  writeFile(home.path() + "/config", "a file where the directory should be");
  auto preferences = makePreferences(path);
  ::testing::internal::CaptureStderr();
  preferences->setString("displayMode", "total");
  const std::string said = ::testing::internal::GetCapturedStderr();
  // The failed write must not live on in memory: the object answers as if it had never been made.
  EXPECT_EQ(preferences->stringForKey("displayMode"), std::nullopt);
  EXPECT_EQ(said, "duruduze-vav: Cannot create " + directory + ": Not a directory\n");
}

TEST_F(PreferencesTest, AWriteThatSucceedsSaysNothing) {
  auto preferences = makePreferences(path);
  ::testing::internal::CaptureStderr();
  preferences->setString("displayMode", "total");
  // This first write also has to create the directory, and that is silent too.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace dv::platform::gio
