// libFuzzer target: arbitrary bytes as tool text on its way to the bar or a menu row. Besides
// "no crash, no leak, no undefined behaviour": the result is valid UTF-8 without any control or
// directional formatting character, and reading only a window of a long text gives exactly what
// cleaning all of it and then cutting gives.

#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "presentation/display_text.h"

namespace {

void checkClean(const std::string& shown) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(shown.data());
  const auto length = static_cast<int32_t>(shown.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) __builtin_trap();
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) __builtin_trap();
    if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
        c == 0x200F || c == 0x061C) {
      __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the limit; the rest is the text, repeated so that the window matters.
  const int limit = 1 + data[0] % 130;
  const std::string_view piece(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string text;
  while (text.size() < 9000 && !piece.empty()) text += piece;

  const std::string shown = dv::presentation::cleanToolText(text, limit);
  checkClean(shown);
  // Cleaning the whole text (with a limit no text here reaches), then cutting.
  const std::string whole = dv::presentation::cleanToolText(text, 1 << 20);
  if (dv::presentation::capText(whole, limit) != shown) __builtin_trap();
  return 0;
}
