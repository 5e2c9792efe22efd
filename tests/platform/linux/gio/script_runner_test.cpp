// The terminal runner against a stand-in terminal that records its arguments and then runs the
// command it was given, as a terminal does, so that the whole way from script to tool is seen.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/linux/gio/linux_services.h"
#include "support/desktop/desktop_support.h"
#include "toolbridge/terminal_script.h"

namespace dv::platform::gio {
namespace {

using testing::readFields;
using testing::spinUntil;
using testing::TempDir;
using testing::writeFile;

// The script exactly as the controller hands it over.
std::string terminalScript(const std::string& path, const std::string& word) {
  return toolbridge::terminalRunScript(path, word);
}

class ScriptRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    savedShell = std::getenv("SHELL") ? std::getenv("SHELL") : "";
    // The user's shell: started with arguments (the login shell) it records them and is
    // /bin/sh; started without (the window's shell after the command) it ends at once.
    shell = dir.path() + "/fake-shell";
    writeFile(shell,
              "#!/bin/sh\n[ $# -gt 0 ] || exit 0\nprintf '%s\\0' \"$@\" > \"" + dir.path() +
                  "/shell.args\"\nexec /bin/sh \"$@\"\n",
              0755);
    setenv("SHELL", shell.c_str(), 1);
    terminal = dir.path() + "/fake-terminal";
    writeFile(terminal,
              "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > \"" + dir.path() +
                  "/terminal.args\"\n"
                  "shift\nexec \"$@\" </dev/null\n",
              0755);
  }
  void TearDown() override {
    setenv("PATH", savedPath.c_str(), 1);
    setenv("SHELL", savedShell.c_str(), 1);
    unsetenv("TERMINAL");
  }

  // A tool stand-in at `folder`/glimmet recording its path and arguments.
  std::string makeTool(const std::string& folder) {
    ::mkdir(folder.c_str(), 0755);
    std::string tool = folder + "/glimmet";
    writeFile(tool, "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > \"" + dir.path() + "/tool.args\"\n",
              0755);
    return tool;
  }

  TempDir dir;
  std::string terminal, shell, savedPath, savedShell;
  std::unique_ptr<ScriptRunner> runner = makeScriptRunner();
};

TEST_F(ScriptRunnerTest, TheToolRunsInTheTerminalWhateverItsPathHolds) {
  setenv("TERMINAL", terminal.c_str(), 1);
  for (const std::string& folder : {dir.path() + "/Tool Box", dir.path() + "/it's \"quoted\"",
                                    dir.path() + "/back\\slash $HOME `x`"}) {
    std::string tool = makeTool(folder);
    for (std::string word : {"watch", "update"}) {
      ::unlink((dir.path() + "/tool.args").c_str());
      auto script = runner->makeScript(terminalScript(tool, word));
      ASSERT_NE(script, nullptr) << tool;
      EXPECT_TRUE(script->execute().ok());
      ASSERT_TRUE(spinUntil([&] { return readFields(dir.path() + "/tool.args").size() == 2; }))
          << tool;
      EXPECT_EQ(readFields(dir.path() + "/tool.args"), (std::vector<std::string>{tool, word}));
      std::vector<std::string> terminalArgs = readFields(dir.path() + "/terminal.args");
      ASSERT_EQ(terminalArgs.size(), 6u);
      EXPECT_EQ(terminalArgs[0], terminal);
      EXPECT_EQ(terminalArgs[1], "-e");
      // The command ran in the user's shell, started as a login shell.
      EXPECT_EQ(terminalArgs[2], shell);
      const std::vector<std::string> shellArgs = readFields(dir.path() + "/shell.args");
      ASSERT_EQ(shellArgs.size(), 3u);
      EXPECT_EQ(shellArgs[0], "-l");
    }
  }
}

TEST_F(ScriptRunnerTest, TerminalsAreFoundOnThePathInOrder) {
  // Only xterm and x-terminal-emulator here: x-terminal-emulator comes first.
  std::string bin = dir.path() + "/bin";
  ::mkdir(bin.c_str(), 0755);
  ASSERT_EQ(::symlink(terminal.c_str(), (bin + "/xterm").c_str()), 0);
  setenv("PATH", bin.c_str(), 1);
  std::string tool = makeTool(dir.path() + "/tools");
  ASSERT_TRUE(runner->makeScript(terminalScript(tool, "watch"))->execute().ok());
  ASSERT_TRUE(spinUntil([&] { return readFields(dir.path() + "/tool.args").size() == 2; }));
  EXPECT_EQ(readFields(dir.path() + "/terminal.args")[0], bin + "/xterm");

  ASSERT_EQ(::symlink(terminal.c_str(), (bin + "/x-terminal-emulator").c_str()), 0);
  ::unlink((dir.path() + "/tool.args").c_str());
  ASSERT_TRUE(runner->makeScript(terminalScript(tool, "watch"))->execute().ok());
  ASSERT_TRUE(spinUntil([&] { return readFields(dir.path() + "/tool.args").size() == 2; }));
  EXPECT_EQ(readFields(dir.path() + "/terminal.args")[0], bin + "/x-terminal-emulator");

  // $TERMINAL by name, found on the path, wins over both.
  ASSERT_EQ(::symlink(terminal.c_str(), (bin + "/my-term").c_str()), 0);
  setenv("TERMINAL", "my-term", 1);
  ::unlink((dir.path() + "/tool.args").c_str());
  ASSERT_TRUE(runner->makeScript(terminalScript(tool, "watch"))->execute().ok());
  ASSERT_TRUE(spinUntil([&] { return readFields(dir.path() + "/tool.args").size() == 2; }));
  EXPECT_EQ(readFields(dir.path() + "/terminal.args")[0], bin + "/my-term");
}

TEST_F(ScriptRunnerTest, NoTerminalOrAFailedLaunchSaysSoInPlainWords) {
  setenv("PATH", (dir.path() + "/empty").c_str(), 1);
  setenv("TERMINAL", "not-installed-terminal", 1);
  auto script = runner->makeScript(terminalScript("/x/glimmet", "watch"));
  ASSERT_NE(script, nullptr);
  Result done = script->execute();
  ASSERT_TRUE(!done.ok() && done.message());
  EXPECT_EQ(*done.message(),
            "No terminal emulator found. Set $TERMINAL to your terminal, or install one such as "
            "xterm.");

  std::string broken = dir.path() + "/broken-terminal";
  writeFile(broken, "#!/nonexistent/interpreter\n", 0755);
  setenv("TERMINAL", broken.c_str(), 1);
  done = script->execute();
  ASSERT_TRUE(!done.ok() && done.message());
  EXPECT_EQ(done.message()->rfind("Couldn't start " + broken + ": ", 0), 0u) << *done.message();
}

TEST_F(ScriptRunnerTest, AScriptOfAnotherShapeIsNoScript) {
  EXPECT_EQ(runner->makeScript("display dialog \"hello\""), nullptr);
  EXPECT_EQ(runner->makeScript(terminalScript("/x/glimmet", "watch") + "\n"), nullptr);
}

}  // namespace
}  // namespace dv::platform::gio
