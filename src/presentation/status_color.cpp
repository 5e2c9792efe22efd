#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>
#include <string>
#include <string_view>

#include "presentation/menu_builder.h"

namespace dv::presentation {
namespace {

// Full Unicode lower-casing with the root locale, so the result never depends on the user's
// language (a Turkish default locale would otherwise turn "FAIL" into "faıl").
std::string lowerCased(const std::string& text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

// Matched anywhere, also inside longer words: "downloaded" and "failsafe" count as errors.
constexpr std::array<std::string_view, 6> kErrorWords{"error", "fail",         "down",
                                                      "bad",   "unauthorized", "expired"};

bool isDegraded(const reports::Status& s) {
  if (!s.verdict) return true;
  if (s.earnings_error && !s.earnings_error->empty()) return true;
  if (lowerCased(*s.verdict) != "active") return true;
  if (s.spinner_on == false) return true;
  if (s.statusline_on == false) return true;
  if (s.earnings && s.earnings->blocked == true) return true;
  return false;
}

}  // namespace

// The error words are tested first: they win over every degraded condition.
ColorRole statusColor(const std::optional<reports::Status>& status) {
  if (!status) return ColorRole::dim;
  const std::string h = status->health ? lowerCased(*status->health) : std::string();
  for (std::string_view word : kErrorWords) {
    if (h.find(word) != std::string::npos) return ColorRole::err;
  }
  if (h == "ok" && !isDegraded(*status)) return ColorRole::ok;
  return ColorRole::warn;
}

}  // namespace dv::presentation
