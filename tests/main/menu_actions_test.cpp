/*
 * Checks the link between menu actions and their names in both directions: menuActionRow leads
 * from action to name, menuActionNamed from name back to action, and only a whole, exact name is
 * found.
 */
#include "main/menu_actions.h"

#include <gtest/gtest.h>

#include <utility>

namespace dv::app {
namespace {

using presentation::MenuAction;

TEST(MenuAction, NamesAreTheControllerOperations) {
  const std::pair<MenuAction, const char*> names[] = {
      {MenuAction::downloadAppUpdate, "downloadAppUpdate"},
      {MenuAction::runCliUpdate, "runCliUpdate"},
      {MenuAction::showEarnings, "showEarnings"},
      {MenuAction::showHistory, "showHistory"},
      {MenuAction::showDaily, "showDaily"},
      {MenuAction::showWeekly, "showWeekly"},
      {MenuAction::showMonthly, "showMonthly"},
      {MenuAction::showYearly, "showYearly"},
      {MenuAction::showStatus, "showStatus"},
      {MenuAction::openAd, "openAd"},
      {MenuAction::openSite, "openSite"},
      {MenuAction::openWatch, "openWatch"},
      {MenuAction::toggleLogin, "toggleLogin"},
      {MenuAction::selectMode, "selectMode"},
      {MenuAction::refreshNow, "refreshNow"},
      {MenuAction::quitApp, "quitApp"},
  };
  for (const auto& [action, name] : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(menuActionRow(action).name, name);
    // The way back. A missing name ends the test here, since the next check reads through the
    // pointer.
    const MenuActionRow* named = menuActionNamed(name);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->action, action);
  }
}

TEST(MenuAction, UnknownNamesYieldNothing) {
  // Near misses: empty, a trailing colon, a capital first letter, the start of "quitApp" and a
  // trailing space.
  for (const char* name : {"", "selectMode:", "ShowEarnings", "quit", "openAd "}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(menuActionNamed(name), nullptr);
  }
}

}  // namespace
}  // namespace dv::app
