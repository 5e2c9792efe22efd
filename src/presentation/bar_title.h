#pragma once

#include <optional>
#include <string>

#include "presentation/color_role.h"
#include "presentation/display_mode.h"
#include "reports/status.h"

namespace dv::presentation {

inline constexpr const char* kPlaceholderTitle = "Zavorido (\u2026)";
inline constexpr const char* kOfflineTitle = "Zavorido (offline)";

struct BarTitle {
  std::string text;
  ColorRole color;
  friend bool operator==(const BarTitle&, const BarTitle&) = default;
};

// The earnings title in `mode` (fg) when the status has both amounts and no non-empty
// earnings_error; otherwise the offline title (dim). Pure.
BarTitle barTitle(const std::optional<reports::Status>& status, DisplayMode mode);

}  // namespace dv::presentation
