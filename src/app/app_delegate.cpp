/*
 * Creates and tears down the controller and holds the small conversions its other members share. A
 * menu action arrives as a name, is looked up in the action table, and the row found calls back
 * into this object. Colour roles become system colours or a health value, and the injected
 * services are bundled for work off the main thread.
 */
#include "app/app_delegate.h"

#include <utility>

#include "app/menu_actions.h"

namespace dv::app {

using presentation::ColorRole;

AppDelegate::AppDelegate(platform::Platform& platform, AppSettings settings)
    : platform_(platform), settings_(std::move(settings)), detail_(platform_.reportWindows) {}

// The timers only ever held the controller weakly; stopping them here just releases them.
AppDelegate::~AppDelegate() {
  // Either timer may still be null here, as both start out empty.
  if (timer_) timer_->cancel();
  if (updateTimer_) updateTimer_->cancel();
}

void AppDelegate::perform(const std::string& action,
                          const std::optional<std::string>& representedObject) {
  if (const MenuActionRow* row = menuActionNamed(action)) row->perform(*this, representedObject);
}

platform::Color AppDelegate::color(ColorRole role) {
  using platform::SystemColor;
  // Without a default label, compilers that check enum switches can flag a role added later; the
  // return below catches values outside the enum.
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
  return {SystemColor::label};
}

platform::Health AppDelegate::health(ColorRole role) {
  using platform::Health;
  switch (role) {
    case ColorRole::ok:
      return Health::healthy;
    case ColorRole::warn:
      return Health::degraded;
    case ColorRole::err:
      return Health::failing;
    // Neither role carries a verdict, so both give unknown, whereas color() keeps them apart.
    case ColorRole::fg:
    case ColorRole::dim:
      return Health::unknown;
  }
  return Health::unknown;
}

toolbridge::ToolEnvironment AppDelegate::toolEnvironment() const {
  // The values are matched by position, so their order must follow ToolEnvironment's. A null log
  // pointer stands for verbose being off.
  return toolbridge::ToolEnvironment{
      platform_.environment,     platform_.files,
      platform_.bundle,          platform_.processes,
      settings_.toolDirectories, settings_.verbose ? &platform_.log : nullptr};
}

// Call this on the main thread before handing work over, because it reads the controller's
// members; the result carries no pointer back to it.
AppDelegate::Background AppDelegate::background() const {
  return Background{toolEnvironment(), platform_.dispatch};
}

}  // namespace dv::app
