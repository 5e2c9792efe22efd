// Reading the command line back out of a terminal script, and the terminal's argument vector.

#include "platform/linux/terminal_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolbridge/terminal_script.h"

namespace dv::platform::gtk {
namespace {

// kOpen, a literal and kClose together form a complete script. The cases below cut both at fixed
// offsets, so rewording either one shifts what those cases test.
const std::string kOpen = "tell application \"Terminal\"\n    activate\n    do script \"";
const std::string kClose = "\"\nend tell";

// Each literal is escaped twice, once for C++ and once for the script. The third case holds
// it'\\''s in the script and must come back as it'\''s, the shell's own spelling of a quote inside
// single quotes. A raw newline passes through unchanged.
TEST(CommandLineFromScript, UndoesTheStringLiteralEscaping) {
  struct Case {
    std::string literal;  // as it stands between the quotes in the script
    std::string commandLine;
  };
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
  for (const std::string& script : {
           // kOpen is 56 characters long, so cutting it at 55 drops only the opening quote. Five
           // characters of kClose leave the closing quote, a newline and "end".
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
    // This repeats the shell quoting independently of the builder: it's becomes it'\''s, and the
    // empty path ends up as a bare pair of quotes.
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
  // Only gnome-terminal and xfce4-terminal expect an option other than -e. The kitty row lies
  // outside /usr/bin.
  for (const Case& c : {
           Case{"/usr/bin/x-terminal-emulator", "-e"},
           Case{"/usr/bin/gnome-terminal", "--"},
           Case{"/usr/bin/konsole", "-e"},
           Case{"/usr/bin/xfce4-terminal", "-x"},
           Case{"/usr/bin/xterm", "-e"},
           Case{"/opt/kitty/bin/kitty", "-e"},
       }) {
    std::vector<std::string> arguments = terminalArguments(c.terminal, "'/a b/glimmet' watch");
    // Fatal, because the indexing below would run past the end of a shorter vector.
    ASSERT_EQ(arguments.size(), 7u) << c.terminal;
    EXPECT_EQ(arguments[0], c.terminal);
    EXPECT_EQ(arguments[1], c.option) << c.terminal;
    EXPECT_EQ(arguments[2], "/bin/sh");
    EXPECT_EQ(arguments[3], "-c");
    // The command line is an argument of its own, never pasted into the shell's program.
    EXPECT_EQ(arguments[4].find("glimmet"), std::string::npos);
    // After -c and its program, sh takes the next argument as $0 and the one after it as $1, so
    // the command line at index 6 is $1. Its inner quotes and space must arrive untouched.
    EXPECT_EQ(arguments[6], "'/a b/glimmet' watch");
  }
}

}  // namespace
}  // namespace dv::platform::gtk
