#include "app/app_delegate.h"
#include "app/menu_actions.h"
#include "presentation/menu_builder.h"
#include "presentation/menu_entry.h"

namespace dv::app {

namespace {

using presentation::EntryKind;
using presentation::EntryState;
using presentation::MenuEntry;

platform::MenuItemKind kindOf(EntryKind kind) {
  switch (kind) {
    case EntryKind::separator:
      return platform::MenuItemKind::separator;
    case EntryKind::header:
      return platform::MenuItemKind::header;
    case EntryKind::info:
      return platform::MenuItemKind::info;
    case EntryKind::action:
      return platform::MenuItemKind::action;
    case EntryKind::submenuParent:
      return platform::MenuItemKind::submenuParent;
  }
  return platform::MenuItemKind::action;
}

}  // namespace

void AppDelegate::rebuildMenu() {
  if (!statusItem_ || !statusItem_->hasMenu()) return;

  presentation::MenuInputs inputs;
  inputs.update = lastUpdate_;
  inputs.mode = currentMode();
  inputs.loginItemEnabled = loginItemEnabled();
  inputs.siteName = settings_.siteName;
  inputs.toolMissing = toolMissing_;

  // The platform menu keeps its automatic enabling: a row that neither triggers an action nor
  // opens a submenu cannot be chosen, whatever the entry says (the header is such a row).
  auto translate = [](const MenuEntry& e, auto& self) -> platform::MenuItem {
    platform::MenuItem item;
    item.kind = kindOf(e.kind);
    if (e.kind == EntryKind::separator) return item;
    item.title = e.title;
    if (e.style) item.style = platform::MenuItemStyle{color(*e.style)};
    if (e.action) item.action = std::string(menuActionRow(*e.action).name);
    item.keyEquivalent = e.keyEquivalent;
    item.enabled = e.enabled;
    if (e.state) {
      item.state =
          *e.state == EntryState::on ? platform::MenuItemState::on : platform::MenuItemState::off;
    }
    item.representedObject = e.representedObject;
    item.toolTip = e.toolTip;
    for (const MenuEntry& child : e.submenu) item.submenu.push_back(self(child, self));
    item.enabled = platform::isSelectable(item);
    return item;
  };

  const std::vector<MenuEntry> entries = presentation::buildMenu(lastStatus_, inputs);
  std::vector<platform::MenuItem> items;
  for (const MenuEntry& e : entries) items.push_back(translate(e, translate));
  statusItem_->setMenuItems(items);
}

}  // namespace dv::app
