#pragma once

#include <string>
#include <string_view>

namespace dv::presentation {

// How many user-perceived characters (grapheme clusters) each place shows before "…".
inline constexpr int kTitleCharacters = 64;  // the bar title, and the status item's tooltip
inline constexpr int kMenuRowCharacters = 120;
inline constexpr int kAdCharacters = 42;

// How wide, in columns (see displayColumns), a menu row may grow before "…": as wide as the ad
// entry at its longest in a Latin script ("Ad: ", 42 characters and "…"). One wide row widens the
// whole menu; at this width the menu leaves room on a 1280-pixel screen for its submenus beside
// it, whatever script the tool's text is in.
inline constexpr int kMenuRowColumns = 47;
inline constexpr int kNoColumnLimit = 1 << 30;

// Text from the tool made harmless to show: every control character (C0, DEL, C1) and the line
// and paragraph separators become a space; the directional formatting characters (embeddings,
// overrides, isolates and the invisible direction marks) are removed; malformed UTF-8 becomes
// U+FFFD. Then, when more than `limit` characters remain or they are wider than `columns`, the
// longest start of at most `limit` characters and `columns` columns, followed by "…". Only as
// much of `text` is read as the result needs, so a huge text costs no more than a short one. Pure.
std::string cleanToolText(std::string_view text, int limit, int columns = kNoColumnLimit);

// `text` without the embeddings, overrides and isolates (U+202A..U+202E, U+2066..U+2069), which
// would reorder what follows them: "$" U+202E "10.99" reads as $99.01. For whole reports, whose
// lines, tabs and direction marks are kept: right-to-left text needs no embedding to read
// correctly. Every other byte is kept as it is. Pure.
std::string withoutDirectionalOverrides(std::string text);

// The longest start of `text` of at most `limit` characters and `columns` columns, followed by
// "…", when `text` is longer or wider; otherwise `text` unchanged. For text already cleaned, or
// text of our own around cleaned parts. Pure.
std::string capText(std::string_view text, int limit, int columns = kNoColumnLimit);

// How many columns `text` takes as a terminal or a menu font lays it out: a character (grapheme
// cluster) is 2 columns when it holds an East Asian wide or fullwidth character or is shown as an
// emoji, 0 when it holds only combining marks and invisible format characters (zero-width space
// and joiner, soft hyphen), 1 otherwise. Pure.
int displayColumns(std::string_view text);

}  // namespace dv::presentation
