// Preferences in a key file: re-read at every read, surviving a restart, and never lost to a
// broken file.

#include <dirent.h>
#include <gtest/gtest.h>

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

class PreferencesTest : public ::testing::Test {
 protected:
  TempDir home;
  std::string directory = home.path() + "/config/duruduze-vav";
  std::string path = directory + "/preferences.ini";
};

TEST_F(PreferencesTest, AValueWrittenIsReadBackNowAndAfterARestart) {
  auto preferences = makePreferences(path);
  EXPECT_EQ(preferences->stringForKey("displayMode"), std::nullopt);
  preferences->setString("displayMode", "total");
  EXPECT_EQ(preferences->stringForKey("displayMode"), "total");
  EXPECT_EQ(makePreferences(path)->stringForKey("displayMode"), "total");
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

TEST_F(PreferencesTest, ValuesRoundTripWhateverTheyHold) {
  auto preferences = makePreferences(path);
  for (const std::string& value :
       {std::string("Today · total"), std::string("  spaced  "), std::string("a=b;c#d"),
        std::string("two\nlines"), std::string("back\\slash"), std::string()}) {
    preferences->setString("displayMode", value);
    EXPECT_EQ(makePreferences(path)->stringForKey("displayMode"), value);
  }
}

TEST_F(PreferencesTest, AWriteKeepsTheFilesOtherContent) {
  makePreferences(path)->setString("displayMode", "today");  // creates the directory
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
  const std::string broken = "this is not\x01 a key file\n\xff\xfe";
  writeFile(path, broken);
  auto preferences = makePreferences(path);
  EXPECT_EQ(preferences->stringForKey("displayMode"), std::nullopt);
  EXPECT_EQ(readFile(path), broken);  // reading leaves it alone

  preferences->setString("displayMode", "compact");
  EXPECT_EQ(preferences->stringForKey("displayMode"), "compact");
  EXPECT_EQ(makePreferences(path)->stringForKey("displayMode"), "compact");
  EXPECT_EQ(entries(directory), std::vector<std::string>{"preferences.ini"});
}

// The caller hears nothing, but the user finds one line on standard error.
TEST_F(PreferencesTest, AnUnwritablePlaceSaysSoOnStandardErrorOnly) {
  writeFile(home.path() + "/config", "a file where the directory should be");
  auto preferences = makePreferences(path);
  ::testing::internal::CaptureStderr();
  preferences->setString("displayMode", "total");
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(preferences->stringForKey("displayMode"), std::nullopt);
  EXPECT_EQ(said, "duruduze-vav: Cannot create " + directory + ": Not a directory\n");
}

TEST_F(PreferencesTest, AWriteThatSucceedsSaysNothing) {
  auto preferences = makePreferences(path);
  ::testing::internal::CaptureStderr();
  preferences->setString("displayMode", "total");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace dv::platform::gio
