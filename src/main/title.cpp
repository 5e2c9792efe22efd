#include "main/app_delegate.h"
#include "presentation/bar_title.h"
#include "presentation/menu_builder.h"

namespace dv::app {

using presentation::DisplayMode;

// The tooltip repeats the title (hosts that show no label tell the figures only there) and,
// once a report was accepted, when that was: after failed refreshes the title keeps the last
// figures, and this line is what shows they are old.
void AppDelegate::setTitle(const std::string& title, const platform::Color& color) {
  if (!statusItem_) return;
  statusItem_->setTitle(title, color);
  if (!lastStatusTime_) {
    statusItem_->setToolTip(title);
    return;
  }
  statusItem_->setToolTip(title + "\nUpdated " +
                          platform_.clock.localHoursMinutes(*lastStatusTime_));
}

// The icon tells the health by the header's own rule, so the bar and the menu never disagree;
// the title keeps its own colours.
void AppDelegate::updateTitle() {
  const presentation::BarTitle t = presentation::barTitle(lastStatus_, currentMode());
  setTitle(t.text, color(t.color));
  if (statusItem_) statusItem_->setHealth(health(presentation::statusColor(lastStatus_)));
}

// Read anew every time, so a change made outside the application shows at the next redraw.
DisplayMode AppDelegate::currentMode() const {
  return DisplayMode::fromStored(
      platform_.preferences.stringForKey(std::string(DisplayMode::defaultsKey)));
}

void AppDelegate::selectMode(const std::optional<std::string>& representedObject) {
  if (!representedObject) return;
  const std::optional<DisplayMode> mode = DisplayMode::fromRawValue(*representedObject);
  if (!mode) return;
  platform_.preferences.setString(std::string(DisplayMode::defaultsKey),
                                  std::string(mode->rawValue()));
  updateTitle();
  rebuildMenu();
}

}  // namespace dv::app
