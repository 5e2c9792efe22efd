// The built executable from the outside: its options, its one instance per session, and what it
// writes to standard error. Runs under run-under-xvfb.sh (a display and a session bus).

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/desktop/dbus_menu_client.h"
#include "support/desktop/desktop_support.h"

namespace dv::platform {
namespace {

using testing::readFile;
using testing::spinFor;
using testing::spinUntil;
using testing::TempDir;
using testing::writeFile;

constexpr const char* kAppId = "app.zavorido.DuruduzeVav";

// The executable started with `arguments` and `home` as its home, its output kept in files.
class Launch {
 public:
  Launch(const std::string& home, std::vector<std::string> arguments, bool withDisplay = true,
         bool withSessionBus = true)
      : out_(home + "/out." + std::to_string(++count_)),
        err_(home + "/err." + std::to_string(count_)) {
    std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" >\"$OUT\" 2>\"$ERR\"",
                                  DV_APP_EXECUTABLE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, "HOME", home.c_str(), TRUE);
    env = g_environ_setenv(env, "XDG_CONFIG_HOME", (home + "/.config").c_str(), TRUE);
    env = g_environ_setenv(env, "OUT", out_.c_str(), TRUE);
    env = g_environ_setenv(env, "ERR", err_.c_str(), TRUE);
    if (!withDisplay) env = g_environ_unsetenv(env, "DISPLAY");
    if (!withSessionBus) {
      // Nowhere to find one: no address, and a runtime directory without a bus socket in it.
      env = g_environ_unsetenv(env, "DBUS_SESSION_BUS_ADDRESS");
      env = g_environ_setenv(env, "XDG_RUNTIME_DIR", home.c_str(), TRUE);
    }
    GError* error = nullptr;
    started_ = g_spawn_async(nullptr, args.data(), env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                             &pid_, &error);
    g_strfreev(env);
    if (error != nullptr) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
    }
  }
  ~Launch() {
    if (started_ && !exited()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
    }
  }
  Launch(const Launch&) = delete;
  Launch& operator=(const Launch&) = delete;

  GPid pid() const { return pid_; }
  bool exited() {
    if (!done_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) done_ = true;
    return done_;
  }
  // The exit status once it has ended within the deadline; -1 otherwise.
  int exitStatus() {
    if (!spinUntil([&] { return exited(); })) return -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }
  std::string out() const { return readFile(out_).value_or(""); }
  std::string err() const { return readFile(err_).value_or(""); }

 private:
  static inline int count_ = 0;
  std::string out_, err_;
  GPid pid_ = 0;
  bool started_ = false;
  bool done_ = false;
  int status_ = 0;
};

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool nameIsOwned(const char* name) {
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return false;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      nullptr);
  if (reply == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned != FALSE;
}

class AppOptionsTest : public ::testing::Test {
 protected:
  void installTool(const std::string& body) {
    ::mkdir((home.path() + "/.local").c_str(), 0755);
    ::mkdir((home.path() + "/.local/bin").c_str(), 0755);
    writeFile(home.path() + "/.local/bin/glimmet", body, 0755);
  }
  TempDir home;
};

TEST_F(AppOptionsTest, OptionsAnswerWithoutADisplayAndExitAsTold) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string outStart;  // what standard output begins with
    std::string errStart;  // what standard error begins with
  };
  for (const Case& c : {
           Case{{"--help"}, 0, "Usage: duruduze-vav [OPTION]...\n", ""},
           Case{{"--version"}, 0, "duruduze-vav (Duruduze Vav) ", ""},
           Case{{"--verbose", "--version"}, 0, "duruduze-vav (Duruduze Vav) ", ""},
           Case{{"--bogus"},
                2,
                "",
                "duruduze-vav: unrecognized option '--bogus'\nUsage: duruduze-vav [OPTION]...\n"},
           Case{{"now"}, 2, "", "duruduze-vav: extra operand 'now'\nUsage: "},
       }) {
    Launch run(home.path(), c.arguments, false);
    const std::string shown = c.arguments.front();
    EXPECT_EQ(run.exitStatus(), c.status) << shown;
    EXPECT_TRUE(run.out().starts_with(c.outStart)) << shown << ": " << run.out();
    if (c.outStart.empty()) {
      EXPECT_EQ(run.out(), "") << shown;
    }
    EXPECT_TRUE(run.err().starts_with(c.errStart)) << shown << ": " << run.err();
    if (c.errStart.empty()) {
      EXPECT_EQ(run.err(), "") << shown;
    }
  }
  // The version line is the whole output: one line.
  Launch version(home.path(), {"--version"}, false);
  ASSERT_EQ(version.exitStatus(), 0);
  EXPECT_EQ(countOf(version.out(), "\n"), 1u);
  // The status item needs the session bus, not a display: without a bus it says why it cannot
  // run.
  Launch plain(home.path(), {}, false, false);
  EXPECT_EQ(plain.exitStatus(), 1);
  EXPECT_NE(plain.err().find("no D-Bus session bus"), std::string::npos) << plain.err();
}

