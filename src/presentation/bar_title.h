#pragma once

#include <optional>
#include <string>

#include "i18n/i18n.h"
#include "presentation/color_role.h"
#include "presentation/display_mode.h"
#include "reports/status.h"

namespace dv::presentation {

// The titles without figures, marked for translation (N_): shown through _().
// TRANSLATORS: the panel's title until the first report came. "Zavorido" is the product's name.
inline constexpr const char* kPlaceholderTitle = N_("Zavorido (\u2026)");
// TRANSLATORS: the panel's title while no live figures are known.
inline constexpr const char* kOfflineTitle = N_("Zavorido (offline)");

struct BarTitle {
  std::string text;
  ColorRole color;
  friend bool operator==(const BarTitle&, const BarTitle&) = default;
};

// The earnings title in `mode` (fg) when the status has both amounts and no non-empty
// earnings_error; otherwise the offline title (dim). Pure.
BarTitle barTitle(const std::optional<reports::Status>& status, DisplayMode mode);

}  // namespace dv::presentation
