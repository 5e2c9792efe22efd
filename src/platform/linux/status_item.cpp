// The status item is an Ayatana AppIndicator. Its label carries the title (with a label guide so
// the panel keeps its width while the figures change) and so does its title, for hosts that show
// no label. A panel cannot colour a label, so the dim state also picks the dimmed icon.
//
// The menu is a GtkMenu that the indicator exports over D-Bus (com.canonical.dbusmenu). The host
// opens it on its own and tells the application only through the exported root item:
// "about-to-show" (the xfce host sends AboutToShowGroup([0]) and never an "opened" event) counts
// as menu-needs-update followed by menu-will-open; an "opened" event that follows it belongs to
// the same opening and is not counted again, while an "opened" event on its own (hosts that send
// no about-to-show) counts. The root comes from the indicator's dbus-menu-server property;
// libdbusmenu-gtk's cached-item lookup has no entry for a GtkMenu's root.
//
// Registration: AppIndicator reaches the StatusNotifierWatcher on its own, but at start-up it can
// lose a race with its own bus connection ("g_dbus_proxy_new: assertion 'G_IS_DBUS_CONNECTION
// (connection)' failed") and then never registers for the life of the object. Holding the session
// bus before creating it makes that rarer; for the rest, an indicator that has not reached a
// watcher a few seconds after its menu was attached, while a watcher does own its name, is
// replaced by a fresh one showing the same state and the same menu, a bounded number of times.
// Without any watcher nothing is replaced: AppIndicator's own tray fallback applies.

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/linux/icons.h"
#include "platform/linux/linux_services.h"
#include "platform/linux/menu_rows.h"
#include "platform/linux/valid_utf8.h"

namespace dv::platform::gtk {
namespace {

constexpr guint kRegistrationWaitSeconds = 3;
constexpr int kMaxRecreations = 5;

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

class IndicatorStatusItem final : public StatusItem {
 public:
  explicit IndicatorStatusItem(std::shared_ptr<const Icons> icons)
      : icons_(std::move(icons)),
        callbacks_(std::make_shared<MenuCallbacks>()),
        accelerators_(gtk_accel_group_new()),
        context_{accelerators_, icons_.get(), [this](const MenuItem& item) { choose(item); }},
        icon_(Icons::panelIconName({SystemColor::secondaryLabel})) {
    // The shared session connection exists before the indicator asks for it (see above); it
    // also serves the watcher check.
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    createIndicator();
  }

  ~IndicatorStatusItem() override {
    if (retryTimer_ != 0) g_source_remove(retryTimer_);
    if (watcherQuery_ != nullptr) {
      g_cancellable_cancel(watcherQuery_);
      g_object_unref(watcherQuery_);
    }
    releaseRoot();
    rows_.reset();
    if (menu_ != nullptr) g_object_unref(menu_);
    destroyIndicator();
    if (bus_ != nullptr) g_object_unref(bus_);
    g_object_unref(accelerators_);
  }

  void setTitle(const std::string& title, const Color& color, const Font&) override {
    // The panel draws the label in its own font and colour; font and colour reach the user as
    // the panel's font and, for the dim state, the dimmed icon.
    title_ = validUtf8(title);
    icon_ = Icons::panelIconName(color);
    showTitle();
  }

  void attachMenu(MenuCallbacks callbacks) override {
    if (menu_ != nullptr) return;
    *callbacks_ = std::move(callbacks);
    menu_ = GTK_MENU(gtk_menu_new());
    g_object_ref_sink(menu_);
    gtk_menu_set_accel_group(menu_, accelerators_);
    rows_ = std::make_unique<MenuRows>(GTK_MENU_SHELL(menu_), &context_);
    // Attached while empty: the exporter walks the menu once here, and later rows reach the
    // host as changes to it.
    exportMenu();
    // The indicator registers only once it has a menu, so the wait starts here.
    armRetry();
  }

