#include "presentation/display_text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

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

// The byte offset where the first `limit` characters of `text` end, or nothing when `text` has
// no more than `limit` characters. Counts extended grapheme clusters, so an emoji with a
// skin-tone modifier, a flag, a ZWJ family or a letter with a combining accent is one character
// and is never cut in the middle. ICU reads the UTF-8 in place; any bad byte counts as U+FFFD.
std::optional<std::size_t> cutAfter(std::string_view text, int limit) {
  // Every character takes at least one byte: a text no longer than `limit` bytes has nothing to
  // cut, and needs no break rules loaded. Most rows and titles end here.
  if (text.size() <= static_cast<std::size_t>(limit)) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> clusters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  // Without the break rules there is no sound way to count: cut after `limit` code points, which
  // may split a character but never a code point.
  if (U_FAILURE(status) || !clusters) {
    utext_close(utext);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int64_t>(text.size());
    int64_t offset = 0;
    for (int i = 0; i < limit; ++i) {
      if (offset >= length) return std::nullopt;
      U8_FWD_1(bytes, offset, length);
    }
    if (offset >= length) return std::nullopt;
    return static_cast<std::size_t>(offset);
  }
  clusters->setText(utext, status);
  int32_t end = clusters->first();
  for (int i = 0; i < limit && end != icu::BreakIterator::DONE; ++i) end = clusters->next();
  utext_close(utext);
  if (end == icu::BreakIterator::DONE || static_cast<std::size_t>(end) >= text.size()) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(end);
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

std::string capText(std::string_view text, int limit) {
  const std::optional<std::size_t> end = cutAfter(text, limit);
  if (!end) return std::string(text);
  return withEllipsis(text, *end);
}

// Cleaning maps each code point on its own, so the cleaned form of a prefix is a prefix of the
// cleaned whole. A character boundary followed by more text inside the window is final: later
// text can only join the window's last character, never move an earlier boundary. The window
// therefore only has to hold `limit` characters and the start of one more.
std::string cleanToolText(std::string_view text, int limit) {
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
    if (const std::optional<std::size_t> end = cutAfter(cleaned, limit)) {
      return withEllipsis(cleaned, *end);
    }
    if (size == text.size()) return cleaned;
  }
}

std::string shortenAdText(const std::string& text) {
  return cleanToolText(text, kAdCharacters);
}

}  // namespace dv::presentation
