#include "platform/linux/terminal_command.h"

namespace dv::platform::gtk {
namespace {

constexpr std::string_view kPrefix =
    "tell application \"Terminal\"\n"
    "    activate\n"
    "    do script \"";
constexpr std::string_view kSuffix = "\"\nend tell";
static_assert(kPrefix.size() == 56 && kSuffix.size() == 10);

// Runs the command line ($1), then becomes the user's shell. The trap gives the shell a handler
// for SIGINT, so Ctrl+C ends the command (which gets the default action back) but not the shell.
constexpr const char* kKeepOpen = "trap : INT; eval \"$1\"; exec \"${SHELL:-/bin/sh}\"";

std::string_view baseName(std::string_view path) {
  auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::string> commandLineFromScript(std::string_view script) {
  if (script.size() < kPrefix.size() + kSuffix.size() || !script.starts_with(kPrefix) ||
      !script.ends_with(kSuffix)) {
    return std::nullopt;
  }
  std::string_view literal =
      script.substr(kPrefix.size(), script.size() - kPrefix.size() - kSuffix.size());
  std::string line;
  line.reserve(literal.size());
  for (std::size_t i = 0; i < literal.size(); ++i) {
    char c = literal[i];
    if (c == '"') return std::nullopt;  // would have ended the literal early
    if (c == '\\') {
      if (i + 1 == literal.size()) return std::nullopt;
      char next = literal[++i];
      if (next != '\\' && next != '"') return std::nullopt;
      c = next;
    }
    line += c;
  }
  return line;
}

std::vector<std::string> terminalArguments(std::string_view terminal,
                                           std::string_view commandLine) {
  // How each terminal takes a program with its arguments: the rest of the command line after
  // this option. x-terminal-emulator and unknown terminals follow the common "-e" convention.
  std::string_view name = baseName(terminal);
  const char* option = "-e";
  if (name == "gnome-terminal") option = "--";
  if (name == "xfce4-terminal") option = "-x";
  return {std::string(terminal),   option, "/bin/sh", "-c", kKeepOpen, "sh",
          std::string(commandLine)};
}

}  // namespace dv::platform::gtk
