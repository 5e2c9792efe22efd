#pragma once

// The panel of the test's desktop: finds the application's status item through the
// StatusNotifierWatcher, reads its label, and opens and clicks its exported menu over D-Bus the
// way a panel host does (com.canonical.dbusmenu AboutToShow, Event "opened" / "clicked" /
// "closed", GetLayout).

#include <gtest/gtest.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "support/desktop/dbus_menu_client.h"

namespace dv::e2e {

using dv::platform::testing::ExportedItem;
using dv::platform::testing::Layout;

class Panel {
 public:
  // `resources` holds the icons that the menu's coloured dots are told apart by.
  Panel(pid_t application, std::string resources);

  // Waits until the application's item is registered with the watcher.
  ::testing::AssertionResult waitForItem();
  std::optional<std::string> label();
  // The item's tooltip, its title and its text joined by a line break (what hosts that show no
  // label tell), and its icon's file: the icon theme path joined with the icon name, or nothing
  // when the file is not there.
  std::optional<std::string> toolTip();
  std::optional<std::string> iconFile();
  // Waits until the label reads `expected`; the failure names the last label seen.
  ::testing::AssertionResult waitForLabel(const std::string& expected,
                                          std::chrono::milliseconds deadline = kDeadline);

  // Opens the menu as a host does (about-to-show, then "opened") and returns what it shows.
  std::optional<Layout> open();
  void close();
  // The layout without opening the menu (a host re-reading it after a change signal).
  std::optional<Layout> layout();
  // Opens the menu, opens the submenus on `path` and clicks its last entry, then the menu
  // closes. Labels as the user reads them (see shownLabel).
  ::testing::AssertionResult click(const std::vector<std::string>& path);
  // Clicks the top-level entry shown as `label` `times` times in a row, as fast as the
  // application answers, without opening the menu in between (a host, or another client on
  // the session bus, sending event after event). Fails at the first click not answered.
  ::testing::AssertionResult clickRepeatedly(const std::string& label, int times);

  // The menu as text, one line per row, for readable comparisons: the label as shown, then
  // "(disabled)", "[x]"/"[ ]" for a check item, "Ctrl+K" for a shortcut, "●colour" for a
  // coloured dot, "▸" for a submenu; submenu rows follow indented by two spaces.
  std::vector<std::string> describe(const ExportedItem& root) const;
  // Which shipped dot the row's icon is ("green", "yellow", "red", "secondary", "label"), or
  // "unknown"; empty for a row without an icon.
  std::string dotColour(const ExportedItem& item) const;

  static constexpr std::chrono::milliseconds kDeadline{30000};

 private:
  bool findItem();
  // Sends a click on the row `id`; false with the bus's error when it is not taken.
  bool clicked(int id, std::string& error);

  pid_t application_;
  std::string resources_;
  dv::platform::testing::DbusMenuClient client_;
  std::string bus_;
  std::string menu_;
};

// A dbusmenu label as a host shows it: "__" is one underscore, a single "_" marks a mnemonic.
std::string shownLabel(const std::string& label);
const ExportedItem* findById(const ExportedItem& root, int id);
// The row shown as `label`, searched depth-first.
const ExportedItem* findShown(const ExportedItem& root, const std::string& label);

}  // namespace dv::e2e
