#include "app/command_line.h"

#include "build_info.h"

namespace dv::app {

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool optionsEnded = false;
  for (const std::string& argument : arguments) {
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
    if (!isOption) {
      line.action = CommandLine::Action::usageError;
      line.error = "extra operand '" + argument + "'";
      return line;
    }
    if (argument == "--help") {
      line.action = CommandLine::Action::help;
      return line;
    }
    if (argument == "--version") {
      line.action = CommandLine::Action::version;
      return line;
    }
    if (argument == "--verbose") {
      line.verbose = true;
      continue;
    }
    line.action = CommandLine::Action::usageError;
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    if (argument.starts_with("--") && equals != std::string::npos &&
        (name == "--help" || name == "--version" || name == "--verbose")) {
      line.error = "option '" + name + "' doesn't allow an argument";
    } else if (argument.starts_with("--")) {
      line.error = "unrecognized option '" + argument + "'";
    } else {
      line.error = "invalid option -- '" + argument.substr(1, 1) + "'";
    }
    return line;
  }
  return line;
}

std::string helpText() {
  return "Usage: " + std::string(build::kProgramName) +
         " [OPTION]...\n"
         "Show your glimmet earnings in the panel, with the details in its menu.\n"
         "\n"
         "      --verbose  write a line to standard error for each run of glimmet\n"
         "      --help     display this help and exit\n"
         "      --version  output version information and exit\n"
         "\n"
         "Only one instance runs in a session: starting another one does nothing.\n"
         "\n"
         "Exit status:\n"
         " 0  if OK,\n"
         " 1  if it cannot start (no D-Bus session bus),\n"
         " 2  if the command line is wrong.\n";
}

std::string versionText(const std::string& version) {
  return std::string(build::kProgramName) + " (" + build::kAppName + ") " + version + "\n";
}

}  // namespace dv::app
