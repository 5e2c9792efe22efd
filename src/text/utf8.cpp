#include "text/utf8.h"

#include <glib.h>

namespace dv::text {

Utf8Step readUtf8(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1, true};
  const std::ptrdiff_t length = utf8SequenceAt(text, at);
  if (length < 0) return {0xFFFD, static_cast<std::size_t>(-length), false};
  return {g_utf8_get_char(text.data() + at), static_cast<std::size_t>(length), true};
}

bool endsInsideACharacter(std::string_view text) {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;
    // A byte that can never start a sequence (C0, C1, F5..FF) starts no character either; a
    // start of one reaches the end only when every byte after it fits.
    if (byte < 0xC2 || byte > 0xF4) return false;
    return utf8SequenceAt(text, text.size() - back) == -static_cast<std::ptrdiff_t>(back);
  }
  return false;
}

}  // namespace dv::text
