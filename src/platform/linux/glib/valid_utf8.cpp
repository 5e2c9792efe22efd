/*
 * Copies text that GLib accepts and repairs the rest.
 */
#include "platform/linux/glib/valid_utf8.h"

#include <glib.h>

#include "platform/utf8.h"

namespace dv::platform::glib {

std::string validUtf8(std::string_view text) {
  // Given a length, g_utf8_validate also fails on embedded NULs.
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    return std::string(text);
  }
  std::string withoutNul(text);
  std::erase(withoutNul, '\0');
  return lossyUtf8(withoutNul);
}

}  // namespace dv::platform::glib
