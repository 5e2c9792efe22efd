#include "platform/linux/glib/valid_utf8.h"

#include <glib.h>

namespace dv::platform::glib {

std::string validUtf8(std::string_view text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    return std::string(text);
  }
  std::string withoutNul(text);
  std::erase(withoutNul, '\0');
  gchar* valid = g_utf8_make_valid(withoutNul.data(), static_cast<gssize>(withoutNul.size()));
  std::string result(valid);
  g_free(valid);
  return result;
}

}  // namespace dv::platform::glib
