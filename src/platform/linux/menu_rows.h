#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/linux/icons.h"
#include "platform/menu_item.h"

namespace dv::platform::gtk {

// Keeps the rows of one GtkMenuShell equal to a list of MenuItems. Syncing compares row by row:
// a row whose widget can show the new item (same kind of widget, submenu or not) is updated in
// place, touching only what changed; any other row is replaced at its position, and rows are
// appended or removed at the end. The exported menu therefore sees small changes as property
// updates of the items it already shows, and nothing at all when nothing changed.
//
// Mapping: separators are separator items; rows with a state are real check items; styled rows
// carry a dot of their colour as icon (the exported menu drops text colour) and, for hosts that
// draw the GTK menu themselves, coloured markup; key equivalents are Ctrl accelerators; titles
// are plain labels, so an underscore is an underscore. A row is selectable only when it is
// enabled and has an action or a submenu, as a menu with automatic enabling shows it.
class MenuRows {
 public:
  struct Context {
    GtkAccelGroup* accelerators;
    const Icons* icons;
    // An enabled row with an action was chosen. Called inside the widget's activate signal.
    std::function<void(const MenuItem& item)> chosen;
  };

  // `shell` and `context` outlive this object.
  MenuRows(GtkMenuShell* shell, const Context* context);
  ~MenuRows();
  MenuRows(const MenuRows&) = delete;
  MenuRows& operator=(const MenuRows&) = delete;

  void sync(const std::vector<MenuItem>& items);

 private:
  struct Row;
  std::unique_ptr<Row> makeRow(const MenuItem& item);
  void update(Row& row, const MenuItem& item, bool fresh);
  static void onActivate(GtkMenuItem* widget, gpointer data);

  GtkMenuShell* shell_;
  const Context* context_;
  std::vector<std::unique_ptr<Row>> rows_;
};

}  // namespace dv::platform::gtk
