#pragma once

// Reading UTF-8 as the Unicode standard recommends, for every layer that reads bytes it did not
// make: the tool's output, what crosses D-Bus and GTK, the text the menu shows.

#include <cstddef>
#include <string>
#include <string_view>

namespace dv::text {

// The length of the well-formed UTF-8 sequence starting at `at` (strict: no overlong forms, no
// surrogates, nothing above U+10FFFF), or, when it is ill-formed, minus the length of its
// maximal ill-formed subpart (at least one byte).
inline std::ptrdiff_t utf8SequenceAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  // The range the second byte must fall in, and how many bytes the sequence has.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // else overlong
    if (lead == 0xED) high = 0x9F;  // else a surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // else overlong
    if (lead == 0xF4) high = 0x8F;  // else above U+10FFFF
  } else {
    return -1;  // a continuation byte, or a byte no sequence starts with
  }
  std::size_t i = 1;
  for (; i < length && at + i < text.size(); ++i) {
    const unsigned char next = byte(at + i);
    if (next < low || next > high) break;
    low = 0x80;
    high = 0xBF;
  }
  return i == length ? static_cast<std::ptrdiff_t>(length) : -static_cast<std::ptrdiff_t>(i);
}

// `bytes` as valid UTF-8: each maximal ill-formed subpart becomes one U+FFFD, as the Unicode
// standard recommends ("\xE2\x82" before a space is one replacement; "\xC0\xAF", which no
// character can start with, is two). Everything else, NUL included, stays as it is.
inline std::string lossyUtf8(std::string_view bytes) {
  std::string text;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::ptrdiff_t length = utf8SequenceAt(bytes, i);
    if (length > 0) {
      // Runs of well-formed text are copied whole.
      const std::size_t start = i;
      std::ptrdiff_t next = length;
      while (next > 0) {
        i += static_cast<std::size_t>(next);
        next = i < bytes.size() ? utf8SequenceAt(bytes, i) : 0;
      }
      if (text.empty() && i == bytes.size()) return std::string(bytes);
      text.append(bytes.substr(start, i - start));
    } else {
      if (text.empty()) text.reserve(bytes.size() + bytes.size() / 2);
      text += "\xEF\xBF\xBD";
      i += static_cast<std::size_t>(-length);
    }
  }
  return text;
}

// One code point of UTF-8 text read at `at` (< text.size()): its value and how many bytes it
// takes. Malformed input is read one maximal ill-formed subpart at a time, each as U+FFFD with
// `valid` false, as lossyUtf8 reads it: every byte belongs to exactly one step, and every byte
// that is not a continuation byte starts one.
struct Utf8Step {
  char32_t c;
  std::size_t length;
  bool valid;
};
Utf8Step readUtf8(std::string_view text, std::size_t at);

// Whether `text` ends inside a well-formed sequence: a start of one that more bytes would
// complete, as output cut at a size limit may end.
bool endsInsideACharacter(std::string_view text);

}  // namespace dv::text
