#include <utility>

#include "app/app_delegate.h"
#include "app/run_output.h"
#include "app/url.h"
#include "i18n/i18n.h"
#include "presentation/display_text.h"
#include "reports/decode.h"
#include "toolbridge/glimmet.h"
#include "toolbridge/tool_output.h"

namespace dv::app {

namespace {
constexpr int kDownload = platform::kFirstAlertButton;
constexpr int kCopyCommand = 1001;
}  // namespace

// One check at a time, as for the status (see refresh()).
void AppDelegate::checkForUpdates() {
  if (updateRuns_.request()) startUpdateCheck();
}

void AppDelegate::startUpdateCheck() {
  lastUpdateCheck_ = platform_.systemEvents.sinceBoot();
  const std::weak_ptr<AppDelegate> weak = weak_from_this();
  const Background bg = background();
  const std::vector<std::string> arguments{"update", "--check", "--json", "--app-version",
                                           bg.tools.bundle.appVersion()};
  auto decode = [](platform::CaptureResult result) {
    std::string output = toolbridge::toolOutput(std::move(result));
    std::optional<reports::UpdateInfo> update = reports::decodeUpdateInfo(output);
    toolbridge::releaseOutput(output);
    return update;
  };
  auto apply = [weak](std::optional<reports::UpdateInfo> update) {
    auto self = weak.lock();
    if (!self) return;
    // A check that yields no report changes nothing, not even the menu.
    if (update) self->applyUpdate(std::move(*update));
    if (self->updateRuns_.finish()) self->startUpdateCheck();
  };
  toolbridge::startGlimmet(bg.tools, arguments, false, toolbridge::kDefaultTimeout,
                           decodeThenApply(bg.dispatch, std::move(decode), std::move(apply)));
}

// The update entries come and go with the reports, so every accepted one rebuilds the menu.
void AppDelegate::applyUpdate(reports::UpdateInfo update) {
  if (lastUpdate_ != update) ++updateRevision_;
  lastUpdate_ = std::move(update);
  rebuildMenu();
}

void AppDelegate::downloadAppUpdate() {
  // Fixed now, while the alert is built; the alert's modal loop may let a newer report in.
  std::string version;
  std::string command = settings_.defaultUpgradeCommand;
  if (lastUpdate_ && lastUpdate_->app) {
    // The tool's text, cleaned as the menu row that offers it is.
    if (lastUpdate_->app->latest) {
      version =
          presentation::cleanToolText(*lastUpdate_->app->latest, presentation::kMenuRowCharacters);
    }
    // A present but empty command is the tool's word: it is shown and copied as it is.
    if (lastUpdate_->app->upgrade) command = *lastUpdate_->app->upgrade;
  }

  platform::AlertSpec alert;
  alert.messageText = _("Update Duruduze Vav");
  if (!version.empty()) alert.messageText += " \u2192 " + version;
  alert.informativeText = settings_.upgradeTextBefore + command + settings_.upgradeTextAfter;
  alert.buttons = settings_.upgradeButtons;

  const int answer = platform_.alerts.runModal(alert);
  if (answer == kDownload) {
    // Read anew: a check may have replaced the report while the alert was up. The link is the
    // tool's output, so only a web link is opened.
    if (!lastUpdate_ || !lastUpdate_->app || !lastUpdate_->app->url) return;
    const std::string link = *lastUpdate_->app->url;
    if (isOpenableWebLink(link)) openLink(link);
  } else if (answer == kCopyCommand) {
    platform_.pasteboard.clearContents();
    platform_.pasteboard.setString(command);
  }
}

}  // namespace dv::app
