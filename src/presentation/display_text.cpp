#include "presentation/display_text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "presentation/menu_builder.h"

namespace dv::presentation {
namespace {

constexpr const char* kEllipsis = "\u2026";
constexpr const char* kReplacement = "\uFFFD";
// How much of a long text is looked at first; grown only for text whose characters are made of
// very many code points.
constexpr std::size_t kFirstWindow = 4096;

// Embeddings and overrides (U+202A..U+202E) and isolates (U+2066..U+2069) reorder the text
// around them: "$" U+202E "12.34" reads as $43.21. Each is three bytes starting with 0xE2.
bool isEmbeddingOverrideOrIsolate(UChar32 c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// In a label, the marks (U+200E, U+200F, U+061C) go too: they are invisible and can still move
// neutral characters such as "$" or "·", and no figure or status word of the tool needs them.
bool isDirectionalFormatting(UChar32 c) {
  return isEmbeddingOverrideOrIsolate(c) || c == 0x200E || c == 0x200F || c == 0x061C;
}

// Anything that would start a new line or act on the terminal-like text of a label.
bool becomesSpace(UChar32 c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// The cleaned form of `text`, code point by code point. Malformed UTF-8 is read one maximal bad
// sequence at a time, each becoming U+FFFD, so the output is always valid UTF-8.
std::string clean(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) {
      out += kReplacement;
    } else if (isDirectionalFormatting(c)) {
      continue;
    } else if (becomesSpace(c)) {
      out += ' ';
    } else {
      out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
  return out;
}

// Columns of one code point: 2 for East Asian wide and fullwidth characters, emoji shown as such
// and the emoji presentation selector; 0 for combining marks and format characters; 1 otherwise.
int codePointColumns(UChar32 c) {
  if (c == 0xFE0F || u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION) ||
      u_hasBinaryProperty(c, UCHAR_REGIONAL_INDICATOR)) {
    return 2;
  }
  const auto width = static_cast<UEastAsianWidth>(u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH));
  if (width == U_EA_WIDE || width == U_EA_FULLWIDTH) return 2;
  const auto category = static_cast<UCharCategory>(u_charType(c));
  if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_FORMAT_CHAR) {
    return 0;
  }
  return 1;
}

// Columns of one character: its widest code point. An emoji sequence joined by ZWJ or a letter
// with its accents is one glyph, as wide as its widest part, not the sum of its parts.
int clusterColumns(std::string_view cluster) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(cluster.data());
  const auto length = static_cast<int32_t>(cluster.size());
  int widest = 0;
  for (int32_t i = 0; i < length && widest < 2;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    const int columns = c < 0 ? 1 : codePointColumns(c);
    if (columns > widest) widest = columns;
  }
  return widest;
}

// Calls `visit(start, end)` with the byte range of each character of `text`, in order, until it
// returns false. Characters are extended grapheme clusters, so an emoji with a skin-tone modifier,
// a flag, a ZWJ family or a letter with a combining accent is one character. ICU reads the UTF-8
// in place; any bad byte counts as U+FFFD. Without the break rules there is no sound way to
// count: code points stand in, which may split a character but never a code point.
template <typename Visit>
void forEachCharacter(std::string_view text, Visit visit) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> clusters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_FAILURE(status) || !clusters) {
    utext_close(utext);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int64_t>(text.size());
    for (int64_t start = 0, end = 0; start < length; start = end) {
      U8_FWD_1(bytes, end, length);
      if (!visit(static_cast<std::size_t>(start), static_cast<std::size_t>(end))) break;
    }
    return;
  }
  clusters->setText(utext, status);
  for (int32_t start = clusters->first(), end = clusters->next(); end != icu::BreakIterator::DONE;
       start = end, end = clusters->next()) {
    if (!visit(static_cast<std::size_t>(start), static_cast<std::size_t>(end))) break;
  }
  utext_close(utext);
}

// The byte offset where the longest start of `text` of at most `limit` characters and `columns`
// columns ends, or nothing when `text` as a whole is within both; never a place inside a
// character.
std::optional<std::size_t> cutAfter(std::string_view text, int limit, int columns) {
  // Every character takes at least one byte, and a two-column one at least three: a text no
  // longer in bytes than either bound has nothing to cut, and needs no break rules loaded. Most
  // rows and titles end here.
  if (text.size() <= static_cast<std::size_t>(std::min(limit, columns))) return std::nullopt;
  std::optional<std::size_t> cut;
  int count = 0;
  int width = 0;
  forEachCharacter(text, [&](std::size_t start, std::size_t end) {
    width += clusterColumns(text.substr(start, end - start));
    if (count == limit || width > columns) {
      cut = start;
      return false;
    }
    ++count;
    return true;
  });
  return cut;
}

std::string withEllipsis(std::string_view text, std::size_t end) {
  std::string out(text.substr(0, end));
  out += kEllipsis;
  return out;
}

}  // namespace

// In place, moving only the runs between 0xE2 bytes: a report without one is not touched.
// 0xE2 is never a continuation byte, so each one found starts a sequence or is a stray byte.
std::string withoutDirectionalOverrides(std::string text) {
  std::size_t next = text.find('\xE2');
  if (next == std::string::npos) return text;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int64_t>(text.size());
  std::size_t out = next;
  while (next != std::string::npos) {
    auto in = static_cast<int64_t>(next);
    UChar32 c = 0;
    U8_NEXT(bytes, in, length, c);
    const auto after = static_cast<std::size_t>(in);
    const std::size_t keepFrom = c >= 0 && isEmbeddingOverrideOrIsolate(c) ? after : next;
    next = text.find('\xE2', after);
    const std::size_t keepTo = next == std::string::npos ? text.size() : next;
    std::memmove(text.data() + out, text.data() + keepFrom, keepTo - keepFrom);
    out += keepTo - keepFrom;
  }
  text.resize(out);
  return text;
}

std::string capText(std::string_view text, int limit, int columns) {
  const std::optional<std::size_t> end = cutAfter(text, limit, columns);
  if (!end) return std::string(text);
  return withEllipsis(text, *end);
}

// Cleaning maps each code point on its own, so the cleaned form of a prefix is a prefix of the
// cleaned whole. A character boundary followed by more text inside the window is final: later
// text can only join the window's last character, never move an earlier boundary. The window
// therefore only has to hold `limit` characters and the start of one more.
std::string cleanToolText(std::string_view text, int limit, int columns) {
  for (std::size_t window = kFirstWindow;; window *= 4) {
    std::size_t size = window < text.size() ? window : text.size();
    // Never split a UTF-8 sequence at the window's edge: move back to the start of the code
    // point there, as the decoding reads it (a stray continuation byte is its own).
    if (size < text.size()) {
      auto edge = static_cast<int64_t>(size);
      U8_SET_CP_START(reinterpret_cast<const uint8_t*>(text.data()), 0, edge);
      size = static_cast<std::size_t>(edge);
    }
    const std::string cleaned = clean(text.substr(0, size));
    if (const std::optional<std::size_t> end = cutAfter(cleaned, limit, columns)) {
      return withEllipsis(cleaned, *end);
    }
    if (size == text.size()) return cleaned;
  }
}

int displayColumns(std::string_view text) {
  int width = 0;
  forEachCharacter(text, [&](std::size_t start, std::size_t end) {
    width += clusterColumns(text.substr(start, end - start));
    return true;
  });
  return width;
}

std::string shortenAdText(const std::string& text) {
  return cleanToolText(text, kAdCharacters);
}

}  // namespace dv::presentation
