#include "presentation/menu_builder.h"

#include <utility>

#include "i18n/i18n.h"
#include "presentation/display_text.h"

namespace dv::presentation {
namespace {

using reports::Status;
using reports::UpdateInfo;

constexpr const char* kAbsent = "\u2014";    // "—"
constexpr const char* kDot = " \u00B7 ";     // " · "
constexpr const char* kUpArrow = "\u2B06";   // "⬆"
constexpr const char* kArrow = " \u2192 ";   // " → "
constexpr const char* kEllipsis = "\u2026";  // "…"
constexpr const char* kStaleGap = "  ";      // two spaces before "(stale)"

// Every text of the tool that reaches a row goes through here first; rows holding such text are
// cut as a whole with row(). Both bound the width too: one wide row would widen the whole menu,
// and its submenus would then open off the screen's edge.
std::string tool(const std::string& text) {
  return cleanToolText(text, kMenuRowCharacters, kMenuRowColumns);
}

std::string row(const std::string& title) {
  return capText(title, kMenuRowCharacters, kMenuRowColumns);
}

MenuEntry separator() {
  MenuEntry e;
  e.kind = EntryKind::separator;
  return e;
}

// A disabled row showing `label`, a TAB and `value`; it cannot be chosen.
MenuEntry info(const std::string& label, const std::string& value) {
  MenuEntry e;
  e.kind = EntryKind::info;
  e.title = row(label + "\t" + value);
  e.enabled = false;
  return e;
}

MenuEntry action(std::string title, MenuAction a, std::string key = "") {
  MenuEntry e;
  e.kind = EntryKind::action;
  e.title = std::move(title);
  e.action = a;
  e.keyEquivalent = std::move(key);
  return e;
}

MenuEntry submenuParent(std::string title, std::vector<MenuEntry> items) {
  MenuEntry e;
  e.kind = EntryKind::submenuParent;
  e.title = std::move(title);
  e.submenu = std::move(items);
  return e;
}

// Keeps enabled = true and has no action: the platform's automatic enabling is what makes it
// unselectable, and the controller applies that when it translates the entry.
MenuEntry header(const std::optional<Status>& s, bool toolMissing) {
  MenuEntry e;
  e.kind = EntryKind::header;
  e.style = statusColor(s);
  // Without a tool no report will ever come: the row says why instead of announcing a wait.
  if (!s && toolMissing) {
    e.title = _("glimmet not found");
    return e;
  }
  // TRANSLATORS: the header row before the first report; "health —" follows it.
  const std::string verdict = s && s->verdict ? tool(*s->verdict) : _("loading\u2026");
  const std::string health = s && s->health ? tool(*s->health) : kAbsent;
  // TRANSLATORS: the menu's header row. {0} is what the tool says of its state ("active",
  // "paused"), {1} the tool's health word ("ok", "Token EXPIRED") or "—"; both stay as the tool
  // wrote them.
  e.title = row(i18n::fill(_("{0} \u00B7 health {1}"), {verdict, health}));
  return e;
}

// "$" goes straight in front of the tool's own text; no number formatting happens here.
std::string money(const std::optional<std::string>& amount) {
  return amount ? "$" + tool(*amount) : kAbsent;
}

std::string versionOrUnknown(const std::optional<std::string>& v) {
  return v ? tool(*v) : "?";
}

// The entry does not carry the link: openAd reads it from the newest status when chosen.
MenuEntry adEntry(const Status& s) {
  // TRANSLATORS: the menu row of the current ad; {0} is the ad's own text, shortened.
  MenuEntry e =
      action(row(i18n::fill(_("Ad: {0}"), {shortenAdText(*s.ad_text)})), MenuAction::openAd);
  // The tooltip is not drawn in the menu: only the character bound applies to it.
  std::string tip = s.ad_url ? cleanToolText(*s.ad_url, kMenuRowCharacters) : "";
  // TRANSLATORS: after the ad's link in its tooltip: the ad was not fetched afresh.
  if (s.ad_fresh == false) tip += std::string(kStaleGap) + _("(stale)");
  e.toolTip = capText(tip, kMenuRowCharacters);
  return e;
}

std::vector<MenuEntry> chartsSubmenu() {
  return {
      // TRANSLATORS: the rows of the "Earnings charts" submenu, each opening that chart.
      action(_("Daily"), MenuAction::showDaily, "d"),
      action(_("Weekly"), MenuAction::showWeekly),
      action(_("Monthly"), MenuAction::showMonthly),
      action(_("Yearly"), MenuAction::showYearly),
  };
}

std::vector<MenuEntry> displaySubmenu(DisplayMode current) {
  std::vector<MenuEntry> items;
  for (DisplayMode mode : DisplayMode::allCases) {
    MenuEntry e = action(std::string(mode.label()), MenuAction::selectMode);
    e.representedObject = std::string(mode.rawValue());
    e.state = mode == current ? EntryState::on : EntryState::off;
    items.push_back(std::move(e));
  }
  return items;
}

}  // namespace

std::vector<MenuEntry> buildMenu(const std::optional<Status>& s, const MenuInputs& in) {
  const std::optional<UpdateInfo>& u = in.update;
  std::vector<MenuEntry> menu;
  menu.reserve(32);  // every row there can be, so that none is moved as the list grows

  menu.push_back(header(s, in.toolMissing));
  if (s && s->token_source) {
    menu.push_back(
        // TRANSLATORS: the label of the row telling where the tool's sign-in token comes from.
        info(_("token"), tool(*s->token_source) + kDot + "CC " + versionOrUnknown(s->cc_version)));
  }
  menu.push_back(separator());

  bool offered = false;
  if (u && u->app && u->app->update_available == true) {
    MenuEntry e = action(row(std::string(kUpArrow) + " " + _("Update Duruduze Vav") + kArrow +
                             versionOrUnknown(u->app->latest) + kEllipsis),
                         MenuAction::downloadAppUpdate);
    e.style = ColorRole::ok;
    menu.push_back(std::move(e));
    offered = true;
  }
  if (u && u->update_available == true) {
    // TRANSLATORS: a menu row offering the companion tool's update; the new version follows.
    MenuEntry e = action(row(std::string(kUpArrow) + " " + _("Update glimmet CLI") + kArrow +
                             versionOrUnknown(u->latest) + kEllipsis),
                         MenuAction::runCliUpdate);
    e.style = ColorRole::ok;
    menu.push_back(std::move(e));
    offered = true;
  }
  if (offered) menu.push_back(separator());

  const std::optional<reports::Earnings> earnings = s ? s->earnings : std::nullopt;
  // TRANSLATORS: labels of the rows with today's and all-time earnings; an amount follows.
  menu.push_back(info(_("Today"), money(earnings ? earnings->today_usd : std::nullopt)));
  menu.push_back(info(_("Lifetime"), money(earnings ? earnings->lifetime_usd : std::nullopt)));
  if (s && s->earnings_error && !s->earnings_error->empty()) {
    // TRANSLATORS: a row "note: live fetch unavailable": the amounts are not the live ones.
    menu.push_back(info(_("note"), _("live fetch unavailable")));
  }
  menu.push_back(separator());

  menu.push_back(action(_("Earnings detail\u2026"), MenuAction::showEarnings, "e"));
  menu.push_back(action(_("Ad history\u2026"), MenuAction::showHistory, "h"));
  menu.push_back(submenuParent(_("Earnings charts"), chartsSubmenu()));
  // TRANSLATORS: opens the tool's report of its state and its sign-in ("auth").
  menu.push_back(action(_("Status & auth\u2026"), MenuAction::showStatus, "s"));
  menu.push_back(separator());

  if (s && s->ad_text && !s->ad_text->empty()) menu.push_back(adEntry(*s));
  // TRANSLATORS: opens the product's website; {0} is its name ("zavorido.app").
  menu.push_back(action(i18n::fill(_("Open {0}"), {in.siteName}), MenuAction::openSite));
  // TRANSLATORS: runs the tool's live view in a terminal window.
  menu.push_back(action(_("Live watch in Terminal\u2026"), MenuAction::openWatch));
  menu.push_back(separator());

  // TRANSLATORS: the submenu choosing how the panel shows the earnings.
  menu.push_back(submenuParent(_("Display"), displaySubmenu(in.mode)));
  menu.push_back(separator());

  menu.push_back(action(_("Refresh now"), MenuAction::refreshNow, "r"));
  // TRANSLATORS: a check box: the application starts when the user logs in.
  MenuEntry login = action(_("Launch at login"), MenuAction::toggleLogin);
  login.state = in.loginItemEnabled ? EntryState::on : EntryState::off;
  menu.push_back(std::move(login));
  menu.push_back(separator());

  menu.push_back(action(_("Quit Duruduze Vav"), MenuAction::quitApp, "q"));
  return menu;
}

}  // namespace dv::presentation
