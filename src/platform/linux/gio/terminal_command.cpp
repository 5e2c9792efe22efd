#include "platform/linux/gio/terminal_command.h"

namespace dv::platform::gio {
namespace {

constexpr std::string_view kPrefix =
    "tell application \"Terminal\"\n"
    "    activate\n"
    "    do script \"";
constexpr std::string_view kSuffix = "\"\nend tell";
static_assert(kPrefix.size() == 56 && kSuffix.size() == 10);

// The login shell's whole program (the variable is kTerminalCommandVariable): only an exec, a
// quoted string and a variable in double quotes, which every common shell (sh, bash, zsh, fish,
// csh) reads alike. The POSIX shell then takes the command line out of the environment (so nothing
// the tool runs sees it), runs it and becomes the user's shell. The trap gives that shell a handler
// for SIGINT, so Ctrl+C ends the command (which gets the default action back) but not the window.
constexpr const char* kLoginProgram =
    "exec /bin/sh -c 'c=$DV_TERMINAL_COMMAND; unset DV_TERMINAL_COMMAND; trap : INT; eval \"$c\"; "
    "exec \"${SHELL:-/bin/sh}\"'";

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

std::vector<std::string> terminalArguments(std::string_view terminal, std::string_view loginShell) {
  // How each terminal takes a program with its arguments: the rest of the command line after
  // this option. x-terminal-emulator and unknown terminals follow the common "-e" convention.
  std::string_view name = baseName(terminal);
  const char* option = "-e";
  if (name == "gnome-terminal") option = "--";
  if (name == "xfce4-terminal") option = "-x";
  return {std::string(terminal), option, std::string(loginShell), "-l", "-c", kLoginProgram};
}

std::string loginShell(const char* shellVariable, const char* passwdShell) {
  if (shellVariable != nullptr && shellVariable[0] == '/') return shellVariable;
  if (passwdShell != nullptr && passwdShell[0] == '/') return passwdShell;
  return "/bin/sh";
}

}  // namespace dv::platform::gio
