#include "app/command_line.h"

#include "build_info.h"
#include "i18n/i18n.h"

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
      // TRANSLATORS: a command-line error, as coreutils words it; {0} is the argument.
      line.error = i18n::fill(_("extra operand '{0}'"), {argument});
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
      // TRANSLATORS: command-line errors, as getopt words them; {0} is the option.
      line.error = i18n::fill(_("option '{0}' doesn't allow an argument"), {name});
    } else if (argument.starts_with("--")) {
      line.error = i18n::fill(_("unrecognized option '{0}'"), {argument});
    } else {
      line.error = i18n::fill(_("invalid option -- '{0}'"), {argument.substr(1, 1)});
    }
    return line;
  }
  return line;
}

// In blocks, as coreutils has its help: a translation keeps the option names and the columns.
std::string helpText() {
  // TRANSLATORS: {0} is the program's name; "[OPTION]..." may be translated.
  std::string text = i18n::fill(_("Usage: {0} [OPTION]...\n"), {build::kProgramName});
  text += _("Show your glimmet earnings in the panel, with the details in its menu.\n");
  text += "\n";
  // TRANSLATORS: keep the option names and the column where the descriptions start.
  text +=
      _("      --verbose  write a line to standard error for each run of glimmet\n"
        "      --help     display this help and exit\n"
        "      --version  output version information and exit\n");
  text += "\n";
  text += _("Only one instance runs in a session: starting another one does nothing.\n");
  text += "\n";
  text +=
      _("Exit status:\n"
        " 0  if OK,\n"
        " 1  if it cannot start (no D-Bus session bus),\n"
        " 2  if the command line is wrong.\n");
  return text;
}

std::string versionText(const std::string& version) {
  return std::string(build::kProgramName) + " (" + build::kAppName + ") " + version + "\n";
}

}  // namespace dv::app
