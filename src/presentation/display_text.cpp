#include "presentation/display_text.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "presentation/grapheme.h"
#include "presentation/menu_builder.h"
#include "text/utf8.h"

namespace dv::presentation {
namespace {

constexpr const char* kEllipsis = "\u2026";
constexpr const char* kReplacement = "\uFFFD";
// How much of a long text is looked at first; grown only for text whose characters are made of
// very many code points.
constexpr std::size_t kFirstWindow = 4096;

// Embeddings and overrides (U+202A..U+202E) and isolates (U+2066..U+2069) reorder the text
// around them: "$" U+202E "12.34" reads as $43.21. Each is three bytes starting with 0xE2.
bool isEmbeddingOverrideOrIsolate(char32_t c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// In a label, the marks (U+200E, U+200F, U+061C) go too: they are invisible and can still move
// neutral characters such as "$" or "·", and no figure or status word of the tool needs them.
bool isDirectionalFormatting(char32_t c) {
  return isEmbeddingOverrideOrIsolate(c) || c == 0x200E || c == 0x200F || c == 0x061C;
}

// Anything that would start a new line or act on the terminal-like text of a label.
bool becomesSpace(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// The cleaned form of `text`, code point by code point. Malformed UTF-8 is read one maximal bad
// sequence at a time, each becoming U+FFFD, so the output is always valid UTF-8.
std::string clean(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const text::Utf8Step step = text::readUtf8(text, i);
    if (!step.valid) {
      out += kReplacement;
    } else if (becomesSpace(step.c)) {
      out += ' ';
    } else if (!isDirectionalFormatting(step.c)) {
      out.append(text.substr(i, step.length));
    }
    i += step.length;
  }
  return out;
}

// Columns of one code point: 2 for East Asian wide and fullwidth characters (which include the
// emoji shown as such), the regional indicators and the emoji presentation selector; 0 for
// combining marks and format characters; 1 otherwise.
int codePointColumns(char32_t c) {
  if (c < 0x80) return 1;
  if (c == 0xFE0F || (c >= 0x1F1E6 && c <= 0x1F1FF) || g_unichar_iswide(c)) return 2;
  const GUnicodeType category = g_unichar_type(c);
  if (category == G_UNICODE_NON_SPACING_MARK || category == G_UNICODE_ENCLOSING_MARK ||
      category == G_UNICODE_FORMAT) {
    return 0;
  }
  return 1;
}

// Columns of one character: its widest code point. An emoji sequence joined by ZWJ or a letter
// with its accents is one glyph, as wide as its widest part, not the sum of its parts.
int clusterColumns(std::string_view cluster) {
  int widest = 0;
  for (std::size_t i = 0; i < cluster.size() && widest < 2;) {
    const text::Utf8Step step = text::readUtf8(cluster, i);
    const int columns = codePointColumns(step.c);
    if (columns > widest) widest = columns;
    i += step.length;
  }
  return widest;
}

// Calls `visit(start, end)` with the byte range of each character (extended grapheme cluster) of
// `text`, in order, until it returns false. Any bad byte counts as U+FFFD.
template <typename Visit>
void forEachCharacter(std::string_view text, Visit visit) {
  for (std::size_t start = 0, end = 0; start < text.size(); start = end) {
    end = characterEnd(text, start);
    if (!visit(start, end)) break;
  }
}

// The byte offset where the longest start of `text` of at most `limit` characters and `columns`
// columns ends, or nothing when `text` as a whole is within both; never a place inside a
// character.
std::optional<std::size_t> cutAfter(std::string_view text, int limit, int columns) {
  // Every character takes at least one byte, and a two-column one at least three: a text no
  // longer in bytes than either bound has nothing to cut. Most rows and titles end here.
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

// The start of the code point that holds byte `at`, as readUtf8 reads the text from its start:
// the nearest byte at or before it that is not a continuation byte starts a step, and the bytes
// after it belong to that step only as far as it reaches.
std::size_t codePointStart(std::string_view text, std::size_t at) {
  if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) return at;
  for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
    const auto byte = static_cast<unsigned char>(text[at - back]);
    if ((byte & 0xC0) == 0x80) continue;
    return at - back + text::readUtf8(text, at - back).length > at ? at - back : at;
  }
  return at;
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
  std::size_t out = next;
  while (next != std::string::npos) {
    const text::Utf8Step step = text::readUtf8(text, next);
    const std::size_t after = next + step.length;
    const std::size_t keepFrom = step.valid && isEmbeddingOverrideOrIsolate(step.c) ? after : next;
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
    if (size < text.size()) size = codePointStart(text, size);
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
