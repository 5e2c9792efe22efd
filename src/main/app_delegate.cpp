/*
 * Connects the menu and the background runs to the controller. A chosen entry arrives in perform()
 * as an action name, is turned into an enum value and sent to the method that does the work. For
 * work off the main thread, background() packs the tool environment with the dispatcher, so a run
 * can carry what it needs without holding the controller.
 */
#include "main/app_delegate.h"

#include <utility>

#include "presentation/menu_entry.h"

namespace dv::app {

using presentation::ColorRole;
using presentation::MenuAction;

// detail_ is built from the member platform_, so platform_ has to be declared before it in the
// class: members are initialised in declaration order, not in the order written here.
AppDelegate::AppDelegate(platform::Platform& platform, AppSettings settings)
    : platform_(platform), settings_(std::move(settings)), detail_(platform_.reportWindows) {}

// The timers only ever held the controller weakly; stopping them here just releases them.
AppDelegate::~AppDelegate() {
  if (timer_) timer_->cancel();
  if (updateTimer_) updateTimer_->cancel();
}

void AppDelegate::perform(const std::string& action,
                          const std::optional<std::string>& representedObject) {
  const std::optional<MenuAction> a = presentation::actionFromName(action);
  // A name that matches no action is dropped silently.
  if (!a) return;
  switch (*a) {
    case MenuAction::downloadAppUpdate:
      return downloadAppUpdate();
    case MenuAction::runCliUpdate:
      return runCliUpdate();
    case MenuAction::showEarnings:
      return showEarnings();
    case MenuAction::showHistory:
      return showHistory();
    case MenuAction::showDaily:
      return showDaily();
    case MenuAction::showWeekly:
      return showWeekly();
    case MenuAction::showMonthly:
      return showMonthly();
    case MenuAction::showYearly:
      return showYearly();
    case MenuAction::showStatus:
      return showStatus();
    case MenuAction::openAd:
      return openAd();
    case MenuAction::openSite:
      return openSite();
    case MenuAction::openWatch:
      return openWatch();
    case MenuAction::toggleLogin:
      return toggleLogin();
    case MenuAction::selectMode:
      // The one action that uses representedObject, the raw value of the mode to store; selectMode
      // itself ignores a missing or unknown value.
      return selectMode(representedObject);
    case MenuAction::refreshNow:
      return refreshNow();
    case MenuAction::quitApp:
      return quitApp();
  }
}

platform::Color AppDelegate::color(ColorRole role) {
  using platform::SystemColor;
  switch (role) {
    case ColorRole::fg:
      return {SystemColor::label};
    case ColorRole::dim:
      return {SystemColor::secondaryLabel};
    case ColorRole::ok:
      return {SystemColor::green};
    case ColorRole::warn:
      return {SystemColor::yellow};
    case ColorRole::err:
      return {SystemColor::red};
  }
  // Reached only by a value outside the cases above; without it such a value would run off the end
  // of the function, which is undefined.
  return {SystemColor::label};
}

toolbridge::ToolEnvironment AppDelegate::toolEnvironment() const {
  // The log goes in as a pointer, null unless settings_.verbose is set.
  return toolbridge::ToolEnvironment{
      platform_.environment,     platform_.files,
      platform_.bundle,          platform_.processes,
      settings_.toolDirectories, settings_.verbose ? &platform_.log : nullptr};
}

// openDetail captures the result beside a weak_ptr, so the worker's run never touches the
// controller; only the main-thread step locks it.
AppDelegate::Background AppDelegate::background() const {
  return Background{toolEnvironment(), platform_.dispatch};
}

}  // namespace dv::app
