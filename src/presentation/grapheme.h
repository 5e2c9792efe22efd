#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dv::presentation {

// The Grapheme_Cluster_Break property of a code point, as the extended grapheme cluster rules
// read it.
enum class GraphemeBreak : std::uint8_t {
  other,
  cr,
  lf,
  control,
  extend,
  zwj,
  regionalIndicator,
  prepend,
  spacingMark,
  l,
  v,
  t,
  lv,
  lvt,
};

GraphemeBreak graphemeBreakOf(char32_t c);
bool isExtendedPictographic(char32_t c);

// The end of the user-perceived character (extended grapheme cluster) that starts at `start`:
// an emoji with its skin tone, a flag, a ZWJ sequence, a keycap, a letter with its accents and a
// Hangul syllable of jamo are each one character. `start` must be 0 or the end of the character
// before it; at the end of `text` the answer is `start`.
std::size_t characterEnd(std::string_view text, std::size_t start);

}  // namespace dv::presentation