  // AppIndicator has no tooltip of its own; hosts without labels show its title instead.
  void setToolTip(const std::string& text) override {
    toolTip_ = validUtf8(text);
    showTitle();
  }

  bool hasMenu() const override { return menu_ != nullptr; }

  void setMenuItems(const std::vector<MenuItem>& items) override {
    if (rows_ == nullptr || (synced_ && items == shown_)) return;
    rows_->sync(items);
    shown_ = items;
    synced_ = true;
  }

 private:
  void createIndicator() {
    indicator_ =
        app_indicator_new(kProgramName, icon_.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (icons_->directory()) {
      app_indicator_set_icon_theme_path(indicator_, icons_->directory()->c_str());
    }
    registered_ = false;
    g_signal_connect(indicator_, APP_INDICATOR_SIGNAL_CONNECTION_CHANGED,
                     G_CALLBACK(onConnectionChanged), this);
    showTitle();
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
  }

  // Disposed explicitly, not just unreferenced: an indicator that lost the start-up race keeps a
  // reference to itself that is never given back, and only its dispose releases the menu, the
  // menu's exporter and the item's object path, all of which its successor needs.
  void destroyIndicator() {
    g_signal_handlers_disconnect_by_data(indicator_, this);
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
    // AppIndicator's dispose releases the exporter without forgetting it, and dispose runs again
    // on the last unref: the exporter is taken away first so that it is released exactly once.
    g_object_set(indicator_, "dbus-menu-server", nullptr, nullptr);
    g_object_run_dispose(G_OBJECT(indicator_));
    g_object_unref(indicator_);
    indicator_ = nullptr;
  }

  void showTitle() {
    if (title_) {
      app_indicator_set_label(indicator_, title_->c_str(), labelGuide(*title_).c_str());
      app_indicator_set_title(indicator_, toolTip_ ? toolTip_->c_str() : title_->c_str());
    } else {
      app_indicator_set_title(indicator_, kAppName);
    }
    app_indicator_set_icon_full(indicator_, icon_.c_str(), kAppName);
  }

  void exportMenu() {
    app_indicator_set_menu(indicator_, menu_);
    DbusmenuServer* server = nullptr;
    g_object_get(indicator_, "dbus-menu-server", &server, nullptr);
    if (server != nullptr) {
      g_object_get(server, DBUSMENU_SERVER_PROP_ROOT_NODE, &root_, nullptr);
      g_object_unref(server);
    }
    if (root_ != nullptr) {
      g_signal_connect(root_, DBUSMENU_MENUITEM_SIGNAL_ABOUT_TO_SHOW, G_CALLBACK(onAboutToShow),
                       this);
      g_signal_connect(root_, DBUSMENU_MENUITEM_SIGNAL_EVENT, G_CALLBACK(onEvent), this);
    }
  }

  void releaseRoot() {
    if (root_ == nullptr) return;
    g_signal_handlers_disconnect_by_data(root_, this);
    g_object_unref(root_);
    root_ = nullptr;
  }

  // The old root and its items go first, so that the menu is walked afresh for the new
  // exporter rather than handing it items that still belong to the old tree.
  void recreateIndicator() {
    releaseRoot();
    destroyIndicator();
    announced_ = false;
    createIndicator();
    if (menu_ != nullptr) exportMenu();
  }

  bool connected() const {
    gboolean live = FALSE;
    g_object_get(indicator_, "connected", &live, nullptr);
    return registered_ || live;
  }

  void armRetry() {
    if (retryTimer_ != 0 || bus_ == nullptr) return;
    retryTimer_ = g_timeout_add_seconds(kRegistrationWaitSeconds, onRetryTimer, this);
  }

  static gboolean onRetryTimer(gpointer data) {
    auto* self = static_cast<IndicatorStatusItem*>(data);
    self->retryTimer_ = 0;
    if (self->connected() || self->recreations_ >= kMaxRecreations) return G_SOURCE_REMOVE;
    // Asked asynchronously: a bus daemon under load must not stall the main loop.
    if (self->watcherQuery_ != nullptr) g_object_unref(self->watcherQuery_);
    self->watcherQuery_ = g_cancellable_new();
    g_dbus_connection_call(self->bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner",
                           g_variant_new("(s)", "org.kde.StatusNotifierWatcher"),
                           G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, self->watcherQuery_,
                           onWatcherAnswer, self);
    return G_SOURCE_REMOVE;
  }

  // `data` is the item unless the call was cancelled, which the destructor does first.
  static void onWatcherAnswer(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply == nullptr) {
      g_error_free(error);  // cancelled, or no answer: either way nothing to replace
      return;
    }
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    auto* self = static_cast<IndicatorStatusItem*>(data);
    if (!owned || self->connected()) return;
    ++self->recreations_;  // quietly: the application logs nothing
    self->recreateIndicator();
    self->armRetry();
  }

