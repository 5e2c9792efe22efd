/*
 * Ties each menu action to the name its row carries and to the controller method it runs, in one
 * constant table. Building a menu goes from action to row by index; a chosen row's name leads back
 * to the same row by search, and its perform then calls the controller. A compile-time check
 * guards the order that indexing relies on.
 */
#include "app/menu_actions.h"

#include <array>

#include "app/app_delegate.h"

namespace dv::app {
namespace {

using presentation::MenuAction;
using Represented = std::optional<std::string>;

// Ordered as the enumeration, so that an action's row is found by its value.
constexpr std::array<MenuActionRow, 16> kRows{{
    {MenuAction::downloadAppUpdate, "downloadAppUpdate",
     [](AppDelegate& d, const Represented&) { d.downloadAppUpdate(); }},
    {MenuAction::runCliUpdate, "runCliUpdate",
     [](AppDelegate& d, const Represented&) { d.runCliUpdate(); }},
    {MenuAction::showEarnings, "showEarnings",
     [](AppDelegate& d, const Represented&) { d.showEarnings(); }},
    {MenuAction::showHistory, "showHistory",
     [](AppDelegate& d, const Represented&) { d.showHistory(); }},
    {MenuAction::showDaily, "showDaily", [](AppDelegate& d, const Represented&) { d.showDaily(); }},
    {MenuAction::showWeekly, "showWeekly",
     [](AppDelegate& d, const Represented&) { d.showWeekly(); }},
    {MenuAction::showMonthly, "showMonthly",
     [](AppDelegate& d, const Represented&) { d.showMonthly(); }},
    {MenuAction::showYearly, "showYearly",
     [](AppDelegate& d, const Represented&) { d.showYearly(); }},
    {MenuAction::showStatus, "showStatus",
     [](AppDelegate& d, const Represented&) { d.showStatus(); }},
    {MenuAction::openAd, "openAd", [](AppDelegate& d, const Represented&) { d.openAd(); }},
    {MenuAction::openSite, "openSite", [](AppDelegate& d, const Represented&) { d.openSite(); }},
    {MenuAction::openWatch, "openWatch", [](AppDelegate& d, const Represented&) { d.openWatch(); }},
    {MenuAction::toggleLogin, "toggleLogin",
     [](AppDelegate& d, const Represented&) { d.toggleLogin(); }},
    {MenuAction::selectMode, "selectMode",
     [](AppDelegate& d, const Represented& value) { d.selectMode(value); }},
    {MenuAction::refreshNow, "refreshNow",
     [](AppDelegate& d, const Represented&) { d.refreshNow(); }},
    {MenuAction::quitApp, "quitApp", [](AppDelegate& d, const Represented&) { d.quitApp(); }},
}};

// The loop catches swapped rows, and also a missing last one: its zeroed element would hold action
// 0 at index 15. The size test catches enumerators added before quitApp: quitApp is 15 now, so 16
// rows are due; one more makes it 17. quitApp must therefore stay last.
constexpr bool inEnumerationOrder() {
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    if (static_cast<std::size_t>(kRows[i].action) != i) return false;
  }
  return kRows.size() == static_cast<std::size_t>(MenuAction::quitApp) + 1;
}
static_assert(inEnumerationOrder(), "one row per action, in the enumeration's order");

}  // namespace

// Indexes without a bounds check, so `action` must be a real enumerator; selectMode, for example,
// is 13 and yields the fourteenth row.
const MenuActionRow& menuActionRow(MenuAction action) {
  return kRows[static_cast<std::size_t>(action)];
}

// The comparison is case-sensitive and covers the whole name. The row lives in static storage, so
// the pointer stays valid for the program's life.
const MenuActionRow* menuActionNamed(std::string_view name) {
  for (const MenuActionRow& row : kRows) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

}  // namespace dv::app
