#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/menu_item.h"

namespace dv::platform {

// What the status item's menu tells its delegate. Called on the main thread.
struct MenuCallbacks {
  // Before each display of the menu: the delegate rebuilds it now.
  std::function<void()> needsUpdate;
  // When the menu has opened (once per opening).
  std::function<void()> willOpen;
  // An enabled row with an action was chosen: its action name and represented object.
  std::function<void(const std::string& action, const std::optional<std::string>& represented)>
      activate;
};

// What the item's icon tells at a glance: the tool's health, or that no report is known.
enum class Health { unknown, healthy, degraded, failing };

// The one status item in the system status bar. Main thread only.
class StatusItem {
 public:
  virtual ~StatusItem() = default;
  // Draws `title` in one colour over its whole length. The item widens to fit.
  virtual void setTitle(const std::string& title, const Color& color) = 0;
  // Shows `health` in the item's icon (by shape, not only colour); a failing item asks for the
  // user's attention. Until the first call the item shows Health::unknown.
  virtual void setHealth(Health health) = 0;
  // What shows while the pointer rests on the item: a one-line `title` and a `text` below it,
  // plain text, possibly several lines. Some hosts show only the title, so it carries what
  // matters most; hosts that show no label tell the figures only here.
  virtual void setToolTip(const std::string& title, const std::string& text) = 0;
  // Attaches an empty menu whose delegate is `callbacks`. Called once.
  virtual void attachMenu(MenuCallbacks callbacks) = 0;
  virtual bool hasMenu() const = 0;
  // Replaces every row of the attached menu (both submenus included) by `items`, in order.
  // Does nothing when no menu is attached.
  virtual void setMenuItems(const std::vector<MenuItem>& items) = 0;
};

// Main thread only.
class StatusBar {
 public:
  virtual ~StatusBar() = default;
  // A new variable-length status item. Never null.
  virtual std::unique_ptr<StatusItem> makeStatusItem() = 0;
};

}  // namespace dv::platform
