#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "presentation/menu_entry.h"

namespace dv::app {

class AppDelegate;

// One row per menu action: the name the menu rows carry it by (and hand back when the row is
// chosen) and what choosing it does. `representedObject` is the chosen row's value.
struct MenuActionRow {
  presentation::MenuAction action;
  std::string_view name;
  void (*perform)(AppDelegate& delegate, const std::optional<std::string>& representedObject);
};

// The row of `action`; every action has one.
const MenuActionRow& menuActionRow(presentation::MenuAction action);
// The row named `name` exactly, or null for a name no action has.
const MenuActionRow* menuActionNamed(std::string_view name);

}  // namespace dv::app
