// libFuzzer target: arbitrary bytes as tool text on its way to the bar or a menu row. Besides
// "no crash, no leak, no undefined behaviour": the result is valid UTF-8 without any control or
// directional formatting character, and reading only a window of a long text gives exactly what
// cleaning all of it and then cutting gives. The characters are where ICU's break iterator,
// reading the same bytes, puts them.

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "presentation/display_text.h"
#include "presentation/grapheme.h"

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

void checkCharacters(std::string_view text) {
  static icu::BreakIterator* clusters = [] {
    UErrorCode status = U_ZERO_ERROR;
    icu::BreakIterator* made =
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status);
    if (U_FAILURE(status)) __builtin_trap();
    return made;
  }();
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  clusters->setText(utext, status);
  if (U_FAILURE(status)) __builtin_trap();
  std::size_t start = 0;
  for (int32_t end = clusters->next(); end != icu::BreakIterator::DONE; end = clusters->next()) {
    start = dv::presentation::characterEnd(text, start);
    if (start != static_cast<std::size_t>(end)) __builtin_trap();
  }
  if (start != text.size()) __builtin_trap();
  utext_close(utext);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the limit; the rest is the text, repeated so that the window matters.
  const int limit = 1 + data[0] % 130;
  const std::string_view piece(reinterpret_cast<const char*>(data + 1), size - 1);
  checkCharacters(piece);
  std::string text;
  while (text.size() < 9000 && !piece.empty()) text += piece;

  const std::string shown = dv::presentation::cleanToolText(text, limit);
  checkClean(shown);
  // Cleaning the whole text (with a limit no text here reaches), then cutting.
  const std::string whole = dv::presentation::cleanToolText(text, 1 << 20);
  if (dv::presentation::capText(whole, limit) != shown) __builtin_trap();
  return 0;
}
