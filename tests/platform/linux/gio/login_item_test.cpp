// The login item as an XDG autostart entry, checked the way a session starts it: through GIO's
// reading of the desktop entry.

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/linux/gio/desktop_entry.h"
#include "platform/linux/gio/linux_services.h"
#include "support/desktop/desktop_support.h"

namespace dv::platform::gio {
namespace {

using testing::readFields;
using testing::readFile;
using testing::spinUntil;
using testing::TempDir;
using testing::writeFile;

// The whole argument goes in double quotes, so spaces and apostrophes pass unchanged. Inside them
// a double quote, backtick, dollar sign and backslash each gain a backslash, and a percent sign is
// doubled because Exec reads a single one as the start of a field code.
TEST(QuoteExecArgument, FollowsTheDesktopEntryQuotingRules) {
  EXPECT_EQ(quoteExecArgument("/usr/bin/duruduze-vav"), "\"/usr/bin/duruduze-vav\"");
  EXPECT_EQ(quoteExecArgument("/opt/Tool Box/it's"), "\"/opt/Tool Box/it's\"");
  // Read without the C++ escapes, /a"b`c$d\e becomes "/a\"b\`c\$d\\e".
  EXPECT_EQ(quoteExecArgument("/a\"b`c$d\\e"), "\"/a\\\"b\\`c\\$d\\\\e\"");
  EXPECT_EQ(quoteExecArgument("/100%/x%u"), "\"/100%%/x%%u\"");
}

// Nothing here creates the config or autostart directory, so a test starts without them. Members
// initialise in declaration order: home must come first, because the paths below are built from
// it.
class LoginItemTest : public ::testing::Test {
 protected:
  TempDir home;
  std::string autostart = home.path() + "/config/autostart";
  std::string entry = autostart + "/app.zavorido.DuruduzeVav.desktop";
  // An entry under this name is taken over when a login item is made; registering writes the other
  // one.
  std::string oldEntry = autostart + "/duruduze-vav.desktop";
};

TEST_F(LoginItemTest, RegisterWritesAnEntryThatStartsThisExecutable) {
  // An executable whose path needs quoting and escaping; it records how it was started. (No
  // '%': GIO checks that the program exists before it undoes the %% of the Exec rules.)
  std::string folder = home.path() + "/My \"Apps\" $HOME `x` back\\slash it's";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  // This path stays outside the oddly named folder because the script puts it in single quotes,
  // which the folder's apostrophe would end early.
  std::string record = home.path() + "/started";
  std::string executable = folder + "/duruduze-vav";
  // The script writes its own path and its argument count, each followed by a NUL, so odd
  // characters in the path cannot blur where a field ends.
  writeFile(executable, "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$#\" > '" + record + "'\n", 0755);

  auto item = makeLoginItem(autostart, executable);
  EXPECT_EQ(item->status(), LoginItemStatus::notRegistered);
  EXPECT_TRUE(item->registerItem().ok());
  EXPECT_EQ(item->status(), LoginItemStatus::enabled);
  // A second item, which never registered anything itself, gives the same answer: the state comes
  // from the disk.
  EXPECT_EQ(makeLoginItem(autostart, executable)->status(), LoginItemStatus::enabled);

  g_autoptr(GDesktopAppInfo) info = g_desktop_app_info_new_from_filename(entry.c_str());
  ASSERT_NE(info, nullptr) << *readFile(entry);
  EXPECT_FALSE(g_desktop_app_info_get_is_hidden(info));
  // GLib returns a newly allocated string here, hence the g_free below.
  gchar* icon = g_desktop_app_info_get_string(info, "Icon");
  EXPECT_STREQ(icon, "app.zavorido.DuruduzeVav");
  g_free(icon);
  GError* error = nullptr;
  ASSERT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error))
      << (error ? error->message : "");
  // The launch returns without waiting for the script, and the shell creates the file before
  // printf fills it, so wait for both fields rather than for the file.
  ASSERT_TRUE(spinUntil([&] { return readFields(record).size() == 2; }));
  // The path arrives as one intact word, and the count of 0 shows that quoting split nothing off
  // into arguments.
  EXPECT_EQ(readFields(record), (std::vector<std::string>{executable, "0"}));
}

