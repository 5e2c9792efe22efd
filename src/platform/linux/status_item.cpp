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

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

#include <memory>
#include <string>

#include "platform/linux/icons.h"
#include "platform/linux/linux_services.h"
#include "platform/linux/menu_rows.h"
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

class IndicatorStatusItem final : public StatusItem {
 public:
  explicit IndicatorStatusItem(std::shared_ptr<const Icons> icons)
      : icons_(std::move(icons)),
        callbacks_(std::make_shared<MenuCallbacks>()),
        accelerators_(gtk_accel_group_new()),
        context_{accelerators_, icons_.get(), [this](const MenuItem& item) { choose(item); }} {
    indicator_ = app_indicator_new(kAppId, Icons::panelIconName({SystemColor::secondaryLabel}),
                                   APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (icons_->directory()) {
      app_indicator_set_icon_theme_path(indicator_, icons_->directory()->c_str());
    }
    app_indicator_set_title(indicator_, kAppName);
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
  }

  ~IndicatorStatusItem() override {
    if (root_ != nullptr) {
      g_signal_handlers_disconnect_by_data(root_, this);
      g_object_unref(root_);
    }
    rows_.reset();
    if (menu_ != nullptr) g_object_unref(menu_);
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(indicator_);
    g_object_unref(accelerators_);
  }

  void setTitle(const std::string& title, const Color& color, const Font&) override {
    // The panel draws the label in its own font and colour; font and colour reach the user as
    // the panel's font and, for the dim state, the dimmed icon.
    std::string label = validUtf8(title);
    app_indicator_set_label(indicator_, label.c_str(), labelGuide(label).c_str());
    app_indicator_set_title(indicator_, label.c_str());
    app_indicator_set_icon_full(indicator_, Icons::panelIconName(color), kAppName);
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

  bool hasMenu() const override { return menu_ != nullptr; }

  void setMenuItems(const std::vector<MenuItem>& items) override {
    if (rows_ == nullptr || (synced_ && items == shown_)) return;
    rows_->sync(items);
    shown_ = items;
    synced_ = true;
  }

 private:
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
  AppIndicator* indicator_ = nullptr;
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
