#include "toolbridge/utf8.h"

#include "toolbridge/glimmet.h"

namespace dv::toolbridge {
namespace {

bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The length of the well-formed character at `p`, or 0 when there is none; `bad` gets how many
// bytes the ill-formed start spans (its lead and the continuation bytes that still fit).
std::size_t characterAt(const unsigned char* p, const unsigned char* end, std::size_t& bad) {
  const unsigned char lead = *p;
  bad = 1;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  const auto available = static_cast<std::size_t>(end - p);
  if (available < 2 || p[1] < low || p[1] > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (i >= available || !isContinuation(p[i])) {
      bad = i;
      return 0;
    }
  }
  return length;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    std::size_t bad = 0;
    const std::size_t length = characterAt(p, end, bad);
    if (length == 0) return false;
    p += length;
  }
  return true;
}

// One U+FFFD for each maximal ill-formed start, as the Unicode standard recommends: "\xE2\x82"
// before a space is one replacement, "\xC0\xAF" (no character can start with C0) is two.
std::string decodeUtf8Lossy(std::string_view bytes) {
  if (isValidUtf8(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 2);
  const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = begin + bytes.size();
  const auto* p = begin;
  while (p < end) {
    std::size_t bad = 0;
    const std::size_t length = characterAt(p, end, bad);
    if (length > 0) {
      text.append(reinterpret_cast<const char*>(p), length);
      p += length;
    } else {
      text += "\xEF\xBF\xBD";
      p += bad;
    }
  }
  return text;
}

void dropCutCharacter(std::string& text) {
  std::size_t start = text.size();
  std::size_t continuations = 0;
  while (start > 0 && continuations < 3 &&
         isContinuation(static_cast<unsigned char>(text[start - 1]))) {
    --start;
    ++continuations;
  }
  if (start == 0) return;
  const auto lead = static_cast<unsigned char>(text[start - 1]);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  if (length > continuations + 1) text.resize(start - 1);
}

}  // namespace dv::toolbridge
