/*
 * Pins the mapping between MenuAction values and their string names from both sides: over the
 * table, actionName and actionFromName must undo each other, and a string that is not exactly such
 * a name must give nullopt rather than a fallback action.
 */
#include "presentation/menu_entry.h"

#include <gtest/gtest.h>

#include "printers.h"

namespace dv::presentation {
namespace {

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
    EXPECT_EQ(actionName(action), name);
    EXPECT_EQ(actionFromName(name), action);
  }
}

TEST(MenuAction, UnknownNamesYieldNothing) {
  // Near misses show that matching is exact: a trailing colon, a capital first letter, a shortened
  // name and a trailing space are each refused, as is the empty string.
  for (const char* name : {"", "selectMode:", "ShowEarnings", "quit", "openAd "}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(actionFromName(name), std::nullopt);
  }
}

}  // namespace
}  // namespace dv::presentation
