#pragma once

#include <string>
#include <string_view>

namespace dv::toolbridge {

// The script that makes the terminal run `'path' subcommand` in a new window: the path is
// shell-quoted, then the command line is escaped as a script string literal. Pure.
std::string terminalRunScript(std::string_view path, std::string_view subcommand);

// The script that makes the terminal run `commandLine`, a shell command line taken as it is,
// in a new window. Pure.
std::string terminalRunCommandScript(std::string_view commandLine);

}  // namespace dv::toolbridge
