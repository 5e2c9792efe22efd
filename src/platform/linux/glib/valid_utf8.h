#pragma once

#include <string>
#include <string_view>

namespace dv::platform::glib {

// D-Bus strings and GTK take UTF-8 without NUL bytes only (GLib refuses anything else with a
// critical warning). Returns `text` unchanged when it qualifies; otherwise NULs are removed and
// the rest is read as platform::lossyUtf8 reads it.
std::string validUtf8(std::string_view text);

}  // namespace dv::platform::glib
