#pragma once

#include <cstddef>
#include <string_view>

namespace dv::text {

// One code point of UTF-8 text read at `at` (< text.size()): its value and how many bytes it
// takes. Malformed input is read one maximal ill-formed sequence at a time (the longest start of
// a well-formed sequence, or one byte), each as U+FFFD with `valid` false, so every byte belongs
// to exactly one step, and every byte that is not a continuation byte starts one. This is the
// Unicode standard's recommended reading, and ICU's.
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
