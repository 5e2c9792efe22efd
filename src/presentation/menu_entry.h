#pragma once

#include <optional>
#include <string>
#include <vector>

#include "presentation/color_role.h"

namespace dv::presentation {

// Every controller operation a menu entry can trigger. The controller's table (app/menu_actions.h)
// gives each its name and what it does.
enum class MenuAction {
  downloadAppUpdate,
  runCliUpdate,
  showEarnings,
  showHistory,
  showDaily,
  showWeekly,
  showMonthly,
  showYearly,
  showStatus,
  openAd,
  openSite,
  openWatch,
  toggleLogin,
  selectMode,
  refreshNow,
  quitApp,
};

enum class EntryKind { separator, header, info, action, submenuParent };
enum class EntryState { off, on };

// One row of the menu as a value. A present `style` means the title is drawn in that colour with
// the menu-bar font at the default size.
struct MenuEntry {
  EntryKind kind = EntryKind::action;
  std::string title;
  std::optional<ColorRole> style;
  std::optional<MenuAction> action;
  std::string keyEquivalent;
  bool enabled = true;
  std::optional<EntryState> state;
  std::optional<std::string> representedObject;
  std::optional<std::string> toolTip;
  std::vector<MenuEntry> submenu;
  friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

}  // namespace dv::presentation
