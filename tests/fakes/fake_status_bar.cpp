/*
 * Records what is drawn in the status bar and lets a test play the platform and the user. Items
 * write into one StatusItemRecord that the bar's getters also read, so what is drawn through an
 * item shows through the bar at once. Input goes the other way: the menu methods call the
 * callbacks that attachMenu stored, and do nothing before that. Attach the menu before setting its
 * rows, because rows set without callbacks are not kept.
 */
#include "fakes/fake_status_bar.h"

#include <functional>
#include <stdexcept>
#include <utility>

namespace dv::fakes {
namespace {

// Refers to the journal, which must outlive the item, but shares ownership of the record.
class FakeStatusItem : public platform::StatusItem {
 public:
  FakeStatusItem(Journal& journal, std::shared_ptr<StatusItemRecord> record)
      : journal_(journal), record_(std::move(record)) {}

  void setTitle(const std::string& title, const platform::Color& color) override {
    journal_.record("statusItem.setTitle " + title);
    record_->titles.push_back({title, color});
  }

  void setHealth(platform::Health health) override { record_->healths.push_back(health); }

  void setToolTip(const std::string& title, const std::string& text) override {
    record_->toolTips.push_back({title, text});
  }

  void attachMenu(platform::MenuCallbacks callbacks) override {
    journal_.record("statusItem.attachMenu");
    record_->callbacks = std::move(callbacks);
  }

  bool hasMenu() const override { return record_->callbacks.has_value(); }

  void setMenuItems(const std::vector<platform::MenuItem>& items) override {
    journal_.record("statusItem.setMenuItems");
    ++record_->setMenuItemsCalls;
    // Without a menu the call is still journalled and counted, but the rows stay as they were. The
    // assignment replaces the rows, so a pointer from findItem must not be used after it.
    if (record_->callbacks) record_->items = items;
  }

 private:
  Journal& journal_;
  std::shared_ptr<StatusItemRecord> record_;
};

// Searches depth first in menu order: a row, then its submenu, then the next row. Separators never
// match. The result points into `items`.
const platform::MenuItem* find(const std::vector<platform::MenuItem>& items,
                               const std::function<bool(const platform::MenuItem&)>& match) {
  for (const platform::MenuItem& item : items) {
    if (item.kind != platform::MenuItemKind::separator && match(item)) return &item;
    if (const platform::MenuItem* inner = find(item.submenu, match)) return inner;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<platform::StatusItem> FakeStatusBar::makeStatusItem() {
  journal_.record("statusBar.makeStatusItem");
  ++record_->itemsMade;
  return std::make_unique<FakeStatusItem>(journal_, record_);
}

const TitleDraw& FakeStatusBar::lastTitle() const {
  if (record_->titles.empty()) throw std::logic_error("no title drawn yet");
  return record_->titles.back();
}

platform::Health FakeStatusBar::health() const {
  return record_->healths.empty() ? platform::Health::unknown : record_->healths.back();
}

void FakeStatusBar::menuNeedsUpdate() {
  // Both checks are needed: a menu may be attached with this callback left empty, and calling an
  // empty std::function throws.
  if (record_->callbacks && record_->callbacks->needsUpdate) record_->callbacks->needsUpdate();
}

void FakeStatusBar::menuWillOpen() {
  if (record_->callbacks && record_->callbacks->willOpen) record_->callbacks->willOpen();
}

void FakeStatusBar::openMenu() {
  menuNeedsUpdate();
  menuWillOpen();
}

void FakeStatusBar::activate(const std::string& action,
                             const std::optional<std::string>& represented) {
  if (record_->callbacks && record_->callbacks->activate) {
    record_->callbacks->activate(action, represented);
  }
}

bool FakeStatusBar::choose(const std::string& title) {
  const platform::MenuItem* item = findItem(title);
  // Only the first row with the title counts; if it is disabled, a later one of the same title is
  // not tried.
  if (!item || !item->enabled || item->action.empty()) return false;
  // Copies: the action may rebuild the menu and so replace the row.
  const std::string action = item->action;
  const std::optional<std::string> represented = item->representedObject;
  activate(action, represented);
  return true;
}

const platform::MenuItem* FakeStatusBar::findItem(const std::string& title) const {
  return find(record_->items, [&](const platform::MenuItem& i) { return i.title == title; });
}

const platform::MenuItem* FakeStatusBar::findItemStartingWith(const std::string& prefix) const {
  return find(record_->items,
              [&](const platform::MenuItem& i) { return i.title.starts_with(prefix); });
}

}  // namespace dv::fakes
