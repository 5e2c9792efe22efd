#pragma once

#include <libdbusmenu-glib/menuitem.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/linux/gio/icons.h"
#include "platform/menu_item.h"

namespace dv::platform::gio {

// Keeps the children of one exported menu item equal to a list of MenuItems. Syncing compares
// row by row: a row that can show the new item (same kind, submenu or not, same action and key)
// is updated in place, setting only the properties that changed; any other row is replaced at
// its position by a new item with a new id, and rows are appended or removed at the end. A host
// therefore sees small changes as property updates of the items it already shows, and nothing
// at all when nothing changed.
//
// Mapping: separators are separator items; rows with a state are check items; styled rows carry
// a dot of their colour as icon-data (the exported menu has no text colour); an underscore in a
// title is doubled, so it stays an underscore rather than marking a mnemonic; invalid UTF-8 is
// cleaned first. A row is enabled only when it is enabled and has an action or a submenu, as a
// menu with automatic enabling shows it.
//
// Key equivalents are not exported: no host sends the key of a shortcut it draws back as a click,
// and the GTK hosts log a critical for every shortcut row they build. An info row's TAB between
// label and value becomes ": ": Qt hosts draw what follows a TAB as a right-aligned shortcut
// column (which widens the menu by the longest value), GNOME at its own tab stops (so "Today" and
// "Lifetime" put their values at different places).
class MenuRows {
 public:
  struct Context {
    const Icons* icons;
    // An enabled row with an action was clicked. Called inside the menu item's own signal.
    std::function<void(const MenuItem& item)> chosen;
    // The host said something about a submenu (about to show it, opened, closed): the menu is
    // in use.
    std::function<void()> used;
  };

  // `parent` and `context` outlive this object.
  MenuRows(DbusmenuMenuitem* parent, const Context* context);
  ~MenuRows();
  MenuRows(const MenuRows&) = delete;
  MenuRows& operator=(const MenuRows&) = delete;

  void sync(const std::vector<MenuItem>& items);
  // The exported ids of the rows that open a submenu, in order.
  std::vector<int> submenuIds() const;

 private:
  struct Row;
  std::unique_ptr<Row> makeRow(const MenuItem& item);
  void update(Row& row, const MenuItem& item, bool fresh);
  static void onActivated(DbusmenuMenuitem* exported, guint timestamp, gpointer data);
  static gboolean onSubmenuAboutToShow(DbusmenuMenuitem* exported, gpointer data);
  static gboolean onSubmenuEvent(DbusmenuMenuitem* exported, const gchar* name, GVariant* value,
                                 guint timestamp, gpointer data);

  DbusmenuMenuitem* parent_;
  const Context* context_;
  std::vector<std::unique_ptr<Row>> rows_;
};

}  // namespace dv::platform::gio
