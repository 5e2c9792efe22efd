#include "presentation/grapheme.h"

#include <algorithm>

#include "text/utf8.h"

namespace dv::presentation {
namespace grapheme_table {
// Generated (grapheme_table.cpp): the code points where the property changes, and from each on
// its GraphemeBreak value, plus kPictographic for Extended_Pictographic. The precomposed Hangul
// syllables are one run marked LV.
extern const std::uint32_t kStarts[];
extern const std::uint8_t kValues[];
extern const std::size_t kCount;
}  // namespace grapheme_table

namespace {

constexpr std::uint8_t kPictographic = 0x10;
constexpr char32_t kHangulFirst = 0xAC00;
constexpr char32_t kHangulLast = 0xD7A3;

std::uint8_t tableValue(char32_t c) {
  if (c > 0x10FFFF) return 0;
  const std::uint32_t* end = grapheme_table::kStarts + grapheme_table::kCount;
  const std::uint32_t* run = std::upper_bound(grapheme_table::kStarts, end, c) - 1;
  return grapheme_table::kValues[run - grapheme_table::kStarts];
}

bool isControl(GraphemeBreak b) {
  return b == GraphemeBreak::control || b == GraphemeBreak::cr || b == GraphemeBreak::lf;
}

// Where an emoji ZWJ sequence stands: after a pictograph and any extenders, or after its ZWJ.
enum class Emoji : std::uint8_t { none, pictograph, joiner };

// Whether a character ends between a code point of class `before` and one of class `after`.
// `emoji` and `regional` (how many regional indicators end at `before`) carry what the rules
// need of the code points before that.
bool breaksBetween(GraphemeBreak before, GraphemeBreak after, bool afterPictographic, Emoji emoji,
                   int regional) {
  using B = GraphemeBreak;
  if (before == B::cr && after == B::lf) return false;
  if (isControl(before) || isControl(after)) return true;
  if (before == B::l && (after == B::l || after == B::v || after == B::lv || after == B::lvt)) {
    return false;
  }
  if ((before == B::lv || before == B::v) && (after == B::v || after == B::t)) return false;
  if ((before == B::lvt || before == B::t) && after == B::t) return false;
  if (after == B::extend || after == B::zwj || after == B::spacingMark) return false;
  if (before == B::prepend) return false;
  if (emoji == Emoji::joiner && afterPictographic) return false;
  // Flags: regional indicators pair up, from the first on.
  if (before == B::regionalIndicator && after == B::regionalIndicator && regional % 2 == 1) {
    return false;
  }
  return true;
}

bool isAscii(unsigned char byte) {
  return byte < 0x80;
}

}  // namespace

GraphemeBreak graphemeBreakOf(char32_t c) {
  if (c < 0x80) {
    if (c == '\r') return GraphemeBreak::cr;
    if (c == '\n') return GraphemeBreak::lf;
    return c < 0x20 || c == 0x7F ? GraphemeBreak::control : GraphemeBreak::other;
  }
  const auto value = static_cast<GraphemeBreak>(tableValue(c) & ~kPictographic);
  if (value == GraphemeBreak::lv && c >= kHangulFirst && c <= kHangulLast &&
      (c - kHangulFirst) % 28 != 0) {
    return GraphemeBreak::lvt;
  }
  return value;
}

bool isExtendedPictographic(char32_t c) {
  return c >= 0x80 && (tableValue(c) & kPictographic) != 0;
}

std::size_t characterEnd(std::string_view text, std::size_t start) {
  const std::size_t size = text.size();
  if (start >= size) return start;
  // ASCII: no ASCII code point joins the one before it, and only CR joins the one after (LF).
  const auto first = static_cast<unsigned char>(text[start]);
  if (isAscii(first)) {
    if (start + 1 == size) return size;
    const auto second = static_cast<unsigned char>(text[start + 1]);
    if (first == '\r' && second == '\n') return start + 2;
    if (isAscii(second) || first < 0x20 || first == 0x7F) return start + 1;
  }
  text::Utf8Step step = text::readUtf8(text, start);
  GraphemeBreak before = graphemeBreakOf(step.c);
  Emoji emoji = isExtendedPictographic(step.c) ? Emoji::pictograph : Emoji::none;
  int regional = before == GraphemeBreak::regionalIndicator ? 1 : 0;
  std::size_t at = start + step.length;
  while (at < size) {
    step = text::readUtf8(text, at);
    const GraphemeBreak after = graphemeBreakOf(step.c);
    const bool pictographic = isExtendedPictographic(step.c);
    if (breaksBetween(before, after, pictographic, emoji, regional)) break;
    if (pictographic) {
      emoji = Emoji::pictograph;
    } else if (emoji == Emoji::pictograph && after == GraphemeBreak::zwj) {
      emoji = Emoji::joiner;
    } else if (emoji != Emoji::pictograph || after != GraphemeBreak::extend) {
      emoji = Emoji::none;
    }
    regional = after == GraphemeBreak::regionalIndicator ? regional + 1 : 0;
    before = after;
    at += step.length;
  }
  return at;
}

}  // namespace dv::presentation