  static void onConnectionChanged(AppIndicator*, gboolean connected, gpointer data) {
    static_cast<IndicatorStatusItem*>(data)->registered_ = connected;
  }

  void opening() {
    // Copies: the callbacks may replace the menu's rows, never the callbacks themselves, but
    // a copy keeps this safe either way.
    MenuCallbacks callbacks = *callbacks_;
    if (callbacks.needsUpdate) callbacks.needsUpdate();
    if (callbacks.willOpen) callbacks.willOpen();
  }

  static gboolean onAboutToShow(DbusmenuMenuitem*, gpointer data) {
    auto* self = static_cast<IndicatorStatusItem*>(data);
    self->announced_ = true;
    self->opening();
    return FALSE;
  }

  static gboolean onEvent(DbusmenuMenuitem*, const gchar* name, GVariant*, guint, gpointer data) {
    auto* self = static_cast<IndicatorStatusItem*>(data);
    std::string event = name != nullptr ? name : "";
    if (event == DBUSMENU_MENUITEM_EVENT_OPENED) {
      if (!self->announced_) self->opening();
      self->announced_ = false;
    } else if (event == DBUSMENU_MENUITEM_EVENT_CLOSED) {
      self->announced_ = false;
    }
    return FALSE;
  }

  // The action runs after the click has been handled: it may rebuild this very menu or run a
  // modal dialog, neither of which may happen inside the widget's own activate signal.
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

  std::shared_ptr<const Icons> icons_;
  std::shared_ptr<MenuCallbacks> callbacks_;
  GtkAccelGroup* accelerators_;
  MenuRows::Context context_;
  std::optional<std::string> title_;  // none until the first title: no label until then
  std::optional<std::string> toolTip_;
  std::string icon_;
  GDBusConnection* bus_ = nullptr;
  AppIndicator* indicator_ = nullptr;
  bool registered_ = false;  // the watcher accepted the current indicator
  guint retryTimer_ = 0;
  GCancellable* watcherQuery_ = nullptr;
  int recreations_ = 0;
  GtkMenu* menu_ = nullptr;
  DbusmenuMenuitem* root_ = nullptr;
  std::unique_ptr<MenuRows> rows_;
  std::vector<MenuItem> shown_;
  bool synced_ = false;
  bool announced_ = false;  // an about-to-show came and its "opened" event has not
};

class IndicatorStatusBar final : public StatusBar {
 public:
  explicit IndicatorStatusBar(std::optional<std::string> iconDirectory)
      : icons_(std::make_shared<Icons>(std::move(iconDirectory))) {}
  std::unique_ptr<StatusItem> makeStatusItem() override {
    return std::make_unique<IndicatorStatusItem>(icons_);
  }

 private:
  std::shared_ptr<const Icons> icons_;
};

}  // namespace

std::unique_ptr<StatusBar> makeStatusBar(std::optional<std::string> iconDirectory) {
  return std::make_unique<IndicatorStatusBar>(std::move(iconDirectory));
}

}  // namespace dv::platform::gtk
