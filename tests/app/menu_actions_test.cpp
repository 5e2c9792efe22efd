#include "app/menu_actions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace dv::app {
namespace {

using presentation::MenuAction;

// Every action has a row of its own, found again by its name; the names themselves are the ones
// the menu tests choose rows by.
TEST(MenuAction, EveryActionIsFoundAgainByItsOwnName) {
  std::set<std::string_view> names;
  for (int value = 0; value <= static_cast<int>(MenuAction::quitApp); ++value) {
    const auto action = static_cast<MenuAction>(value);
    const MenuActionRow& row = menuActionRow(action);
    SCOPED_TRACE(std::string(row.name));
    EXPECT_EQ(row.action, action);
    EXPECT_FALSE(row.name.empty());
    EXPECT_TRUE(names.insert(row.name).second) << "a second action has this name";
    EXPECT_EQ(menuActionNamed(row.name), &row);
    EXPECT_NE(row.perform, nullptr);
  }
}

TEST(MenuAction, UnknownNamesYieldNothing) {
  for (const char* name : {"", "selectMode:", "ShowEarnings", "quit", "openAd "}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(menuActionNamed(name), nullptr);
  }
}

}  // namespace
}  // namespace dv::app
