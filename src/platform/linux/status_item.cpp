// The status item is our own StatusNotifierItem (status_notifier_item.cpp) with its menu exported
// by a DbusmenuServer. Its label carries the title, with a label guide so the panel keeps its
// width while the figures change; its tooltip carries the title and text the controller gives,
// for hosts that show no label. A panel cannot colour a label; the icon tells the health, and a
// failing item asks for attention, so hosts that hide quiet items bring it forward.
//
// Opening: the host opens the menu on its own and tells the application only through the
// exported root item. "about-to-show" (the xfce host sends AboutToShowGroup([0]) and never an
// "opened" event) counts as menu-needs-update followed by menu-will-open; an "opened" event that
// follows it belongs to the same opening and is not counted again, while an "opened" event on its
// own (hosts that send no about-to-show) counts.

#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/linux/call_guard.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/linux/icons.h"
#include "platform/linux/linux_services.h"
#include "platform/linux/menu_rows.h"
#include "platform/linux/status_notifier_item.h"
#include "platform/linux/valid_utf8.h"

namespace dv::platform::gtk {
namespace {

// The label guide: the title with every digit made a zero, so "$12.34" and "$98.76" reserve
// the same width.
std::string labelGuide(const std::string& title) {
  std::string guide = title;
  for (char& c : guide) {
    if (c >= '0' && c <= '9') c = '0';
  }
  return guide;
}

struct Chosen {
  std::weak_ptr<MenuCallbacks> callbacks;
  std::string action;
  std::optional<std::string> represented;
};

StatusNotifierItem::Description describe(const Icons& icons) {
  StatusNotifierItem::Description description;
  description.id = kAppId;
  description.title = kAppName;
  // Paths come from the file system, whose names need not be UTF-8; D-Bus strings must be.
  description.iconThemePath = validUtf8(icons.themeDirectory().value_or(""));
  description.notificationIcon = validUtf8(icons.appIconFile());
  return description;
}

class NotifierStatusItem final : public StatusItem {
 public:
  NotifierStatusItem(GDBusConnection* bus, std::shared_ptr<const Icons> icons)
      : guard_(bus, StatusNotifierItem::objectPathFor(kAppId)),
        icons_(std::move(icons)),
        callbacks_(std::make_shared<MenuCallbacks>()),
        context_{icons_.get(), [this](const MenuItem& item) { choose(item); }},
        root_(GObjectPtr<DbusmenuMenuitem>::adopt(dbusmenu_menuitem_new())) {
    auto description = describe(*icons_);
    std::string menuPath = StatusNotifierItem::objectPathFor(description.id) + "/Menu";
    description.menuPath = menuPath;
    item_ = std::make_unique<StatusNotifierItem>(bus, std::move(description));
    server_ = GObjectPtr<DbusmenuServer>::adopt(dbusmenu_server_new(menuPath.c_str()));
    dbusmenu_server_set_root(server_.get(), root_.get());
    g_signal_connect(root_.get(), DBUSMENU_MENUITEM_SIGNAL_ABOUT_TO_SHOW, G_CALLBACK(onAboutToShow),
                     this);
    g_signal_connect(root_.get(), DBUSMENU_MENUITEM_SIGNAL_EVENT, G_CALLBACK(onEvent), this);
    item_->setIcon(Icons::panelIconName(Health::unknown),
                   std::make_shared<const IconPixmaps>(icons_->panelPixmaps(Health::unknown)));
  }

  ~NotifierStatusItem() override {
    g_signal_handlers_disconnect_by_data(root_.get(), this);
    rows_.reset();
  }

  // The panel draws the label in its own font and colour; the text itself says "offline".
  void setTitle(const std::string& title, const Color&) override {
    std::string clean = validUtf8(title);
    item_->setLabel(clean, labelGuide(clean));
  }

  // Called after every refresh: the pixmaps are read only when the health changes.
  void setHealth(Health health) override {
    if (health == health_) return;
    health_ = health;
    item_->setIcon(Icons::panelIconName(health),
                   std::make_shared<const IconPixmaps>(icons_->panelPixmaps(health)));
    item_->setNeedsAttention(health == Health::failing);
  }

