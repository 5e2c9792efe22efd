#include "app/app_delegate.h"
#include "build_info.h"
#include "i18n/i18n.h"
#include "presentation/bar_title.h"
#include "presentation/menu_builder.h"

namespace dv::app {

using presentation::ColorRole;
using presentation::DisplayMode;

namespace {

// The health in words: the tooltip tells it to hosts that show no menu colours, and to every
// host without opening the menu.
const char* healthWords(platform::Health health) {
  switch (health) {
    case platform::Health::healthy:
      // TRANSLATORS: the tool's health in the panel icon's tooltip, after "Duruduze Vav · ".
      return _("healthy");
    case platform::Health::degraded:
      return _("degraded");
    case platform::Health::failing:
      return _("failing");
    case platform::Health::unknown:
      break;
  }
  return _("no report yet");
}

}  // namespace

// The tooltip's title is the bar title itself: some hosts (LXQt) show only a tooltip's title, and
// those that show no label tell the figures nowhere else. Its text names the application, says
// the health and how old the figures are: when they were last updated, or, while the bar shows
// no figures, since when the last ones are old. A failed refresh keeps the time, so figures that
// stopped updating show how old they are; an offline title never reads "Updated". The icon and
// the words tell the health by the header's own rule, read once per title, so the bar and the
// menu never disagree; the title keeps its own colours.
void AppDelegate::setTitle(const std::string& title, const platform::Color& color) {
  if (!statusItem_) return;
  const platform::Health health = AppDelegate::health(presentation::statusColor(lastStatus_));
  statusItem_->setTitle(title, color);
  statusItem_->setHealth(health);
  std::string text = std::string(build::kAppName) + " \u00B7 " + healthWords(health);
  const bool showsFigures = color == this->color(ColorRole::fg);
  if (showsFigures && figuresTime_) {
    // TRANSLATORS: the tooltip's second line; {0} is a time of day in the locale's form.
    text += "\n" + i18n::fill(_("Updated {0}"), {platform_.clock.localHoursMinutes(*figuresTime_)});
  } else if (figuresTime_) {
    // TRANSLATORS: the tooltip's second line when the figures are old; {0} is a time of day.
    text += "\n" + i18n::fill(_("No new figures since {0}"),
                              {platform_.clock.localHoursMinutes(*figuresTime_)});
  } else if (lastStatus_) {
    text += "\n";
    text += _("No figures yet");
  }
  statusItem_->setToolTip(title, text);
}

void AppDelegate::updateTitle() {
  const presentation::BarTitle t = presentation::barTitle(lastStatus_, currentMode());
  // An earnings title shows the figures of the report accepted last.
  if (t.color == ColorRole::fg) figuresTime_ = lastStatusTime_;
  setTitle(t.text, color(t.color));
}

// Read anew every time, so a change made outside the application shows at the next redraw;
// only an opening's menu and its refresh share one read.
DisplayMode AppDelegate::currentMode() const {
  if (opening_) return opening_->mode;
  return DisplayMode::fromStored(
      platform_.preferences.stringForKey(std::string(DisplayMode::defaultsKey)));
}

bool AppDelegate::loginItemEnabled() const {
  if (opening_) return opening_->loginItemEnabled;
  return platform_.loginItem.status() == platform::LoginItemStatus::enabled;
}

void AppDelegate::selectMode(const std::optional<std::string>& representedObject) {
  if (!representedObject) return;
  const std::optional<DisplayMode> mode = DisplayMode::fromRawValue(*representedObject);
  if (!mode) return;
  opening_.reset();
  platform_.preferences.setString(std::string(DisplayMode::defaultsKey),
                                  std::string(mode->rawValue()));
  updateTitle();
  rebuildMenu();
}

}  // namespace dv::app
