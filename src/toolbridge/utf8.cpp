#include "toolbridge/utf8.h"

#include <unicode/utf8.h>

#include <cstdint>

#include "platform/utf8.h"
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

std::string decodeUtf8Lossy(std::string_view bytes) {
  return platform::lossyUtf8(bytes);
}

void dropCutCharacter(std::string& text) {
  auto length = static_cast<int64_t>(text.size());
  U8_TRUNCATE_IF_INCOMPLETE(bytesOf(text), 0, length);
  text.resize(static_cast<std::size_t>(length));
}

}  // namespace dv::toolbridge