  void setToolTip(const std::string& title, const std::string& text) override {
    item_->setToolTip(validUtf8(title), validUtf8(text));
  }

  void attachMenu(MenuCallbacks callbacks) override {
    if (rows_ != nullptr) return;
    *callbacks_ = std::move(callbacks);
    rows_ = std::make_unique<MenuRows>(root_.get(), &context_);
  }

  bool hasMenu() const override { return rows_ != nullptr; }

  void setMenuItems(const std::vector<MenuItem>& items) override {
    if (rows_ == nullptr || (synced_ && items == shown_)) return;
    rows_->sync(items);
    shown_ = items;
    synced_ = true;
  }

 private:
  void opening() {
    // A copy: the callbacks may replace the menu's rows, never the callbacks themselves, but a
    // copy keeps this safe either way.
    MenuCallbacks callbacks = *callbacks_;
    if (callbacks.needsUpdate) callbacks.needsUpdate();
    if (callbacks.willOpen) callbacks.willOpen();
  }

  static gboolean onAboutToShow(DbusmenuMenuitem*, gpointer data) {
    auto* self = static_cast<NotifierStatusItem*>(data);
    self->announced_ = true;
    self->opening();
    return FALSE;
  }

  static gboolean onEvent(DbusmenuMenuitem*, const gchar* name, GVariant*, guint, gpointer data) {
    auto* self = static_cast<NotifierStatusItem*>(data);
    std::string event = name != nullptr ? name : "";
    if (event == DBUSMENU_MENUITEM_EVENT_OPENED) {
      if (!self->announced_) self->opening();
      self->announced_ = false;
    } else if (event == DBUSMENU_MENUITEM_EVENT_CLOSED) {
      self->announced_ = false;
    }
    return FALSE;
  }

  // The action runs after the click has been handled: it may rebuild this very menu (removing
  // the item whose signal is running) or wait for a modal alert.
  void choose(const MenuItem& item) {
    auto* chosen = new Chosen{callbacks_, item.action, item.representedObject};
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto& chosen = *static_cast<Chosen*>(data);
          if (auto callbacks = chosen.callbacks.lock(); callbacks && callbacks->activate) {
            auto activate = callbacks->activate;
            activate(chosen.action, chosen.represented);
          }
          return G_SOURCE_REMOVE;
        },
        chosen, [](gpointer data) { delete static_cast<Chosen*>(data); });
  }

  CallGuard guard_;  // first: in place before the item and its menu (a path below it) are exported
  std::shared_ptr<const Icons> icons_;
  std::shared_ptr<MenuCallbacks> callbacks_;
  MenuRows::Context context_;
  GObjectPtr<DbusmenuMenuitem> root_;
  std::unique_ptr<StatusNotifierItem> item_;
  GObjectPtr<DbusmenuServer> server_;
  std::unique_ptr<MenuRows> rows_;
  std::vector<MenuItem> shown_;
  bool synced_ = false;
  bool announced_ = false;           // an about-to-show came and its "opened" event has not
  Health health_ = Health::unknown;  // what the icon shows
};

class NotifierStatusBar final : public StatusBar {
 public:
  explicit NotifierStatusBar(std::optional<std::string> iconDirectory)
      : icons_(std::make_shared<Icons>(std::move(iconDirectory))) {}

  std::unique_ptr<StatusItem> makeStatusItem() override {
    GObjectPtr<GDBusConnection> bus =
        GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    return std::make_unique<NotifierStatusItem>(bus.get(), icons_);
  }

 private:
  std::shared_ptr<const Icons> icons_;
};

}  // namespace

std::unique_ptr<StatusBar> makeStatusBar(std::optional<std::string> iconDirectory) {
  return std::make_unique<NotifierStatusBar>(std::move(iconDirectory));
}

}  // namespace dv::platform::gtk
