#pragma once

#include <string>
#include <string_view>

namespace dv::presentation {

// How many user-perceived characters (grapheme clusters) each place shows before "…".
inline constexpr int kTitleCharacters = 64;  // the bar title, and the status item's tooltip
inline constexpr int kMenuRowCharacters = 120;
inline constexpr int kAdCharacters = 42;

// Text from the tool made harmless to show: every control character (C0, DEL, C1) and the line
// and paragraph separators become a space; the directional formatting characters (embeddings,
// overrides, isolates and the invisible direction marks) are removed; malformed UTF-8 becomes
// U+FFFD. Then, when more than `limit` characters remain, the first `limit` followed by "…".
// Only as much of `text` is read as the result needs, so a huge text costs no more than a short
// one. Pure.
std::string cleanToolText(std::string_view text, int limit);

// `text` without the embeddings, overrides and isolates (U+202A..U+202E, U+2066..U+2069), which
// would reorder what follows them: "$" U+202E "10.99" reads as $99.01. For whole reports, whose
// lines, tabs and direction marks are kept: right-to-left text needs no embedding to read
// correctly. Every other byte is kept as it is. Pure.
std::string withoutDirectionalOverrides(std::string text);

// The first `limit` characters of `text` followed by "…" when it has more; otherwise `text`
// unchanged. For text already cleaned, or text of our own around cleaned parts. Pure.
std::string capText(std::string_view text, int limit);

}  // namespace dv::presentation
