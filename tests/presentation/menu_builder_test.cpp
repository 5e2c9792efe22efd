/*
 * Checks the menu entries built from a status report, an update report and a few settings. Small
 * constructors spell out the expected entries, and finders pick single entries out of the result.
 * Two tests compare whole menus, one with no report and one with every optional row. The others
 * vary one input at a time and look at the rows it affects, often by their position next to a
 * known row. The last one feeds oversized text and text with control characters through each row
 * that shows the tool's words.
 */
#include "presentation/menu_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "printers.h"

namespace dv::presentation {
namespace {

using reports::AppUpdate;
using reports::Earnings;
using reports::Status;
using reports::UpdateInfo;

// ---- building expected entries, written out independently of the builder ----

MenuEntry sep() {
  // Only the kind is set. Comparing with this entry therefore also proves that a separator has no
  // title, action or style.
  MenuEntry e;
  e.kind = EntryKind::separator;
  return e;
}

MenuEntry infoRow(std::string title) {
  MenuEntry e;
  e.kind = EntryKind::info;
  e.title = std::move(title);
  // Info rows are the only expected entries that are disabled. Dropping this line would make each
  // comparison with an info row fail.
  e.enabled = false;
  return e;
}

// Expects an entry that is enabled by default and has no style, state or tooltip. Tests that need
// one of these set it on the returned copy.
MenuEntry act(std::string title, MenuAction a, std::string key = "") {
  MenuEntry e;
  e.kind = EntryKind::action;
  e.title = std::move(title);
  e.action = a;
  e.keyEquivalent = std::move(key);
  return e;
}

MenuEntry parent(std::string title, std::vector<MenuEntry> items) {
  MenuEntry e;
  e.kind = EntryKind::submenuParent;
  e.title = std::move(title);
  e.submenu = std::move(items);
  return e;
}

MenuEntry modeEntry(const char* title, const char* raw, bool on) {
  MenuEntry e = act(title, MenuAction::selectMode);
  e.representedObject = raw;
  // An unchecked mode has the state off, not an absent state. Ordinary actions have no state at
  // all, and the comparison tells the two apart.
  e.state = on ? EntryState::on : EntryState::off;
  return e;
}

// The builder's inputs with the report they are shown with.
struct Inputs : MenuInputs {
  // Kept beside the settings so that a test passes one object, although the builder takes the
  // report as a separate argument.
  std::optional<Status> status;
};

std::vector<MenuEntry> buildMenu(const Inputs& in) {
  return presentation::buildMenu(in.status, in);
}

// With no arguments this stands for the time before any report has arrived. The display mode and
// the login flag keep their defaults, which the first whole-menu test relies on.
Inputs inputs(std::optional<Status> s = std::nullopt, std::optional<UpdateInfo> u = std::nullopt) {
  Inputs in;
  in.status = std::move(s);
  in.update = std::move(u);
  in.siteName = "zavorido.app";
  return in;
}

// Matches the start of the title and returns the first hit, or null. The result points into the
// given vector, and some tests step from it to the neighbouring row.
const MenuEntry* findTitle(const std::vector<MenuEntry>& menu, const std::string& prefix) {
  auto it = std::find_if(menu.begin(), menu.end(),
                         [&](const MenuEntry& e) { return e.title.rfind(prefix, 0) == 0; });
  return it == menu.end() ? nullptr : &*it;
}

// Looks at the top level only, so actions inside a submenu, such as the chart and mode entries,
// are not found. Entries without an action never match.
const MenuEntry* findAction(const std::vector<MenuEntry>& menu, MenuAction a) {
  auto it =
      std::find_if(menu.begin(), menu.end(), [&](const MenuEntry& e) { return e.action == a; });
  return it == menu.end() ? nullptr : &*it;
}

// Pointers into a menu: only into one that outlives them.
const MenuEntry* findTitle(std::vector<MenuEntry>&&, const std::string&) = delete;
// A temporary menu prefers these deleted overloads, so a call such as findAction(buildMenu(in), a)
// fails to compile and cannot leave a dangling pointer.
const MenuEntry* findAction(std::vector<MenuEntry>&&, MenuAction) = delete;

// A copy of the entry with action `a` in the menu built from `in`.
MenuEntry entryFor(const Inputs& in, MenuAction a) {
  const std::vector<MenuEntry> menu = buildMenu(in);
  const MenuEntry* e = findAction(menu, a);
  // A missing entry fails the test here and returns a default entry, so the caller's own checks
  // can run on without a null pointer.
  if (!e) {
    ADD_FAILURE() << "no entry with action " << ::testing::PrintToString(a);
    return {};
  }
  return *e;
}

// The titles of the menu in order, a separator written as "---".
std::vector<std::string> outline(const std::vector<MenuEntry>& menu) {
  std::vector<std::string> out;
  for (const MenuEntry& e : menu) out.push_back(e.kind == EntryKind::separator ? "---" : e.title);
  return out;
}

// The rows between the header's separator and the "Today" row: the update section.
std::vector<std::string> updateSection(const std::vector<MenuEntry>& menu) {
  std::vector<std::string> all = outline(menu);
  auto first = std::find(all.begin(), all.end(), "---");
  auto today = std::find_if(all.begin(), all.end(),
                            [](const std::string& t) { return t.rfind("Today\t", 0) == 0; });
  // The odd text matches no expected section, so a menu that lacks either landmark, or has them in
  // the wrong order, fails visibly instead of looking like an empty section.
  if (first == all.end() || today == all.end() || first > today) return {"<malformed>"};
  // Starts after the first separator, so the section includes the separator that closes the update
  // entries. Without updates the two landmarks are neighbours and the result is empty.
  return {first + 1, today};
}

// ---- the complete menu before any report ----

TEST(BuildMenu, NoStatusYetEntryByEntry) {
  MenuEntry header;
  header.kind = EntryKind::header;
  header.title = "loading\u2026 \u00B7 health \u2014";
  // Dim applies only while there is no report at all. A report that has arrived with neither
  // verdict nor health gives the same title in the warning colour.
  header.style = ColorRole::dim;

  MenuEntry login = act("Launch at login", MenuAction::toggleLogin);
  // Off must be stated, because the login entry always carries a check state in these menus, while
  // other actions have none.
  login.state = EntryState::off;

  const std::vector<MenuEntry> expected = {
      header,
      sep(),
      infoRow("Today\t\u2014"),
      infoRow("Lifetime\t\u2014"),
      sep(),
      act("Earnings detail\u2026", MenuAction::showEarnings, "e"),
      act("Ad history\u2026", MenuAction::showHistory, "h"),
      parent("Earnings charts",
             {act("Daily", MenuAction::showDaily, "d"), act("Weekly", MenuAction::showWeekly),
              act("Monthly", MenuAction::showMonthly), act("Yearly", MenuAction::showYearly)}),
      act("Status & auth\u2026", MenuAction::showStatus, "s"),
      sep(),
      act("Open zavorido.app", MenuAction::openSite),
      act("Live watch in Terminal\u2026", MenuAction::openWatch),
      sep(),
      parent("Display",
             {modeEntry("Zavorido + today + total", "full", true),
              modeEntry("Today only", "today", false), modeEntry("Total only", "total", false),
              modeEntry("Today \u00B7 total (no label)", "compact", false)}),
      sep(),
      act("Refresh now", MenuAction::refreshNow, "r"),
      login,
      sep(),
      act("Quit Duruduze Vav", MenuAction::quitApp, "q"),
  };

  const std::vector<MenuEntry> menu = buildMenu(inputs());
  // The sizes must agree before the loop indexes both vectors. With a missing row, the assertion
  // ends the test here.
  ASSERT_EQ(menu.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(menu[i], expected[i]);
  }
}

// ---- every row present ----

Status fullStatus() {
  // Verdict and health are both good, so the earnings error alone accounts for the note row and
  // the warning colour. The ad is marked as not fresh, which gives its tooltip the stale suffix.
  Status s;
  s.verdict = "active";
  s.health = "ok";
  s.cc_version = "2.1.0";
  s.token_source = "keychain";
  s.ad_text = "Try Zavorido Pro";
  s.ad_url = "https://ads.example/1";
  s.ad_fresh = false;
  // The optional must hold a value before its fields are written through the arrow operator.
  s.earnings = Earnings{};
  s.earnings->today_usd = "1.23";
  s.earnings->lifetime_usd = "45.60";
  s.earnings_error = "timeout";
  return s;
}

// The two versions differ, 1.5 for the tool and 2.0 for the app, so swapping them in the titles
// would be noticed.
UpdateInfo bothUpdates() {
  UpdateInfo u;
  u.update_available = true;
  u.latest = "1.5";
  u.app = AppUpdate{};
  u.app->update_available = true;
  u.app->latest = "2.0";
  return u;
}

TEST(BuildMenu, EveryRowInTableOrder) {
  Inputs in = inputs(fullStatus(), bothUpdates());
  in.loginItemEnabled = true;
  const std::vector<MenuEntry> menu = buildMenu(in);
  // The order is part of what is tested. Both update entries share one closing separator, and the
  // app's comes before the tool's.
  const std::vector<std::string> expected = {
      "active \u00B7 health ok",
      "token\tkeychain \u00B7 CC 2.1.0",
      "---",
      "\u2B06 Update Duruduze Vav \u2192 2.0\u2026",
      "\u2B06 Update glimmet CLI \u2192 1.5\u2026",
      "---",
      "Today\t$1.23",
      "Lifetime\t$45.60",
      "note\tlive fetch unavailable",
      "---",
      "Earnings detail\u2026",
      "Ad history\u2026",
      "Earnings charts",
      "Status & auth\u2026",
      "---",
      "Ad: Try Zavorido Pro",
      "Open zavorido.app",
      "Live watch in Terminal\u2026",
      "---",
      "Display",
      "---",
      "Refresh now",
      "Launch at login",
      "---",
      "Quit Duruduze Vav",
  };
  EXPECT_EQ(outline(menu), expected);

  // Styles: the header in the status colour (warn: earnings error), the update entries ok,
  // nothing else.
  std::vector<std::optional<ColorRole>> styles;
  for (const MenuEntry& e : menu) styles.push_back(e.style);
  // Starts with no style for each row and then sets three: the header at 0, and the update entries
  // at 3 and 4, after the token row and the separator.
  std::vector<std::optional<ColorRole>> expectedStyles(menu.size());
  expectedStyles[0] = ColorRole::warn;
  expectedStyles[3] = ColorRole::ok;
  expectedStyles[4] = ColorRole::ok;
  EXPECT_EQ(styles, expectedStyles);

  for (const MenuEntry& e : menu) {
    SCOPED_TRACE(e.title);
    // Rules by kind: an action entry must have an action, a submenu parent must have items and no
    // action of its own, and an info row is disabled. The header is enabled although it does
    // nothing.
    switch (e.kind) {
      case EntryKind::separator:
        EXPECT_EQ(e, sep());  // carries nothing else
        break;
      case EntryKind::info:
        EXPECT_FALSE(e.enabled);
        EXPECT_EQ(e.action, std::nullopt);
        EXPECT_EQ(e.keyEquivalent, "");
        break;
      case EntryKind::header:
        EXPECT_TRUE(e.enabled);
        EXPECT_EQ(e.action, std::nullopt);
        EXPECT_EQ(e.keyEquivalent, "");
        EXPECT_TRUE(e.submenu.empty());
        break;
      case EntryKind::action:
        EXPECT_TRUE(e.enabled);
        EXPECT_NE(e.action, std::nullopt);
        EXPECT_TRUE(e.submenu.empty());
        break;
      case EntryKind::submenuParent:
        EXPECT_TRUE(e.enabled);
        EXPECT_EQ(e.action, std::nullopt);
        EXPECT_FALSE(e.submenu.empty());
        break;
    }
    // Only the ad entry carries a tooltip; only login carries a state at the top level.
    EXPECT_EQ(e.toolTip.has_value(), e.action == MenuAction::openAd);
    EXPECT_EQ(e.state.has_value(), e.action == MenuAction::toggleLogin);
    // The raw mode value belongs to the entries inside the Display submenu, which this loop over
    // the top level does not visit.
    EXPECT_EQ(e.representedObject, std::nullopt);
  }

  EXPECT_EQ(findAction(menu, MenuAction::toggleLogin)->state, EntryState::on);
  EXPECT_EQ(findAction(menu, MenuAction::downloadAppUpdate)->title,
            "\u2B06 Update Duruduze Vav \u2192 2.0\u2026");
  EXPECT_EQ(findAction(menu, MenuAction::runCliUpdate)->title,
            "\u2B06 Update glimmet CLI \u2192 1.5\u2026");
}

TEST(BuildMenu, LaunchAtLoginCheckMarkFollowsTheLoginItem) {
  Inputs in = inputs();
  // Both values are set explicitly, so the test does not depend on the default.
  in.loginItemEnabled = false;
  EXPECT_EQ(entryFor(in, MenuAction::toggleLogin).state, EntryState::off);
  in.loginItemEnabled = true;
  EXPECT_EQ(entryFor(in, MenuAction::toggleLogin).state, EntryState::on);
}

// ---- header ----

TEST(BuildMenu, HeaderTitleAndColour) {
  struct Case {
    std::optional<std::string> verdict, health;
    const char* title;
    ColorRole color;
  };
  // The title keeps the tool's own spelling, while the colour ignores case: "ACTIVE" and "OK"
  // still give ok. Absent parts get placeholders, but empty texts are shown as they are and end in
  // the warning colour.
  const Case cases[] = {
      {std::nullopt, "ok", "loading\u2026 \u00B7 health ok", ColorRole::warn},
      {"ACTIVE", "OK", "ACTIVE \u00B7 health OK", ColorRole::ok},
      {"active", std::nullopt, "active \u00B7 health \u2014", ColorRole::warn},
      {std::nullopt, std::nullopt, "loading\u2026 \u00B7 health \u2014", ColorRole::warn},
      {"active", "auth failed", "active \u00B7 health auth failed", ColorRole::err},
      {"", "", " \u00B7 health ", ColorRole::warn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Status s;
    s.verdict = c.verdict;
    s.health = c.health;
    const MenuEntry header = buildMenu(inputs(s)).front();
    EXPECT_EQ(header.kind, EntryKind::header);
    EXPECT_EQ(header.title, c.title);
    EXPECT_EQ(header.style, c.color);
    // Ties the header to the shared colour function, so the two cannot drift apart even if the
    // expected colours above are edited.
    EXPECT_EQ(header.style, statusColor(s));
  }
}

// ---- token row ----

TEST(BuildMenu, TokenRow) {
  struct Case {
    std::optional<std::string> token, cc;
    std::optional<std::string> row;  // absent: no token row
  };
  // The token source decides whether the row exists: an empty one still makes a row, an absent one
  // does not, even with a version present. An absent version shows as "?", an empty one as
  // nothing.
  const Case cases[] = {
      {"keychain", std::nullopt, "token\tkeychain \u00B7 CC ?"},
      {"keychain", "2.1.0", "token\tkeychain \u00B7 CC 2.1.0"},
      {"", "", "token\t \u00B7 CC "},
      {std::nullopt, "2.1.0", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.value_or("<none>"));
    Status s;
    s.token_source = c.token;
    s.cc_version = c.cc;
    const std::vector<MenuEntry> menu = buildMenu(inputs(s));
    if (c.row) {
      EXPECT_EQ(menu[1], infoRow(*c.row));
    } else {
      // The separator moves up to directly after the header, so no blank row is left in place of
      // the token.
      EXPECT_EQ(menu[1], sep());
      EXPECT_EQ(findTitle(menu, "token"), nullptr);
    }
  }
}

// ---- update entries and their separator ----

std::optional<UpdateInfo> update(std::optional<bool> tool, std::optional<bool> app,
                                 bool withApp = true) {
  // The flags are optional so that false and absent can be tested apart. With withApp false the
  // app part is missing altogether and the app flag is ignored.
  UpdateInfo u;
  u.update_available = tool;
  u.latest = "1.5";
  if (withApp) {
    u.app = AppUpdate{};
    u.app->update_available = app;
    u.app->latest = "2.0";
  }
  return u;
}

TEST(BuildMenu, UpdateEntriesAndTheirSeparator) {
  const std::string appEntry = "\u2B06 Update Duruduze Vav \u2192 2.0\u2026";
  const std::string toolEntry = "\u2B06 Update glimmet CLI \u2192 1.5\u2026";
  // Both flags stay true while both versions are removed, so the entries must still appear, with
  // "?" in place of the version.
  UpdateInfo noLatest = *update(true, true);
  noLatest.latest.reset();
  noLatest.app->latest.reset();

  struct Case {
    const char* name;
    std::optional<UpdateInfo> update;
    std::vector<std::string> section;
  };
  // An entry needs a flag that is present and true; false, absent and a missing app part all leave
  // it out. The closing separator appears only with at least one entry, otherwise two separators
  // would stand together.
  const Case cases[] = {
      {"both", update(true, true), {appEntry, toolEntry, "---"}},
      {"only the tool", update(true, false), {toolEntry, "---"}},
      {"only the tool, app absent", update(true, std::nullopt, false), {toolEntry, "---"}},
      {"only the app", update(false, true), {appEntry, "---"}},
      {"only the app, tool flag absent", update(std::nullopt, true), {appEntry, "---"}},
      {"no update report", std::nullopt, {}},
      {"both flags false", update(false, false), {}},
      {"both flags absent", update(std::nullopt, std::nullopt), {}},
      {"empty report", UpdateInfo{}, {}},
      {"latest absent",
       noLatest,
       {"\u2B06 Update Duruduze Vav \u2192 ?\u2026", "\u2B06 Update glimmet CLI \u2192 ?\u2026",
        "---"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No status is passed, so the update entries must not depend on a status report having
    // arrived.
    const std::vector<MenuEntry> menu = buildMenu(inputs(std::nullopt, c.update));
    EXPECT_EQ(updateSection(menu), c.section);
    for (const MenuEntry& e : menu) {
      if (e.action == MenuAction::downloadAppUpdate || e.action == MenuAction::runCliUpdate) {
        EXPECT_EQ(e.kind, EntryKind::action);
        EXPECT_EQ(e.style, ColorRole::ok);
        EXPECT_TRUE(e.enabled);
        EXPECT_EQ(e.keyEquivalent, "");
      }
    }
  }
  // The right action on the right entry.
  const std::vector<MenuEntry> both = buildMenu(inputs(std::nullopt, update(true, true)));
  // Index 0 is the header and 1 its separator, as there is no token row without a status. The
  // updates therefore start at 2.
  EXPECT_EQ(both[2].action, MenuAction::downloadAppUpdate);
  EXPECT_EQ(both[3].action, MenuAction::runCliUpdate);
}

// ---- money and note rows ----

TEST(BuildMenu, MoneyRows) {
  struct Case {
    const char* name;
    std::optional<Earnings> earnings;
    const char* today;
    const char* lifetime;
  };
  Earnings todayOnly;
  todayOnly.today_usd = "1.25";
  Earnings both;
  both.today_usd = "0.00";
  both.lifetime_usd = "1,024.50";
  Earnings empty;
  empty.today_usd = "";
  empty.lifetime_usd = "";
  // Each amount is handled alone: an absent one shows a dash without affecting the other. An empty
  // text is present, so it leaves a bare dollar sign, and "1,024.50" passes through unchanged.
  const Case cases[] = {
      {"no earnings", std::nullopt, "Today\t\u2014", "Lifetime\t\u2014"},
      {"empty earnings", Earnings{}, "Today\t\u2014", "Lifetime\t\u2014"},
      {"today only", todayOnly, "Today\t$1.25", "Lifetime\t\u2014"},
      {"both", both, "Today\t$0.00", "Lifetime\t$1,024.50"},
      {"empty texts", empty, "Today\t$", "Lifetime\t$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Status s;
    s.earnings = c.earnings;
    const std::vector<MenuEntry> menu = buildMenu(inputs(s));
    const MenuEntry* today = findTitle(menu, "Today\t");
    ASSERT_NE(today, nullptr);
    EXPECT_EQ(*today, infoRow(c.today));
    // Steps to the next entry, which also checks that the lifetime row directly follows the today
    // row.
    EXPECT_EQ(*(today + 1), infoRow(c.lifetime));
  }
}

TEST(BuildMenu, NoteRowOnlyForANonEmptyEarningsError) {
  struct Case {
    std::optional<std::string> error;
    bool note;
    ColorRole header;
  };
  // The note and the header colour must change together. An empty error changes neither, while a
  // single space already counts as an error.
  const Case cases[] = {
      {std::nullopt, false, ColorRole::ok},
      {"", false, ColorRole::ok},
      {" ", true, ColorRole::warn},
      {"HTTP 503", true, ColorRole::warn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error.value_or("<absent>"));
    Status s;
    s.verdict = "active";
    s.health = "ok";
    s.earnings_error = c.error;
    const std::vector<MenuEntry> menu = buildMenu(inputs(s));
    const MenuEntry* lifetime = findTitle(menu, "Lifetime\t");
    ASSERT_NE(lifetime, nullptr);
    if (c.note) {
      EXPECT_EQ(*(lifetime + 1), infoRow("note\tlive fetch unavailable"));
    } else {
      // Without a note the money section closes right after the lifetime row.
      EXPECT_EQ(*(lifetime + 1), sep());
    }
    EXPECT_EQ(menu.front().style, c.header);
  }
  // An error word in the health still wins over the earnings error.
  Status bad;
  bad.verdict = "active";
  // The health text contains an error word, which gives the error colour, while the earnings error
  // alone would only give the warning colour.
  bad.health = "bad gateway";
  bad.earnings_error = "x";
  EXPECT_EQ(buildMenu(inputs(bad)).front().style, ColorRole::err);
}

// ---- ad entry ----

TEST(BuildMenu, AdEntryTitleIsShortenedAdText) {
  // 42 characters of two code points each, one column each: shown whole; one more is cut.
  const std::string accented = "e\u0301";
  std::string fortyTwo;
  for (int i = 0; i < 42; ++i) fortyTwo += accented;
  Status s;
  s.ad_text = fortyTwo;
  EXPECT_EQ(entryFor(inputs(s), MenuAction::openAd).title, "Ad: " + fortyTwo);
  // The 43rd character brings the ellipsis. Counting code points instead of whole characters would
  // have cut the accented text at half its length.
  s.ad_text = fortyTwo + "!";
  EXPECT_EQ(entryFor(inputs(s), MenuAction::openAd).title, "Ad: " + fortyTwo + "\u2026");

  // Flags are two columns each: the row stops at the width of the longest Latin ad row.
  const std::string flag = "\U0001F1EB\U0001F1F7";
  std::string flags;
  for (int i = 0; i < 42; ++i) flags += flag;
  std::string fit;
  // 21 flags take 42 columns, and with "Ad: " and the ellipsis the row is 4 + 42 + 1 = 47 columns
  // wide. A 22nd flag would need two more.
  for (int i = 0; i < 21; ++i) fit += flag;
  s.ad_text = flags;
  EXPECT_EQ(entryFor(inputs(s), MenuAction::openAd).title, "Ad: " + fit + "\u2026");

  // Placed right before the website entry, selectable, no key.
  const std::vector<MenuEntry> menu = buildMenu(inputs(s));
  const MenuEntry* ad = findAction(menu, MenuAction::openAd);
  EXPECT_EQ((ad + 1)->action, MenuAction::openSite);
  EXPECT_EQ((ad - 1)->kind, EntryKind::separator);
  EXPECT_EQ(ad->kind, EntryKind::action);
  EXPECT_TRUE(ad->enabled);
  EXPECT_EQ(ad->keyEquivalent, "");
}

TEST(BuildMenu, NoAdEntryWithoutAdText) {
  for (const std::optional<std::string>& text :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    Status s;
    s.ad_text = text;
    // The address is set in both cases, to show that it cannot bring up an ad entry without a
    // text.
    s.ad_url = "https://ads.example/1";
    const std::vector<MenuEntry> menu = buildMenu(inputs(s));
    EXPECT_EQ(findAction(menu, MenuAction::openAd), nullptr);
    EXPECT_EQ(findTitle(menu, "Ad:"), nullptr);
  }
}

TEST(BuildMenu, AdTooltip) {
  struct Case {
    std::optional<std::string> url;
    std::optional<bool> fresh;
    const char* tip;
  };
  // Only a freshness flag that is present and false adds the suffix; an absent flag counts as
  // fresh. A missing address acts as empty text, so the stale case then starts with the two
  // spaces.
  const Case cases[] = {
      {"https://ads.example/1", std::nullopt, "https://ads.example/1"},
      {"https://ads.example/1", true, "https://ads.example/1"},
      {"https://ads.example/1", false, "https://ads.example/1  (stale)"},
      {std::nullopt, false, "  (stale)"},
      {std::nullopt, true, ""},
      {std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tip);
    Status s;
    s.ad_text = "An ad";
    s.ad_url = c.url;
    s.ad_fresh = c.fresh;
    const std::vector<MenuEntry> menu = buildMenu(inputs(s));
    const MenuEntry* ad = findAction(menu, MenuAction::openAd);
    ASSERT_NE(ad, nullptr);
    // Comparing with "" still requires a tooltip that is present but empty. An absent one would
    // fail, so the entry has a tooltip even without an address.
    EXPECT_EQ(ad->toolTip, c.tip);
  }
}

// ---- display submenu ----

TEST(BuildMenu, DisplaySubmenuCarriesOneCheckMark) {
  struct Case {
    std::optional<std::string> stored;
    const char* checked;
  };
  // The first four values are recognised and check their own entry. The rest, with "Compact"
  // failing on its capital letter, all check the full mode.
  const Case cases[] = {
      {"compact", "compact"}, {"today", "today"},  {"total", "total"}, {"full", "full"},
      {std::nullopt, "full"}, {"Compact", "full"}, {"bogus", "full"},  {"", "full"},
  };
  const char* titles[] = {"Zavorido + today + total", "Today only", "Total only",
                          "Today \u00B7 total (no label)"};
  // Listed in the same order as the titles above, since one index reads both arrays.
  const char* raws[] = {"full", "today", "total", "compact"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.value_or("<absent>"));
    Inputs in = inputs();
    in.mode = DisplayMode::fromStored(c.stored);
    const std::vector<MenuEntry> menu = buildMenu(in);
    const MenuEntry* display = findTitle(menu, "Display");
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(display->submenu.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      // Comparing all four entries proves that one is checked and the other three are explicitly
      // off, not merely that the right one is on.
      EXPECT_EQ(display->submenu[i],
                modeEntry(titles[i], raws[i], std::string(raws[i]) == c.checked));
    }
  }
}

TEST(BuildMenu, WebsiteNameFollowsOpen) {
  Inputs in = inputs();
  // Differs from the name that the helper fills in, so a title with a fixed site name would fail.
  in.siteName = "example.org";
  EXPECT_EQ(entryFor(in, MenuAction::openSite).title, "Open example.org");
}

// Every row built from the tool's text shows one line in reading order and at most 120
// characters and 47 columns, then "…"; the rows of our own text keep their TAB.
TEST(BuildMenu, HostileToolTextIsCleanedAndCutInEveryRow) {
  const std::string huge(22 * 1024 * 1024, '7');
  Status s;
  s.verdict = "ACTIVE\nroot";
  s.health = "\u202Eko";
  s.token_source = "\u2066env\u2069";
  s.cc_version = huge;
  // The lifetime amount hides a terminal title sequence, and today's amount is 22 MiB long, so one
  // report covers both cleaning and cutting.
  s.earnings = Earnings{.lifetime_usd =
                            "\x1b]0;t\x07"
                            "9",
                        .today_usd = huge};
  s.ad_text = "buy\u2028now";
  s.ad_url = "https://example.com/\u202Eevil";
  // The app part is left out, so the only update entry in this menu is the tool's.
  UpdateInfo u{.latest = huge, .update_available = true};
  const std::vector<MenuEntry> menu = buildMenu(inputs(s, u));

  ASSERT_GE(menu.size(), 8u);
  EXPECT_EQ(menu[0].title, "ACTIVE root \u00B7 health ko");
  EXPECT_EQ(menu[1].title, "token\tenv \u00B7 CC " + std::string(47 - 15, '7') + "\u2026");
  const MenuEntry* update = findAction(menu, MenuAction::runCliUpdate);
  ASSERT_NE(update, nullptr);
  // The arrow, the words and the spaces before the version take 23 columns, which leaves room for
  // 24 sevens.
  EXPECT_EQ(update->title,
            "\u2B06 Update glimmet CLI \u2192 " + std::string(47 - 23, '7') + "\u2026");
  const MenuEntry* today = findTitle(menu, "Today");
  ASSERT_NE(today, nullptr);
  // "Today", the tab and the dollar sign take 7 columns, so 40 digits fit.
  EXPECT_EQ(today->title, "Today\t$" + std::string(47 - 7, '7') + "\u2026");
  const MenuEntry* lifetime = findTitle(menu, "Lifetime");
  ASSERT_NE(lifetime, nullptr);
  // The escape and bell characters each become a space. The printable rest of the sequence stays,
  // so cleaning works on single characters and does not parse terminal sequences.
  EXPECT_EQ(lifetime->title, "Lifetime\t$ ]0;t 9");
  const MenuEntry* ad = findAction(menu, MenuAction::openAd);
  ASSERT_NE(ad, nullptr);
  EXPECT_EQ(ad->title, "Ad: buy now");
  // The tooltip is cleaned as well, not only the title, so an override cannot reorder the address
  // shown for the ad.
  EXPECT_EQ(ad->toolTip, "https://example.com/evil");
  // A row holds at most 120 characters and an ellipsis, so 121 in all. In these titles each
  // character is one code point of at most 4 bytes in UTF-8, which gives the bound of 484 bytes.
  for (const MenuEntry& e : menu) EXPECT_LE(e.title.size(), 4 * 121u) << e.title.substr(0, 40);
}

}  // namespace
}  // namespace dv::presentation
