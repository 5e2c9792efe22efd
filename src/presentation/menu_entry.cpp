#include "presentation/menu_entry.h"

#include <array>
#include <utility>

namespace dv::presentation {
namespace {

// One row per action; the names are the controller's operation names, which the platform's
// action dispatch and the tests use to refer to them.
constexpr std::array<std::pair<MenuAction, std::string_view>, 16> kActionNames{{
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
}};

}  // namespace

std::string_view actionName(MenuAction action) {
  for (const auto& [a, name] : kActionNames) {
    if (a == action) return name;
  }
  return {};
}

std::optional<MenuAction> actionFromName(std::string_view name) {
  for (const auto& [a, n] : kActionNames) {
    if (n == name) return a;
  }
  return std::nullopt;
}

}  // namespace dv::presentation
