#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>

#include "presentation/menu_builder.h"

namespace dv::presentation {
namespace {

constexpr int kMaxAdCharacters = 42;

}  // namespace

// Counts user-perceived characters (extended grapheme clusters), so an emoji with a skin-tone
// modifier, a flag, a ZWJ family or a letter with a combining accent is one character and is
// never cut in the middle. Text that fits is returned byte for byte. Malformed UTF-8 cannot
// come from the JSON parser; should it appear anyway, ICU reads each bad sequence as U+FFFD.
std::string shortenAdText(const std::string& text) {
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> clusters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Without the break rules there is no sound way to count; show the text whole.
  if (U_FAILURE(status) || !clusters) return text;
  clusters->setText(u);

  int32_t end = clusters->first();
  for (int i = 0; i < kMaxAdCharacters; ++i) {
    end = clusters->next();
    if (end == icu::BreakIterator::DONE) return text;
  }
  if (end >= u.length()) return text;

  std::string out;
  u.tempSubString(0, end).toUTF8String(out);
  out += "\u2026";
  return out;
}

}  // namespace dv::presentation