// Output that cannot be written is a failure, told in one line on standard error, as the
// standard tools do: `duruduze-vav --version >/dev/full` must not report success.
TEST_F(AppOptionsTest, AnAnswerThatCannotBeWrittenFailsWithOneLine) {
  for (const char* option : {"--help", "--version"}) {
    const char* argv[] = {"/bin/sh",         "-c",   "exec \"$0\" \"$1\" >/dev/full",
                          DV_APP_EXECUTABLE, option, nullptr};
    gchar* err = nullptr;
    gint wait = 0;
    GError* error = nullptr;
    ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr,
                             nullptr, nullptr, &err, &wait, &error))
        << error->message;
    const std::string told = err;
    g_free(err);
    ASSERT_TRUE(WIFEXITED(wait)) << option;
    EXPECT_EQ(WEXITSTATUS(wait), 1) << option;
    EXPECT_TRUE(told.starts_with("duruduze-vav: write error: ")) << option << ": " << told;
    EXPECT_EQ(countOf(told, "\n"), 1u) << option << ": " << told;
  }
}

TEST_F(AppOptionsTest, ASecondLaunchLeavesAtOnceAndTheFirstRunsOn) {
  installTool("#!/bin/sh\nexec sleep 5\n");
  Launch first(home.path(), {});
  ASSERT_TRUE(spinUntil([] { return nameIsOwned(kAppId); })) << first.err();
  Launch second(home.path(), {});
  EXPECT_EQ(second.exitStatus(), 0);
  EXPECT_EQ(second.err(), "");
  spinFor(std::chrono::milliseconds(300));
  EXPECT_FALSE(first.exited());
  EXPECT_TRUE(nameIsOwned(kAppId));
}

TEST_F(AppOptionsTest, ASecondLaunchWhileTheFirstDoesNotAnswerSaysSoAndStartsNothing) {
  // Each run of the tool notes which process started it.
  installTool("#!/bin/sh\necho $PPID >>\"$HOME/runs\"\nexec sleep 5\n");
  testing::DbusMenuClient panel;
  Launch first(home.path(), {});
  ASSERT_TRUE(spinUntil([&] { return panel.registeredItems().size() == 1; })) << first.err();
  // Stopped, the first still holds the name but answers nothing.
  ASSERT_EQ(::kill(first.pid(), SIGSTOP), 0);
  Launch second(home.path(), {});
  const int status = second.exitStatus();
  ::kill(first.pid(), SIGCONT);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(countOf(second.err(), "\n"), 1u) << second.err();
  EXPECT_NE(second.err().find("duruduze-vav: another instance"), std::string::npos) << second.err();
  EXPECT_NE(second.err().find("is not answering"), std::string::npos) << second.err();

  // The first, running again, is the one instance: one item, and no run of the second's.
  spinFor(std::chrono::seconds(1));
  EXPECT_FALSE(first.exited());
  EXPECT_EQ(panel.registeredItems().size(), 1u);
  const std::string runs = readFile(home.path() + "/runs").value_or("");
  EXPECT_EQ(runs.find(std::to_string(second.pid()) + "\n"), std::string::npos) << runs;
}

TEST_F(AppOptionsTest, VerboseWritesALinePerToolRun) {
  installTool("#!/bin/sh\nprintf '{\"verdict\":\"active\"}'\nexit 4\n");
  Launch app(home.path(), {"--verbose"});
  EXPECT_TRUE(spinUntil([&] {
    return app.err().find("duruduze-vav: ran glimmet --json --no-log: exit status 4, ") !=
           std::string::npos;
  })) << app.err();
  EXPECT_NE(app.err().find(" s, 20 bytes read\n"), std::string::npos) << app.err();
}

TEST_F(AppOptionsTest, AMissingToolIsNamedOnceOnStandardError) {
  Launch app(home.path(), {});
  const std::string line = "duruduze-vav: glimmet not found or cannot be started; looked in " +
                           home.path() +
                           "/.local/bin/glimmet, /usr/local/bin/glimmet, "
                           "/usr/bin/glimmet";
  ASSERT_TRUE(spinUntil([&] { return app.err().find(line) != std::string::npos; })) << app.err();
  spinFor(std::chrono::seconds(2));
  EXPECT_EQ(countOf(app.err(), "glimmet not found"), 1u) << app.err();
  EXPECT_FALSE(app.exited());
  // A quiet run writes nothing else.
  EXPECT_EQ(countOf(app.err(), "\n"), 1u) << app.err();
}

}  // namespace
}  // namespace dv::platform
