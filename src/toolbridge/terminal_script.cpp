#include "toolbridge/terminal_script.h"

namespace dv::toolbridge {
namespace {

// One shell word whatever the path holds: inside single quotes nothing is special but the
// quote itself, which is closed, given escaped, and reopened.
std::string shellCommandLine(std::string_view path, std::string_view subcommand) {
  std::string line = "'";
  for (const char c : path) {
    if (c == '\'')
      line += "'\\''";
    else
      line += c;
  }
  line += "' ";
  line += subcommand;
  return line;
}

// A script string literal. One pass doing both replacements equals doubling every backslash
// first and then escaping every double quote: the backslashes the second step adds are never
// doubled, and each original one is doubled exactly once.
std::string scriptStringContent(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size() + 8);
  for (const char c : text) {
    if (c == '\\')
      escaped += "\\\\";
    else if (c == '"')
      escaped += "\\\"";
    else
      escaped += c;
  }
  return escaped;
}

}  // namespace

std::string terminalRunCommandScript(std::string_view commandLine) {
  return "tell application \"Terminal\"\n    activate\n    do script \"" +
         scriptStringContent(commandLine) + "\"\nend tell";
}

std::string terminalRunScript(std::string_view path, std::string_view subcommand) {
  return terminalRunCommandScript(shellCommandLine(path, subcommand));
}

}  // namespace dv::toolbridge