TEST_F(LoginItemTest, UnregisterRemovesTheEntry) {
  auto item = makeLoginItem(autostart, "/usr/bin/duruduze-vav");
  ASSERT_TRUE(item->registerItem().ok());
  EXPECT_TRUE(item->unregisterItem().ok());
  EXPECT_FALSE(readFile(entry).has_value());
  EXPECT_EQ(item->status(), LoginItemStatus::notRegistered);
  EXPECT_TRUE(item->unregisterItem().ok());  // nothing there is what was asked for
}

TEST_F(LoginItemTest, AHiddenOrUnreadableEntryIsNotEnabledAndRegisterRepairsIt) {
  auto item = makeLoginItem(autostart, "/usr/bin/duruduze-vav");
  ASSERT_TRUE(item->registerItem().ok());
  // Two entries that are switched off, one that is no key file, and one without the Desktop Entry
  // group.
  for (const std::string& contents :
       {std::string("[Desktop Entry]\nType=Application\nExec=x\nHidden=true\n"),
        std::string("[Desktop Entry]\nType=Application\nExec=x\nX-GNOME-Autostart-enabled=false\n"),
        std::string("not a desktop entry\n"), std::string("[Other]\nExec=x\n")}) {
    writeFile(entry, contents);
    // The same item notices a file changed behind its back, so status cannot rest on what
    // registerItem last did.
    EXPECT_EQ(item->status(), LoginItemStatus::notRegistered) << contents;
    ASSERT_TRUE(item->registerItem().ok());
    EXPECT_EQ(item->status(), LoginItemStatus::enabled);
  }
}

