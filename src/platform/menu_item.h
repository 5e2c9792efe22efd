#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/color.h"

namespace dv::platform {

enum class MenuItemKind { separator, header, info, action, submenuParent };
enum class MenuItemState { off, on };

// Styled title: the whole title in one colour.
struct MenuItemStyle {
  Color color;
  friend bool operator==(const MenuItemStyle&, const MenuItemStyle&) = default;
};

// One row of a menu, as plain comparable data. `action` names the controller operation that the
// row triggers (empty: none); the status item reports it back through MenuCallbacks::activate.
// A separator carries no other field.
struct MenuItem {
  MenuItemKind kind = MenuItemKind::action;
  std::string title;  // plain text; never a mnemonic
  std::optional<MenuItemStyle> style;
  std::string action;
  std::string keyEquivalent;  // empty or one lower-case letter, used with the default modifier
  bool enabled = true;
  std::optional<MenuItemState> state;
  std::optional<std::string> representedObject;
  std::optional<std::string> toolTip;
  std::vector<MenuItem> submenu;
  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

// Whether the user can choose the row: an enabled one that triggers an action or opens a
// submenu. Any other row (a header, an info line) is shown disabled, whatever `enabled` says.
inline bool isSelectable(const MenuItem& item) {
  return item.enabled && (!item.action.empty() || !item.submenu.empty());
}

}  // namespace dv::platform
