/*
 * Checks the two layers of quoting that terminalRunScript puts round a path: single quotes for the
 * shell, then backslash escapes for the script's string literal. One test compares whole scripts
 * with expected text. The other has readScriptLiteral undo the outer layer, hands the rest to a
 * real /bin/sh and compares the arguments that arrive.
 */
#include "toolbridge/terminal_script.h"

#include <gtest/gtest.h>

#include "platform/posix/posix_platform.h"
#include "support/process_support.h"

namespace dv::toolbridge {
namespace {

const std::string kBefore = "tell application \"Terminal\"\n    activate\n    do script \"";
const std::string kAfter = "\"\nend tell";

TEST(TerminalScriptTest, FramesTheEscapedCommandLine) {
  EXPECT_EQ(kBefore.size(), 56u);
  EXPECT_EQ(kAfter.size(), 10u);
  struct Case {
    std::string path, subcommand, literal;  // literal: what stands between the quotes
  };
  // For it's, the shell layer closes the quotes, adds \' and reopens them; the literal layer
  // doubles that backslash, giving it'\\''s. An empty path still gives '', so watch does not
  // become the command.
  const Case cases[] = {
      {"/Users/me/.local/bin/glimmet", "watch", "'/Users/me/.local/bin/glimmet' watch"},
      {"/Users/me/Tool Box/glimmet", "update", "'/Users/me/Tool Box/glimmet' update"},
      {"/Users/me/it's/glimmet", "watch", "'/Users/me/it'\\\\''s/glimmet' watch"},
      {"/Users/me/say \"hi\"/glimmet", "watch", "'/Users/me/say \\\"hi\\\"/glimmet' watch"},
      {"/Users/me/back\\slash/glimmet", "watch", "'/Users/me/back\\\\slash/glimmet' watch"},
      {"", "watch", "'' watch"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terminalRunScript(c.path, c.subcommand), kBefore + c.literal + kAfter) << c.path;
  }
}

// What the script's reader makes of the string literal: each backslash escape undone.
std::string readScriptLiteral(const std::string& script) {
  EXPECT_EQ(script.rfind(kBefore, 0), 0u);
  EXPECT_GE(script.size(), kBefore.size() + kAfter.size());
  EXPECT_EQ(script.substr(script.size() - kAfter.size()), kAfter);
  const std::string literal =
      script.substr(kBefore.size(), script.size() - kBefore.size() - kAfter.size());
  std::string text;
  for (std::size_t i = 0; i < literal.size(); ++i) {
    // The byte after a backslash is taken as it is, so an escaped quote skips the check below.
    if (literal[i] == '\\' && i + 1 < literal.size()) {
      ++i;
    } else {
      EXPECT_NE(literal[i], '"') << "unescaped quote ends the literal early";
    }
    text += literal[i];
  }
  return text;
}

TEST(TerminalScriptTest, TheShellReceivesExactlyThePathAndTheSubcommand) {
  testing::TempDir dir;
  auto children = testing::linuxChildProcesses();
  const std::string names[] = {
      "Tool Box",   "it's",           "it's 'very' odd",          "say \"hi\"",   "back\\slash",
      "trailing\\", "\\\"mixed'\\\"", "d\u00e9j\u00e0 vu \u2026", "$HOME `id` *", "--json"};
  for (const auto& name : names) {
    const std::string path = dir / name + "/glimmet";
    // The link makes the odd path itself runnable, and the fixture prints the path it was called
    // by.
    testing::linkTo(testing::fixture("print_args.sh"), path);
    for (const std::string subcommand : {"watch", "update"}) {
      platform::CaptureRequest request;
      request.executable = "/bin/sh";
      request.arguments = {"-c", readScriptLiteral(terminalRunScript(path, subcommand))};
      request.environment = {"PATH=/usr/bin:/bin"};
      const auto result = children->runAndCapture(request);
      // Split at NUL, since a path may hold spaces, quotes or newlines but never a NUL.
      EXPECT_EQ(testing::splitNulTerminated(result.output),
                (std::vector<std::string>{path, subcommand}))
          << name;
    }
  }
}

}  // namespace
}  // namespace dv::toolbridge
