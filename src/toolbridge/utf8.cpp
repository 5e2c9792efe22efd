#include "toolbridge/utf8.h"

#include <unicode/utf8.h>

#include <cstdint>

#include "toolbridge/glimmet.h"

namespace dv::toolbridge {
namespace {

const uint8_t* bytesOf(std::string_view text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  const uint8_t* bytes = bytesOf(text);
  const auto length = static_cast<int64_t>(text.size());
  for (int64_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

// One U+FFFD for each maximal ill-formed start, as the Unicode standard recommends and ICU reads
// it: "\xE2\x82" before a space is one replacement, "\xC0\xAF" (no character can start with C0)
// is two.
std::string decodeUtf8Lossy(std::string_view bytes) {
  if (isValidUtf8(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 2);
  const uint8_t* data = bytesOf(bytes);
  const auto length = static_cast<int64_t>(bytes.size());
  for (int64_t i = 0; i < length;) {
    const int64_t start = i;
    UChar32 c = 0;
    U8_NEXT(data, i, length, c);
    if (c < 0) {
      text += "\xEF\xBF\xBD";
    } else {
      text.append(
          bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
  return text;
}

void dropCutCharacter(std::string& text) {
  auto length = static_cast<int64_t>(text.size());
  U8_TRUNCATE_IF_INCOMPLETE(bytesOf(text), 0, length);
  text.resize(static_cast<std::size_t>(length));
}

}  // namespace dv::toolbridge
