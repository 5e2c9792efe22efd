#include "main/app_delegate.h"
#include "presentation/bar_title.h"

namespace dv::app {

using presentation::DisplayMode;

namespace {
// Every bar title, placeholder and offline included, uses the same font.
constexpr platform::Font kTitleFont{platform::FontRole::system, 13.0,
                                    platform::FontWeight::regular};
}  // namespace

void AppDelegate::setTitle(const std::string& title, const platform::Color& color) {
  if (!statusItem_) return;
  statusItem_->setTitle(title, color, kTitleFont);
  statusItem_->setToolTip(title);
}

void AppDelegate::updateTitle() {
  const presentation::BarTitle t = presentation::barTitle(lastStatus_, currentMode());
  setTitle(t.text, color(t.color));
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
