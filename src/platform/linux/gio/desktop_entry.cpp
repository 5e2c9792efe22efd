/*
 * Builds one quoted Exec argument in a single pass over its bytes; for example, a$b 50% comes out
 * as "a\$b 50%%", with the enclosing quotes included.
 */
#include "platform/linux/gio/desktop_entry.h"

namespace dv::platform::gio {

std::string quoteExecArgument(std::string_view argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    switch (c) {
      case '"':
      case '`':
      case '$':
      case '\\':
        quoted += '\\';
        quoted += c;
        break;
      case '%':  // a field code even inside quotes
        quoted += "%%";
        break;
      default:
        quoted += c;
    }
  }
  quoted += '"';
  return quoted;
}

}  // namespace dv::platform::gio
