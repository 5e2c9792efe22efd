// The status item is our own StatusNotifierItem (status_notifier_item.cpp) with its menu exported
// by a DbusmenuServer. Its label carries the title, with a label guide so the panel keeps its
// width while the figures change; its tooltip carries the title and text the controller gives,
// for hosts that show no label. A panel cannot colour a label; the icon tells the health, and a
// failing item asks for attention, so hosts that hide quiet items bring it forward.
//
// Opening: the host opens the menu on its own and tells the application only through the
// exported root item. "about-to-show" counts as menu-needs-update followed by menu-will-open; an
// "opened" event that follows it belongs to the same opening and is not counted again, while an
// "opened" event on its own (hosts that send no about-to-show) counts, and so does one that comes
// before the about-to-show (GNOME's order), which then is not counted again until "closed".
//
// An open menu keeps its rows: rows set while it is open (the refresh the opening starts lands
// then) wait, and are shown when it closes; only the rebuild asked for by menu-needs-update goes
// out at once. Hosts differ in what they say: Plasma and GNOME send about-to-show, "opened" and
// "closed" on the root, LXQt about-to-show and "closed". The GTK hosts (xfce's indicator plugin,
// Waybar) send only about-to-show for the root, and "opened"/"closed" for submenus; nothing tells
// when their menu went away. So an opening ends at "closed", when a row is chosen (every host
// closes its menu then), at the next opening, or, when the host never said "opened" for it and
// did not say "closed" for its last opening either, once the host has said nothing about the
// menu for ten seconds: rows that waited then go out while the menu is most likely closed, and a
// host that never says "closed" cannot leave the menu stale. A host that does not announce
// openings at all gets every change at once.

#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/gio/call_guard.h"
#include "platform/linux/gio/icons.h"
#include "platform/linux/gio/linux_services.h"
#include "platform/linux/gio/menu_rows.h"
#include "platform/linux/gio/status_notifier_item.h"
#include "platform/linux/glib/gobject_ptr.h"
#include "platform/linux/glib/valid_utf8.h"

namespace dv::platform::gio {
namespace {

// How long a GTK host's menu counts as open after the last thing the host said about it. Long
// enough to read the menu and move into a submenu, short enough that rows held back are in place
// before the next opening.
constexpr guint kQuietCloseMilliseconds = 10000;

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
  description.id = glib::kAppId;
  description.title = glib::kAppName;
  // Paths come from the file system, whose names need not be UTF-8; D-Bus strings must be.
  description.iconThemePath = glib::validUtf8(icons.themeDirectory().value_or(""));
  description.notificationIcon = glib::validUtf8(icons.appIconFile());
  return description;
}

class NotifierStatusItem final : public StatusItem {
 public:
  NotifierStatusItem(GDBusConnection* bus, std::shared_ptr<const Icons> icons)
      : guard_(bus, StatusNotifierItem::objectPathFor(glib::kAppId)),
        icons_(std::move(icons)),
        callbacks_(std::make_shared<MenuCallbacks>()),
        context_{icons_.get(), [this](const MenuItem& item) { choose(item); },
                 [this] { stillOpen(); }},
        root_(glib::GObjectPtr<DbusmenuMenuitem>::adopt(dbusmenu_menuitem_new())),
        bus_(glib::GObjectPtr<GDBusConnection>::retain(bus)) {
    auto description = describe(*icons_);
    menuPath_ = StatusNotifierItem::objectPathFor(description.id) + "/Menu";
    description.menuPath = menuPath_;
    item_ = std::make_unique<StatusNotifierItem>(bus, std::move(description));
    server_ = glib::GObjectPtr<DbusmenuServer>::adopt(dbusmenu_server_new(menuPath_.c_str()));
    dbusmenu_server_set_root(server_.get(), root_.get());
    g_signal_connect(root_.get(), DBUSMENU_MENUITEM_SIGNAL_ABOUT_TO_SHOW, G_CALLBACK(onAboutToShow),
                     this);
    g_signal_connect(root_.get(), DBUSMENU_MENUITEM_SIGNAL_EVENT, G_CALLBACK(onEvent), this);
    item_->setIcon(Icons::panelIconName(Health::unknown),
                   std::make_shared<const IconPixmaps>(icons_->panelPixmaps(Health::unknown)));
  }

