#pragma once

#include <string>
#include <string_view>

namespace dv::platform::gtk {

// GTK takes UTF-8 without NUL bytes only and drops anything else with a warning. Returns `text`
// unchanged when it qualifies; otherwise invalid sequences become U+FFFD and NULs are removed.
std::string validUtf8(std::string_view text);

}  // namespace dv::platform::gtk
