#include <glib.h>

#include <array>
#include <string>
#include <string_view>

#include "presentation/menu_builder.h"
#include "text/utf8.h"

namespace dv::presentation {
namespace {

// Unicode lower-casing that never depends on the user's language (a Turkish locale would
// otherwise turn "FAIL" into "faıl"): each code point's own lower case, which GLib gives without
// looking at the locale, as g_utf8_strdown does not. Of the lower cases longer than one code
// point, only CAPITAL I WITH DOT ABOVE holds a letter the words below could match: it becomes
// "i" and a combining dot, as full lower-casing has it, never a bare "i". Malformed bytes become
// U+FFFD.
std::string lowerCased(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const text::Utf8Step step = text::readUtf8(text, i);
    i += step.length;
    if (step.c < 0x80) {
      out += static_cast<char>(g_ascii_tolower(static_cast<char>(step.c)));
    } else if (step.c == 0x0130) {
      out += "i\u0307";
    } else {
      char bytes[6];
      out.append(bytes,
                 static_cast<std::size_t>(g_unichar_to_utf8(g_unichar_tolower(step.c), bytes)));
    }
  }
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
