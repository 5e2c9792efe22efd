#include "toolbridge/utf8.h"

#include <glib.h>

#include <cstdint>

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

// How many bytes at `at` (at least one) form the longest start of a well-formed sequence, by the
// ranges of Table 3-7 of the Unicode standard (the second byte of E0, ED, F0 and F4 sequences is
// narrower: no overlong forms, surrogates or values past U+10FFFF). `complete` says whether it is
// a whole sequence.
std::size_t sequenceLength(std::string_view text, std::size_t at, bool& complete) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + at;
  const std::size_t size = text.size() - at;
  const unsigned char lead = bytes[0];
  std::size_t trail = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead < 0x80) {
    complete = true;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    complete = false;
    return 1;
  }
  std::size_t i = 1;
  for (; i <= trail && i < size && bytes[i] >= low && bytes[i] <= high; ++i) {
    low = 0x80;
    high = 0xBF;
  }
  complete = i == trail + 1;
  return i;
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
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 2);
  for (std::size_t from = 0; from < bytes.size(); valid = validPrefix(bytes, from)) {
    text.append(bytes.substr(from, valid - from));
    if (valid == bytes.size()) break;
    bool complete = false;
    from = valid + sequenceLength(bytes, valid, complete);
    text += kReplacement;
  }
  return text;
}

// Only a start of a well-formed sequence at the very end goes: a byte that could never begin
// one stays, for the decoding to mark.
void dropCutCharacter(std::string& text) {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const std::size_t at = text.size() - back;
    const auto byte = static_cast<unsigned char>(text[at]);
    if ((byte & 0xC0) == 0x80) continue;
    bool complete = false;
    const bool lead = byte >= 0xC2 && byte <= 0xF4;
    if (lead && sequenceLength(text, at, complete) == back && !complete) text.resize(at);
    return;
  }
}

}  // namespace dv::toolbridge
