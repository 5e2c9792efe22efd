/*
 * Turns the menu entries that the presentation layer computes from the held report into platform
 * menu items and hands them to the status item. rebuildMenu gathers the inputs, compares them with
 * those of the last build, and either sets the kept items again or builds and translates new ones.
 * The held report and update count by revision number, so whoever replaces either must bump its
 * revision before calling here.
 */
#include <utility>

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
  // Reached only by a value outside the enumerators; with no default label, a compiler can still
  // warn when a new kind lacks a case.
  return platform::MenuItemKind::action;
}

}  // namespace

void AppDelegate::rebuildMenu() {
  if (!statusItem_ || !statusItem_->hasMenu()) return;

  presentation::MenuInputs inputs;
  inputs.mode = currentMode();
  inputs.loginItemEnabled = loginItemEnabled();
  inputs.siteName = settings_.siteName;
  inputs.toolMissing = toolMissing_;
  // A report equal to the last leaves statusRevision_ alone, so the kept items serve again; a
  // different one moves it from, say, 4 to 5 and forces a build.
  if (builtMenu_ && builtMenu_->statusRevision == statusRevision_ &&
      builtMenu_->updateRevision == updateRevision_ && builtMenu_->mode == inputs.mode &&
      builtMenu_->loginItemEnabled == inputs.loginItemEnabled &&
      builtMenu_->toolMissing == inputs.toolMissing) {
    statusItem_->setMenuItems(builtMenu_->items);
    return;
  }
  inputs.update = lastUpdate_;

  // The platform menu keeps its automatic enabling: a row that neither triggers an action nor
  // opens a submenu cannot be chosen, whatever the entry says (the header is such a row).
  // The entries are not needed afterwards: their texts move over.
  auto translate = [](MenuEntry& e, auto& self) -> platform::MenuItem {
    platform::MenuItem item;
    item.kind = kindOf(e.kind);
    if (e.kind == EntryKind::separator) return item;
    item.title = std::move(e.title);
    if (e.style) item.style = platform::MenuItemStyle{color(*e.style)};
    if (e.action) item.action = std::string(menuActionRow(*e.action).name);
    item.keyEquivalent = std::move(e.keyEquivalent);
    item.enabled = e.enabled;
    if (e.state) {
      item.state =
          *e.state == EntryState::on ? platform::MenuItemState::on : platform::MenuItemState::off;
    }
    item.representedObject = std::move(e.representedObject);
    item.toolTip = std::move(e.toolTip);
    item.submenu.reserve(e.submenu.size());
    // A lambda cannot name itself inside its own initializer, so it receives itself as an argument
    // to translate nested rows.
    for (MenuEntry& child : e.submenu) item.submenu.push_back(self(child, self));
    // Comes last because the answer depends on the action and submenu filled in above.
    item.enabled = platform::isSelectable(item);
    return item;
  };

  std::vector<MenuEntry> entries = presentation::buildMenu(lastStatus_, inputs);
  BuiltMenu built{statusRevision_,         updateRevision_,    inputs.mode,
                  inputs.loginItemEnabled, inputs.toolMissing, {}};
  built.items.reserve(entries.size());
  for (MenuEntry& e : entries) built.items.push_back(translate(e, translate));
  // From here `built` is moved from, so the items are read through builtMenu_.
  builtMenu_ = std::move(built);
  statusItem_->setMenuItems(builtMenu_->items);
}

}  // namespace dv::app
