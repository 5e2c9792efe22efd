#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dv::platform::gio {

// The shell command line carried by a terminal script: exactly the 56 characters that open it
// (tell application "Terminal", activate, do script and the opening quote), the string literal,
// and the 10 that close it (the closing quote, a line feed, end tell). The literal's \\ and \"
// are undone; any other backslash, an unescaped double quote, or any other shape yields nothing.
std::optional<std::string> commandLineFromScript(std::string_view script);

// The argument vector that opens a new window of `terminal` (a path or program name) running
// `loginShell` as a login shell, so the command gets the user's whole shell environment. That
// shell hands the command line, which it finds in the environment (kTerminalCommandVariable), to
// /bin/sh, which runs it and then becomes the user's shell ($SHELL in the window), so the window
// stays open after the command ends. Ctrl+C stops the command, not the window. The command line
// never becomes part of any shell's program text, whatever shell the user has.
std::vector<std::string> terminalArguments(std::string_view terminal, std::string_view loginShell);

// The environment variable that carries the command line into the window.
inline constexpr const char* kTerminalCommandVariable = "DV_TERMINAL_COMMAND";

// The user's login shell: `shellVariable` ($SHELL) when it is an absolute path, else the
// password database's entry `passwdShell` when it is one, else /bin/sh.
std::string loginShell(const char* shellVariable, const char* passwdShell);

// The terminals tried, in order, after $TERMINAL.
inline constexpr const char* kTerminalCandidates[] = {"x-terminal-emulator", "gnome-terminal",
                                                      "konsole", "xfce4-terminal", "xterm"};

}  // namespace dv::platform::gio