TEST_F(LoginItemTest, FailuresSayWhatWentWrong) {
  // With a plain file in place of the parent directory, the autostart directory cannot be created.
  writeFile(home.path() + "/config", "a file where a directory should be");
  auto blocked = makeLoginItem(autostart, "/usr/bin/duruduze-vav");
  ::testing::internal::CaptureStderr();
  const Result done = blocked->registerItem();
  // Capture ends before the assertions, since a failing ASSERT would return with standard error
  // still redirected.
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(done.ok());
  ASSERT_TRUE(done.message());
  const std::optional<std::string>& error = done.message();
  EXPECT_EQ(said, "duruduze-vav: " + *error + "\n");  // the same words on standard error
  EXPECT_NE(error->find("Not a directory"), std::string::npos) << *error;
  EXPECT_NE(error->find(home.path() + "/config"), std::string::npos) << *error;
  EXPECT_EQ(blocked->status(), LoginItemStatus::notRegistered);

  TempDir other;
  std::string stuck = other.path() + "/autostart/app.zavorido.DuruduzeVav.desktop";
  ASSERT_EQ(::mkdir((other.path() + "/autostart").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(stuck.c_str(), 0700), 0);
  // A directory in the entry's place cannot be unlinked as a file, and with something inside it
  // cannot be removed as an empty directory either.
  writeFile(stuck + "/inside", "x");
  ::testing::internal::CaptureStderr();
  const Result removed =
      makeLoginItem(other.path() + "/autostart", "/usr/bin/duruduze-vav")->unregisterItem();
  const std::string removalSaid = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(removed.ok());
  ASSERT_TRUE(removed.message());
  const std::optional<std::string>& removal = removed.message();
  EXPECT_EQ(removalSaid, "duruduze-vav: " + *removal + "\n");
  EXPECT_NE(removal->find("Is a directory"), std::string::npos) << *removal;
}

TEST_F(LoginItemTest, SwitchesThatLeaveItOnReadAsOn) {
  ASSERT_TRUE(makeLoginItem(autostart, "/usr/bin/duruduze-vav")->registerItem().ok());
  // An explicit true, an explicit Hidden=false and no switch at all. Exec names another program
  // than the item was given, so status goes by the switches and not by the command.
  for (const std::string& contents :
       {std::string("[Desktop Entry]\nType=Application\nExec=x\nX-GNOME-Autostart-enabled=true\n"),
        std::string("[Desktop Entry]\nType=Application\nExec=x\nHidden=false\n"),
        std::string("[Desktop Entry]\nType=Application\nExec=x\n")}) {
    writeFile(entry, contents);
    EXPECT_EQ(makeLoginItem(autostart, "/usr/bin/duruduze-vav")->status(), LoginItemStatus::enabled)
        << contents;
  }
}

TEST_F(LoginItemTest, AnEntryUnderTheOldNameMovesWithItsStateAndGainsTheIcon) {
  struct Case {
    std::string contents;
    LoginItemStatus status;
  };
  // One entry that is on and two that are off by different keys: the move must not turn a login
  // item back on that the user had disabled.
  for (const Case& c : {
           Case{"[Desktop Entry]\nType=Application\nExec=/opt/dv\n# mine\nX-Mine=kept\n",
                LoginItemStatus::enabled},
           Case{
               "[Desktop Entry]\nType=Application\nExec=/opt/dv\nX-GNOME-Autostart-enabled=false\n",
               LoginItemStatus::notRegistered},
           Case{"[Desktop Entry]\nType=Application\nExec=/opt/dv\nHidden=true\n",
                LoginItemStatus::notRegistered},
       }) {
    ::unlink(entry.c_str());
    ::mkdir((home.path() + "/config").c_str(), 0700);
    ::mkdir(autostart.c_str(), 0700);
    // The new name was unlinked just above, because the file moved in the previous round would
    // otherwise count as an existing new entry.
    writeFile(oldEntry, c.contents);
    auto item = makeLoginItem(autostart, "/usr/bin/duruduze-vav");
    // Checked before any other call on the item: making it is what moves the file.
    EXPECT_FALSE(readFile(oldEntry).has_value()) << c.contents;
    const std::optional<std::string> moved = readFile(entry);
    ASSERT_TRUE(moved) << c.contents;
    EXPECT_EQ(item->status(), c.status) << *moved;
    // The old command survives; it is not replaced by the executable passed in.
    EXPECT_NE(moved->find("Exec=/opt/dv\n"), std::string::npos) << *moved;
    EXPECT_NE(moved->find("Icon=app.zavorido.DuruduzeVav\n"), std::string::npos) << *moved;
    if (c.contents.find("X-Mine") != std::string::npos) {
      // Comments and unknown keys keep their text and their place next to each other.
      EXPECT_NE(moved->find("# mine\nX-Mine=kept\n"), std::string::npos) << *moved;
    }
  }
}

TEST_F(LoginItemTest, AnOldEntryBesideANewOneGoesAndAnUnreadableOneStays) {
  ASSERT_TRUE(makeLoginItem(autostart, "/usr/bin/duruduze-vav")->registerItem().ok());
  const std::optional<std::string> current = readFile(entry);
  // The old entry is switched off while the new one is on, so the status below shows which of them
  // wins.
  writeFile(oldEntry, "[Desktop Entry]\nType=Application\nExec=/old\nHidden=true\n");
  EXPECT_EQ(makeLoginItem(autostart, "/usr/bin/duruduze-vav")->status(), LoginItemStatus::enabled);
  EXPECT_FALSE(readFile(oldEntry).has_value());
  // The new entry is left exactly as it was, with nothing merged in from the old one.
  EXPECT_EQ(readFile(entry), current);

  ::unlink(entry.c_str());
  // With no new entry present, an old file that cannot be parsed is neither moved nor deleted, so
  // its contents are not lost.
  writeFile(oldEntry, "not a desktop entry\n");
  EXPECT_EQ(makeLoginItem(autostart, "/usr/bin/duruduze-vav")->status(),
            LoginItemStatus::notRegistered);
  EXPECT_EQ(readFile(oldEntry), "not a desktop entry\n");
  EXPECT_FALSE(readFile(entry).has_value());
}

}  // namespace
}  // namespace dv::platform::gio
