#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dv::platform::gtk {

// The shell command line carried by a terminal script: exactly the 56 characters that open it
// (tell application "Terminal", activate, do script and the opening quote), the string literal,
// and the 10 that close it (the closing quote, a line feed, end tell). The literal's \\ and \"
// are undone; any other backslash, an unescaped double quote, or any other shape yields nothing.
std::optional<std::string> commandLineFromScript(std::string_view script);

// The argument vector that opens a new window of `terminal` (a path or program name) running
// `commandLine` in /bin/sh, followed by the user's shell so that the window stays open after the
// command ends. Ctrl+C stops the command, not the window. The command line is passed as one
// argument of its own; no text is pasted around it.
std::vector<std::string> terminalArguments(std::string_view terminal, std::string_view commandLine);

// The terminals tried, in order, after $TERMINAL.
inline constexpr const char* kTerminalCandidates[] = {"x-terminal-emulator", "gnome-terminal",
                                                      "konsole", "xfce4-terminal", "xterm"};

}  // namespace dv::platform::gtk
