#pragma once

#include <string>
#include <string_view>

namespace dv::platform::gio {

// One argument of a desktop entry's Exec key, quoted by the desktop-entry rules: enclosed in
// double quotes with '"', '`', '$' and '\' escaped by a backslash, and '%' doubled. This is the
// value before key-file string escaping, which GKeyFile applies when the value is stored.
std::string quoteExecArgument(std::string_view argument);

}  // namespace dv::platform::gio
