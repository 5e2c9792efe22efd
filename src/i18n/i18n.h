#pragma once

// The application's texts in the user's language: the catalogue of its own domain, read through
// the C library's gettext (libintl is part of glibc: nothing more is linked). A text shown to a
// person is written _("English text"); the English is the catalogue's key, so without a catalogue
// for the user's language, and before the program entry has set the locale, every text reads as
// written. A text that must exist before it can be translated (a constant, a table) is marked
// N_("...") and passed through _() where it is shown. Texts of the tool (amounts, the ad,
// whatever it prints) never go through here.
//
// Translated texts with something put into them use numbered places, "{0}", "{1}", filled by
// fill(): a translation may reorder them, and one that names a place that is not there leaves it
// as written instead of reading past the arguments, as a printf format would.

#include <libintl.h>
#include <locale.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace dv::i18n {

// The gettext domain: the catalogues are <locale directory>/<lang>/LC_MESSAGES/duruduze-vav.mo.
inline constexpr const char* kDomain = "duruduze-vav";

// The translation of `msgid`, or `msgid` itself. The result lives as long as the process.
inline const char* translate(const char* msgid) {
  return ::dgettext(kDomain, msgid);
}

// The form of a text that goes with the number `n`, by the language's plural rule.
inline const char* translatePlural(const char* singular, const char* plural, unsigned long n) {
  return ::dngettext(kDomain, singular, plural, n);
}

// Reads the domain's catalogues from `localeDirectory` (<prefix>/share/locale; null: the C
// library's own directory), their texts in UTF-8 whatever the locale's character set: they go
// to D-Bus, GTK and UTF-8 terminals.
inline void bindCatalogues(const char* localeDirectory) {
  if (localeDirectory != nullptr) ::bindtextdomain(kDomain, localeDirectory);
  ::bind_textdomain_codeset(kDomain, "UTF-8");
}

// The user's locale for messages, character types and times, from the environment (LANGUAGE,
// LC_ALL, LC_MESSAGES, LANG). Numbers stay in the C locale: what the program writes or reads
// as a number (timeouts, sizes, the tool's arguments) keeps its decimal point.
inline void useEnvironmentLocale() {
  ::setlocale(LC_ALL, "");
  ::setlocale(LC_NUMERIC, "C");
}

// `pattern` with every "{N}" (N a single digit) replaced by the N-th of `values`; a place
// without a value, and every other brace, stays as written.
inline std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string result;
  result.reserve(pattern.size() + 16 * values.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 1] >= '0' &&
        pattern[i + 1] <= '9' && pattern[i + 2] == '}') {
      const auto index = static_cast<std::size_t>(pattern[i + 1] - '0');
      if (index < values.size()) {
        result += values.begin()[index];
        i += 2;
        continue;
      }
    }
    result += pattern[i];
  }
  return result;
}

}  // namespace dv::i18n

// The markers the catalogue's extraction looks for (scripts/update-pot's keywords): _ translates
// now, N_ only marks, _n picks the plural form for a number.
#define _(msgid) ::dv::i18n::translate(msgid)
#define N_(msgid) msgid
#define _n(singular, plural, n) ::dv::i18n::translatePlural(singular, plural, n)
