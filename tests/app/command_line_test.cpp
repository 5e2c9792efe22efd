/*
 * Runs the parser over a table of argument lists and compares the action, verbose flag and error
 * text of each result exactly. The rows fix how options combine: the first argument that asks for
 * help or the version, or that is wrong, decides the action, and what follows it has no effect. A
 * second test checks the outer shape of the help text and the whole version line.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace dv::app {
namespace {

using Action = CommandLine::Action;

struct Case {
  std::vector<std::string> arguments;
  Action action;
  bool verbose;
  // The whole expected message, without a program name in front; empty when the action is not a
  // usage error.
  std::string error;
};

TEST(CommandLineTest, ReadsTheOptionsLeftToRight) {
  for (const Case& c : {
           // Verbose survives a later deciding option: `--verbose --version --bogus` gives version
           // with verbose true and no error. After `--`, even `--help` is an operand.
           Case{{}, Action::run, false, ""},
           Case{{"--verbose"}, Action::run, true, ""},
           Case{{"--verbose", "--verbose"}, Action::run, true, ""},
           Case{{"--help"}, Action::help, false, ""},
           Case{{"--version"}, Action::version, false, ""},
           Case{{"--verbose", "--version", "--bogus"}, Action::version, true, ""},
           Case{{"--help", "--version"}, Action::help, false, ""},
           Case{{"--bogus", "--help"}, Action::usageError, false, "unrecognized option '--bogus'"},
           Case{{"-v"}, Action::usageError, false, "invalid option -- 'v'"},
           Case{{"--verbose=yes"},
                Action::usageError,
                false,
                "option '--verbose' doesn't allow an argument"},
           Case{{"--help=x"},
                Action::usageError,
                false,
                "option '--help' doesn't allow an argument"},
           Case{{"--versio"}, Action::usageError, false, "unrecognized option '--versio'"},
           Case{{"report"}, Action::usageError, false, "extra operand 'report'"},
           Case{{"-"}, Action::usageError, false, "extra operand '-'"},
           Case{{"--", "--help"}, Action::usageError, false, "extra operand '--help'"},
           Case{{"--verbose", "--"}, Action::run, true, ""},
       }) {
    const CommandLine line = parseCommandLine(c.arguments);
    std::string shown;
    // Names the failing row, since the whole table runs inside one test.
    for (const std::string& a : c.arguments) shown += a + " ";
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.verbose, c.verbose) << shown;
    EXPECT_EQ(line.error, c.error) << shown;
  }
}

TEST(CommandLineTest, HelpNamesEveryOptionAndVersionTheVersion) {
  const std::string help = helpText();
  EXPECT_TRUE(help.starts_with("Usage: duruduze-vav [OPTION]...\n"));
  for (const char* option : {"--verbose", "--help", "--version"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  EXPECT_TRUE(help.ends_with("\n"));
  EXPECT_EQ(versionText("1.4.0"), "duruduze-vav (Duruduze Vav) 1.4.0\n");
}

}  // namespace
}  // namespace dv::app
