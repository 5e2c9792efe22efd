#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/journal.h"
#include "platform/status_item.h"

namespace dv::fakes {

struct TitleDraw {
  std::string title;
  platform::Color color;
  friend bool operator==(const TitleDraw&, const TitleDraw&) = default;
};

struct ToolTipDraw {
  std::string title;
  std::string text;
  friend bool operator==(const ToolTipDraw&, const ToolTipDraw&) = default;
};

// What happened to the status item. Shared between the bar and the item, so it stays readable
// after the controller (which owns the item) is gone.
struct StatusItemRecord {
  int itemsMade = 0;
  std::vector<TitleDraw> titles;
  std::vector<ToolTipDraw> toolTips;
  std::vector<platform::Health> healths;
  std::optional<platform::MenuCallbacks> callbacks;
  std::vector<platform::MenuItem> items;
  int setMenuItemsCalls = 0;
};

// The status bar and the one status item it makes, recorded. The test plays the platform and
// the user: openMenu() is what the platform does when the menu is clicked open, choose() picks a
// row the way a user can.
class FakeStatusBar : public platform::StatusBar {
 public:
  explicit FakeStatusBar(Journal& journal) : journal_(journal) {}

  std::unique_ptr<platform::StatusItem> makeStatusItem() override;

  int itemsMade() const { return record_->itemsMade; }
  // Every title drawn, in order; lastTitle() requires at least one.
  const std::vector<TitleDraw>& titles() const { return record_->titles; }
  const TitleDraw& lastTitle() const;
  // Every tooltip set, in order (not journalled: it follows each title).
  const std::vector<ToolTipDraw>& toolTips() const { return record_->toolTips; }
  // Every health shown, in order (not journalled: it follows each title); health() is the last
  // one, or Health::unknown before any, as the item starts.
  const std::vector<platform::Health>& healths() const { return record_->healths; }
  platform::Health health() const;
  bool menuAttached() const { return record_->callbacks.has_value(); }
  // The rows of the last setMenuItems call.
  const std::vector<platform::MenuItem>& menuItems() const { return record_->items; }
  int setMenuItemsCalls() const { return record_->setMenuItemsCalls; }

  // The menu delegate calls, as the platform makes them. Nothing when no menu is attached.
  void menuNeedsUpdate();
  void menuWillOpen();
  // Opening the menu: needs-update, then will-open.
  void openMenu();
  // The platform reporting a chosen row.
  void activate(const std::string& action, const std::optional<std::string>& represented = {});
  // Chooses the row titled `title` (submenus searched too) as a user can: only an enabled row
  // with an action. False when there is no such row.
  bool choose(const std::string& title);
  // The row titled `title`, searching submenus; null when absent.
  const platform::MenuItem* findItem(const std::string& title) const;
  // The first row whose title starts with `prefix`, searching submenus; null when absent.
  const platform::MenuItem* findItemStartingWith(const std::string& prefix) const;

 private:
  Journal& journal_;
  std::shared_ptr<StatusItemRecord> record_ = std::make_shared<StatusItemRecord>();
};

}  // namespace dv::fakes
