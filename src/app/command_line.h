#pragma once

#include <string>
#include <vector>

namespace dv::app {

// What the command line asks for.
struct CommandLine {
  enum class Action { run, help, version, usageError };
  Action action = Action::run;
  bool verbose = false;
  std::string error;  // for usageError: one line, no program name, no line break
};

// Reads the arguments after the program name, left to right as getopt does: the first --help or
// --version decides, the first option that is not known (or a stray operand) is an error.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The --help text, ending in a line break.
std::string helpText();
// The --version text, ending in a line break.
std::string versionText(const std::string& version);

// The exit status of a usage error.
inline constexpr int kUsageErrorStatus = 2;

}  // namespace dv::app