  ~NotifierStatusItem() override {
    g_signal_handlers_disconnect_by_data(root_.get(), this);
    if (closeTimer_ != 0) g_source_remove(closeTimer_);
    rows_.reset();
  }

  // The panel draws the label in its own font and colour; the text itself says "offline".
  void setTitle(const std::string& title, const Color&) override {
    std::string clean = glib::validUtf8(title);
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
    item_->setToolTip(glib::validUtf8(title), glib::validUtf8(text));
  }

  void attachMenu(MenuCallbacks callbacks) override {
    if (rows_ != nullptr) return;
    *callbacks_ = std::move(callbacks);
    rows_ = std::make_unique<MenuRows>(root_.get(), &context_);
  }

  bool hasMenu() const override { return rows_ != nullptr; }

  void setMenuItems(const std::vector<MenuItem>& items) override {
    if (rows_ == nullptr) return;
    if (open_ && !updating_) {
      waiting_ = items;
      return;
    }
    show(items);
  }

 private:
  void show(const std::vector<MenuItem>& items) {
    waiting_.reset();
    if (synced_ && items == shown_) return;
    rows_->sync(items);
    shown_ = items;
    synced_ = true;
  }

  // `quietClose`: the host may never say "closed" for this opening.
  void opening(bool quietClose) {
    closed();
    // A copy: the callbacks may replace the menu's rows, never the callbacks themselves, but a
    // copy keeps this safe either way.
    MenuCallbacks callbacks = *callbacks_;
    updating_ = true;
    if (callbacks.needsUpdate) callbacks.needsUpdate();
    updating_ = false;
    open_ = true;
    if (quietClose) closeAfter(kQuietCloseMilliseconds);
    if (callbacks.willOpen) callbacks.willOpen();
  }

  // The host said something about the open menu (a submenu opened or closed): it is in use.
  void stillOpen() {
    if (closeTimer_ != 0) closeAfter(kQuietCloseMilliseconds);
  }

  void closed() {
    if (closeTimer_ != 0) g_source_remove(closeTimer_);
    closeTimer_ = 0;
    announced_ = false;
    saysClosed_ = false;
    open_ = false;
    if (waiting_) show(std::vector<MenuItem>(std::move(*waiting_)));
  }

  void closeAfter(guint milliseconds) {
    if (closeTimer_ != 0) g_source_remove(closeTimer_);
    closeTimer_ = g_timeout_add(
        milliseconds,
        [](gpointer data) -> gboolean {
          auto* self = static_cast<NotifierStatusItem*>(data);
          self->closeTimer_ = 0;
          self->closed();
          return G_SOURCE_REMOVE;
        },
        this);
  }

  static gboolean onAboutToShow(DbusmenuMenuitem*, gpointer data) {
    auto* self = static_cast<NotifierStatusItem*>(data);
    // GNOME says "opened" first: its about-to-show belongs to that opening.
    if (self->saysClosed_) return FALSE;
    // An opening that is still open when the next one begins was never closed: this host does
    // not say "closed" (the panel may have been replaced by one that does not).
    if (self->open_) self->hostCloses_ = false;
    self->opening(!self->hostCloses_);
    self->announced_ = true;
    return FALSE;
  }

