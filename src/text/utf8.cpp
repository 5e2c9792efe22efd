#include "text/utf8.h"

#include <glib.h>

namespace dv::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// How many bytes of `bytes` (at least one) form one well-formed sequence or the longest start of
// one, by the ranges of Table 3-7 of the Unicode standard: the second byte of E0, ED, F0 and F4
// sequences is narrower, which rules out overlong forms, surrogates and values past U+10FFFF.
// `complete` says whether that is a whole sequence.
std::size_t sequenceLength(const unsigned char* bytes, std::size_t size, bool& complete) {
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

const unsigned char* bytesOf(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

Utf8Step readUtf8(std::string_view text, std::size_t at) {
  const unsigned char* bytes = bytesOf(text) + at;
  if (bytes[0] < 0x80) return {bytes[0], 1, true};
  bool complete = false;
  const std::size_t length = sequenceLength(bytes, text.size() - at, complete);
  if (!complete) return {kReplacement, length, false};
  return {g_utf8_get_char(reinterpret_cast<const gchar*>(bytes)), length, true};
}

bool endsInsideACharacter(std::string_view text) {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const unsigned char byte = bytesOf(text)[text.size() - back];
    if ((byte & 0xC0) == 0x80) continue;
    // A byte that can never start a sequence (C0, C1, F5..FF) starts no character either.
    if (byte < 0xC2 || byte > 0xF4) return false;
    bool complete = false;
    return sequenceLength(bytesOf(text) + text.size() - back, back, complete) == back && !complete;
  }
  return false;
}

}  // namespace dv::text
