#include "app/app_delegate.h"
#include "app/url.h"
#include "i18n/i18n.h"
#include "toolbridge/glimmet.h"
#include "toolbridge/terminal_script.h"

namespace dv::app {

// The link is read from the newest report when the entry is chosen, not from the report the
// menu was built from. It is outside input: only a web link is handed to the default handler.
void AppDelegate::openAd() {
  if (!lastStatus_ || !lastStatus_->ad_url) return;
  const std::string link = *lastStatus_->ad_url;
  if (!isOpenableWebLink(link)) return;
  openLink(link);
}

// The address is a build setting of our own, so any scheme is allowed.
void AppDelegate::openSite() {
  if (!parseAbsoluteURL(settings_.siteURL)) return;
  openLink(settings_.siteURL);
}

// A choice that opens nothing would otherwise look like a lost click: say why, once, for
// whoever reads the session's log. The link has parsed, so it is printable ASCII; only its
// length needs bounding.
void AppDelegate::openLink(const std::string& link) {
  if (platform_.workspace.openURL(link).ok()) return;
  constexpr std::size_t kShown = 200;
  const std::string shown = link.size() <= kShown ? link : link.substr(0, kShown) + "\u2026";
  // TRANSLATORS: a log line; {0} is a web address.
  platform_.log.line(i18n::fill(_("cannot open {0}: no handler accepted the link"), {shown}));
}

void AppDelegate::openWatch() {
  runInTerminal("watch");
}

void AppDelegate::runCliUpdate() {
  runInTerminal("update");
}

void AppDelegate::runInTerminal(const std::string& subcommand) {
  const std::string path = toolbridge::glimmetPath(toolEnvironment());
  std::unique_ptr<platform::Script> script =
      platform_.scripts.makeScript(toolbridge::terminalRunScript(path, subcommand));
  if (!script) return;
  const platform::Result done = script->execute();
  if (done.ok()) return;
  platform::AlertSpec alert;
  alert.messageText = _("Couldn't open Terminal");
  alert.informativeText = done.message().value_or(
      _("Grant Automation permission for Terminal in System Settings \u25B8 Privacy & Security "
        "\u25B8 Automation."));
  platform_.alerts.runModal(alert);
}

// The status is read anew on every choice, so a second choice undoes the first. Register covers
// every status but enabled, including one still waiting for the user's approval.
void AppDelegate::toggleLogin() {
  const platform::Result done = platform_.loginItem.status() == platform::LoginItemStatus::enabled
                                    ? platform_.loginItem.unregisterItem()
                                    : platform_.loginItem.registerItem();
  // Even a failed call may have changed the status, so the check mark is redrawn either way,
  // from the status read anew, before the alert holds the main thread.
  opening_.reset();
  rebuildMenu();
  if (done.ok()) return;
  platform::AlertSpec alert;
  alert.messageText = _("Couldn't change login item");
  alert.informativeText = done.message().value_or("");
  platform_.alerts.runModal(alert);
}

}  // namespace dv::app
