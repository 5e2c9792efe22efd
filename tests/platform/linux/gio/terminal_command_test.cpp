// Reading the command line back out of a terminal script, and the terminal's argument vector.

#include "platform/linux/gio/terminal_command.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/desktop/desktop_support.h"
#include "toolbridge/terminal_script.h"

namespace dv::platform::gio {
namespace {

// Checks the three steps of opening a command in a terminal window: recovering the command line
// from an AppleScript text, building the argument vector for a terminal program, and choosing the
// shell it starts. The script tests build their input around the two constants here, or take it
// from the real script builder, so that reader and writer are held to the same format. The last
// test runs the built arguments with real shells and reads a record file to see what was executed
// and in which order.
const std::string kOpen = "tell application \"Terminal\"\n    activate\n    do script \"";
const std::string kClose = "\"\nend tell";

TEST(CommandLineFromScript, UndoesTheStringLiteralEscaping) {
  struct Case {
    std::string literal;  // as it stands between the quotes in the script
    std::string commandLine;
  };
  // Only the script's own escaping is undone, and the shell's quoting must survive. In the it's
  // case the script holds '\\'' and the result is '\'', which the shell still has to read. A raw
  // newline passes through unchanged.
  for (const Case& c : {
           Case{"'/home/me/.local/bin/glimmet' watch", "'/home/me/.local/bin/glimmet' watch"},
           Case{"'/home/me/Tool Box/glimmet' update", "'/home/me/Tool Box/glimmet' update"},
           Case{"'/Users/me/it'\\\\''s/glimmet' watch", "'/Users/me/it'\\''s/glimmet' watch"},
           Case{"'/tmp/a\\\"b/glimmet' watch", "'/tmp/a\"b/glimmet' watch"},
           Case{"'/tmp/back\\\\slash/glimmet' watch", "'/tmp/back\\slash/glimmet' watch"},
           Case{"'' watch", "'' watch"},
           Case{"'/tmp/new\nline/glimmet' watch", "'/tmp/new\nline/glimmet' watch"},
       }) {
    EXPECT_EQ(commandLineFromScript(kOpen + c.literal + kClose), c.commandLine) << c.literal;
  }
}

TEST(CommandLineFromScript, AnyOtherShapeIsNoScript) {
  // The whole text must match, from first character to last, so one extra newline at either end is
  // enough to refuse it. The 55 characters kept of the opening stop just short of its final quote,
  // and the 5 kept of the closing end after "end".
  for (const std::string& script : {
           std::string(),
           kOpen + kClose.substr(0, 5),
           kOpen.substr(0, 55) + kClose,
           "tell application \"Finder\"\n    activate\n    do script \"'x' watch" + kClose,
           kOpen + "'x' watch" + kClose + "\n",
           kOpen + "'x' watch\"\r\nend tell",
           "\n" + kOpen + "'x' watch" + kClose,
           kOpen + "'x' watch\" & \"rm -rf ~" + kClose,  // an unescaped quote ends the literal
           kOpen + "'x' \\n watch" + kClose,             // escapes the builder never writes
           kOpen + "'x' watch\\" + kClose,
       }) {
    EXPECT_EQ(commandLineFromScript(script), std::nullopt) << script;
  }
}

TEST(CommandLineFromScript, ReadsBackWhatTheScriptBuilderWrote) {
  // The path single-quoted for the shell (each ' as '\''), then one space and the word.
  for (const std::string& path :
       {std::string("/home/me/.local/bin/glimmet"), std::string("/home/me/Tool Box/glimmet"),
        std::string("/Users/me/it's/glimmet"), std::string("/tmp/\"quoted\"/glimmet"),
        std::string("/tmp/back\\slash/glimmet"), std::string("/tmp/'\\\"'mixed/glimmet"),
        std::string()}) {
    std::string quoted;
    // Builds the expected shell quoting independently of the builder: it's becomes it'\''s, and an
    // empty path leaves just the outer quotes, ''.
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    for (std::string word : {"watch", "update"}) {
      EXPECT_EQ(commandLineFromScript(toolbridge::terminalRunScript(path, word)),
                "'" + quoted + "' " + word)
          << path;
    }
  }
}

TEST(TerminalArguments, EachTerminalGetsTheCommandItsOwnWay) {
  struct Case {
    std::string terminal;
    std::string option;
  };
  for (const Case& c : {
           Case{"/usr/bin/x-terminal-emulator", "-e"},
           Case{"/usr/bin/gnome-terminal", "--"},
           Case{"/usr/bin/konsole", "-e"},
           Case{"/usr/bin/xfce4-terminal", "-x"},
           Case{"/usr/bin/xterm", "-e"},
           Case{"/opt/kitty/bin/kitty", "-e"},
       }) {
    std::vector<std::string> arguments = terminalArguments(c.terminal, "/usr/bin/fish");
    // Stops the test here on a wrong count, since the checks below index up to element 5.
    ASSERT_EQ(arguments.size(), 6u) << c.terminal;
    EXPECT_EQ(arguments[0], c.terminal);
    EXPECT_EQ(arguments[1], c.option) << c.terminal;
    // The user's shell, as a login shell, with a program every common shell reads alike.
    EXPECT_EQ(arguments[2], "/usr/bin/fish");
    EXPECT_EQ(arguments[3], "-l");
    EXPECT_EQ(arguments[4], "-c");
    EXPECT_TRUE(arguments[5].starts_with("exec /bin/sh -c '")) << arguments[5];
    // The argument names the environment variable that carries the command.
    EXPECT_NE(arguments[5].find(kTerminalCommandVariable), std::string::npos);
  }
}

TEST(LoginShell, IsShellThenThePasswordEntryThenSh) {
  EXPECT_EQ(loginShell("/bin/zsh", "/bin/bash"), "/bin/zsh");
  EXPECT_EQ(loginShell(nullptr, "/bin/bash"), "/bin/bash");
  EXPECT_EQ(loginShell("", "/bin/bash"), "/bin/bash");
  EXPECT_EQ(loginShell("zsh", "/bin/bash"), "/bin/bash");  // not a path: not trusted
  EXPECT_EQ(loginShell(nullptr, nullptr), "/bin/sh");
  EXPECT_EQ(loginShell(nullptr, ""), "/bin/sh");
}

// The window's programs for real: each shell runs the command line it was handed in the
// environment as a login shell would, then becomes $SHELL.
TEST(TerminalArguments, TheLoginShellRunsTheCommandThenTheUsersShell) {
  testing::TempDir dir;
  const std::string record = dir.path() + "/record";
  const std::string after = dir.path() + "/after";
  testing::writeFile(after, "#!/bin/sh\necho after >> '" + record + "'\n", 0755);
  // The escaped quote and $HOME come out right only if a shell parses this text; printed
  // literally, they would fail the comparison below.
  const std::string line = "echo ran it\\'s \"$HOME\" >> '" + record + "'";
  for (const char* shell : {"/bin/sh", "/bin/bash", "/bin/dash"}) {
    if (::access(shell, X_OK) != 0) continue;
    ::unlink(record.c_str());
    std::vector<std::string> arguments = terminalArguments("xterm", shell);
    std::vector<char*> argv;
    // Skips the terminal and its option, so the shell runs directly without a display. The
    // pointers refer into the strings of arguments, which must stay alive and unchanged until the
    // spawn returns.
    for (std::size_t i = 2; i < arguments.size(); ++i) argv.push_back(arguments[i].data());
    argv.push_back(nullptr);
    // g_environ_setenv may reallocate the list, so its result replaces the old pointer. The test's
    // own environment stays untouched.
    gchar** envp = g_environ_setenv(g_get_environ(), kTerminalCommandVariable, line.c_str(), TRUE);
    envp = g_environ_setenv(envp, "SHELL", after.c_str(), TRUE);
    gint status = -1;
    GError* error = nullptr;
    ASSERT_TRUE(g_spawn_sync(dir.path().c_str(), argv.data(), envp, G_SPAWN_DEFAULT, nullptr,
                             nullptr, nullptr, nullptr, &status, &error))
        << shell;
    g_strfreev(envp);
    // Both programs append, so the line order shows that the command ran before $SHELL took over.
    EXPECT_EQ(testing::readFile(record), "ran it's " + std::string(g_get_home_dir()) + "\nafter\n")
        << shell;
  }
}

}  // namespace
}  // namespace dv::platform::gio
