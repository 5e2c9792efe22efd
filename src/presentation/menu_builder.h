#pragma once

#include <optional>
#include <string>
#include <vector>

#include "presentation/color_role.h"
#include "presentation/display_mode.h"
#include "presentation/menu_entry.h"
#include "reports/status.h"
#include "reports/update_info.h"

namespace dv::presentation {

// What the menu shows besides the report.
struct MenuInputs {
  std::optional<reports::UpdateInfo> update;
  DisplayMode mode = DisplayMode::full;
  bool loginItemEnabled = false;
  std::string siteName;      // shown after "Open "
  bool toolMissing = false;  // no tool found, or it cannot start
};

// The complete menu, in order, for the given report (lent, never copied: it may hold megabytes
// of the tool's text) and state. Pure.
std::vector<MenuEntry> buildMenu(const std::optional<reports::Status>& status,
                                 const MenuInputs& inputs);

// The header's colour: dim without a status, err for an error word in the health, ok only for
// health "ok" and nothing degraded, warn otherwise.
ColorRole statusColor(const std::optional<reports::Status>& status);

// The first 42 user-perceived characters of `text` followed by "…" when it has more.
std::string shortenAdText(const std::string& text);

}  // namespace dv::presentation