  // Plasma's menu importer asks for a submenu's rows only when it is about to be shown, after Qt
  // has placed it by its empty size: beside a menu that touches the screen's right edge it then
  // grows off the screen instead of opening to the left. A LayoutUpdated naming a submenu as the
  // menu opens makes it fetch those rows at once, so that the submenu is placed by its real size.
  // The importer keeps a submenu's rows for as long as the submenu keeps its id (a later change
  // reaches it through dbusmenu's own signals), so each submenu is named once: again only once
  // it is a new row, or once the hosts may have started over. Every signal costs each host a
  // wake-up, and hosts that read the whole layout on it read it again for nothing; the GTK hosts
  // never say "opened" for the menu.
  void announceSubmenus() {
    if (!bus_ || rows_ == nullptr) return;
    if (item_->hostsEpoch() != announcedEpoch_) {
      announcedEpoch_ = item_->hostsEpoch();
      announcedSubmenus_.clear();
    }
    std::vector<int> ids = rows_->submenuIds();
    for (int id : ids) {
      if (std::find(announcedSubmenus_.begin(), announcedSubmenus_.end(), id) !=
          announcedSubmenus_.end()) {
        continue;
      }
      g_dbus_connection_emit_signal(bus_.get(), nullptr, menuPath_.c_str(),
                                    "com.canonical.dbusmenu", "LayoutUpdated",
                                    g_variant_new("(ui)", 0u, id), nullptr);
    }
    announcedSubmenus_ = std::move(ids);  // rows gone since are forgotten
  }

  static gboolean onEvent(DbusmenuMenuitem*, const gchar* name, GVariant*, guint, gpointer data) {
    auto* self = static_cast<NotifierStatusItem*>(data);
    std::string event = name != nullptr ? name : "";
    if (event == DBUSMENU_MENUITEM_EVENT_OPENED) {
      if (self->announced_) {
        // The host that says "opened" says "closed" too: the opening lasts until then.
        if (self->closeTimer_ != 0) g_source_remove(self->closeTimer_);
        self->closeTimer_ = 0;
      } else {
        self->opening(false);
      }
      self->announced_ = false;
      self->saysClosed_ = true;
      self->announceSubmenus();
    } else if (event == DBUSMENU_MENUITEM_EVENT_CLOSED) {
      self->hostCloses_ = true;
      self->closed();
    }
    return FALSE;
  }

  // The action runs after the click has been handled: it may rebuild this very menu (removing
  // the item whose signal is running) or wait for a modal alert. The host closes its menu on a
  // choice, so rows that waited go out then too, just before the action runs.
  void choose(const MenuItem& item) {
    if (open_) closeAfter(0);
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
  glib::GObjectPtr<DbusmenuMenuitem> root_;
  glib::GObjectPtr<GDBusConnection> bus_;
  std::string menuPath_;
  std::unique_ptr<StatusNotifierItem> item_;
  glib::GObjectPtr<DbusmenuServer> server_;
  std::unique_ptr<MenuRows> rows_;
  std::vector<MenuItem> shown_;
  std::optional<std::vector<MenuItem>> waiting_;  // set while the menu was open
  bool synced_ = false;
  bool open_ = false;        // the host shows the menu: its rows stay as they are
  bool updating_ = false;    // inside menu-needs-update, whose rows go out at once
  bool announced_ = false;   // an about-to-show came and its "opened" event has not
  bool saysClosed_ = false;  // the host said "opened" for this opening
  bool hostCloses_ = false;  // the host said "closed" for its last opening (LXQt does, GTK not)
  guint closeTimer_ = 0;     // ends an opening the host may never say "closed" for
  std::vector<int> announcedSubmenus_;  // named to the hosts of announcedEpoch_
  std::uint64_t announcedEpoch_ = 0;
  Health health_ = Health::unknown;  // what the icon shows
};

class NotifierStatusBar final : public StatusBar {
 public:
  explicit NotifierStatusBar(std::optional<std::string> iconDirectory)
      : icons_(std::make_shared<Icons>(std::move(iconDirectory))) {}

  std::unique_ptr<StatusItem> makeStatusItem() override {
    glib::GObjectPtr<GDBusConnection> bus = glib::GObjectPtr<GDBusConnection>::adopt(
        g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    return std::make_unique<NotifierStatusItem>(bus.get(), icons_);
  }

 private:
  std::shared_ptr<const Icons> icons_;
};

}  // namespace

std::unique_ptr<StatusBar> makeStatusBar(std::optional<std::string> iconDirectory) {
  return std::make_unique<NotifierStatusBar>(std::move(iconDirectory));
}

}  // namespace dv::platform::gio
