#include "toolbridge/utf8.h"

#include <glib.h>

#include "platform/utf8.h"
#include "text/utf8.h"
#include "toolbridge/glimmet.h"

namespace dv::toolbridge {

// GLib takes a NUL byte for the end of the text, where UTF-8 has it as U+0000: the check goes on
// past each NUL.
bool isValidUtf8(std::string_view text) {
  for (std::size_t from = 0; from < text.size();) {
    const gchar* end = nullptr;
    if (g_utf8_validate_len(text.data() + from, text.size() - from, &end)) return true;
    from = static_cast<std::size_t>(end - text.data());
    if (text[from] != '\0') return false;
    ++from;
  }
  return true;
}

std::string decodeUtf8Lossy(std::string_view bytes) {
  return platform::lossyUtf8(bytes);
}

// Only a start of a well-formed sequence at the very end goes: a byte that could never begin
// one stays, for the decoding to mark.
void dropCutCharacter(std::string& text) {
  if (!text::endsInsideACharacter(text)) return;
  std::size_t at = text.size() - 1;
  while ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  text.resize(at);
}

}  // namespace dv::toolbridge
