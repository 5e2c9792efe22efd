#include "toolbridge/utf8.h"

#include <glib.h>

#include "text/utf8.h"
#include "toolbridge/glimmet.h"

namespace dv::toolbridge {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The end of the longest start of `text` that GLib reads as UTF-8. GLib takes a NUL byte for
// the end of the text, where UTF-8 has it as U+0000: the run goes on past each NUL.
std::size_t validPrefix(std::string_view text, std::size_t from) {
  while (from < text.size()) {
    const gchar* end = nullptr;
    if (g_utf8_validate_len(text.data() + from, text.size() - from, &end)) return text.size();
    from = static_cast<std::size_t>(end - text.data());
    if (text[from] != '\0') return from;
    ++from;
  }
  return from;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  return validPrefix(text, 0) == text.size();
}

// One U+FFFD for each maximal ill-formed start, as the Unicode standard recommends: "\xE2\x82"
// before a space is one replacement, "\xC0\xAF" (no character can start with C0) is two.
std::string decodeUtf8Lossy(std::string_view bytes) {
  std::size_t valid = validPrefix(bytes, 0);
  if (valid == bytes.size()) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (std::size_t from = 0; from < bytes.size(); valid = validPrefix(bytes, from)) {
    out.append(bytes.substr(from, valid - from));
    if (valid == bytes.size()) break;
    from = valid + text::readUtf8(bytes, valid).length;
    out += kReplacement;
  }
  return out;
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
