/*
 * Turns a list of MenuItems into live dbusmenu items and carries clicks back. sync walks the list
 * by position and either updates a row in place or has makeRow build one; update in turn syncs a
 * nested MenuRows for a submenu, so one call reaches the whole tree. Signals arrive with the Row
 * as their data and go on to the callbacks of the Context that all levels share. A Row's
 * destructor takes its item out of the menu, so dropping a row from rows_ is all that removal
 * needs.
 */
#include "platform/linux/gio/menu_rows.h"

#include <libdbusmenu-glib/client.h>

#include <algorithm>
#include <string>

#include "platform/linux/glib/gobject_ptr.h"
#include "platform/linux/glib/valid_utf8.h"

namespace dv::platform::gio {
namespace {

enum class RowType { separator, check, standard };

// The separator kind wins over a state: a separator that carries one is still a separator.
RowType rowTypeFor(const MenuItem& item) {
  if (item.kind == MenuItemKind::separator) return RowType::separator;
  if (item.state) return RowType::check;
  return RowType::standard;
}

// dbusmenu labels mark a mnemonic with an underscore; a doubled one is a plain underscore.
std::string exportedLabel(const MenuItem& item) {
  std::string clean = glib::validUtf8(item.title);
  std::string label;
  // The extra byte is for the TAB that grows into two characters; doubled underscores may still
  // make the string grow.
  label.reserve(clean.size() + 1);
  // Starting as true for other kinds leaves their TABs alone. In an info row only the first TAB is
  // replaced: "Disk_A", TAB, "5" becomes "Disk__A: 5", and a later TAB is copied as it is.
  bool separated = item.kind != MenuItemKind::info;
  for (char c : clean) {
    if (c == '_') label += '_';
    if (c == '\t' && !separated) {
      label += ": ";
      separated = true;
      continue;
    }
    label += c;
  }
  return label;
}

void setBool(DbusmenuMenuitem* exported, const char* property, bool value) {
  dbusmenu_menuitem_property_set_bool(exported, property, value ? TRUE : FALSE);
}

}  // namespace

// Signal handlers keep the address of a Row, so rows are held by pointer and stay put when rows_
// grows.
struct MenuRows::Row {
  RowType type;
  glib::GObjectPtr<DbusmenuMenuitem>
      exported;  // one reference of our own; the parent holds another
  DbusmenuMenuitem* parent = nullptr;
  const Context* context = nullptr;
  MenuItem item;  // what the exported item shows now
  std::unique_ptr<MenuRows> submenu;

  ~Row() {
    // The order matters. Handlers go first, since they point at this row; then the submenu, whose
    // rows remove themselves from the exported item and need it alive; only then does the item
    // leave its parent.
    g_signal_handlers_disconnect_by_data(exported.get(), this);
    submenu.reset();
    dbusmenu_menuitem_child_delete(parent, exported.get());
  }
};

MenuRows::MenuRows(DbusmenuMenuitem* parent, const Context* context)
    : parent_(parent), context_(context) {}

MenuRows::~MenuRows() {
  while (!rows_.empty()) rows_.pop_back();
}

void MenuRows::sync(const std::vector<MenuItem>& items) {
  // With 5 rows and 3 items, the first 3 are compared, nothing is appended and the last 2 are
  // popped; with 3 rows and 5 items, items 3 and 4 are appended.
  std::size_t common = std::min(rows_.size(), items.size());
  for (std::size_t i = 0; i < common; ++i) {
    Row& row = *rows_[i];
    if (row.item == items[i]) continue;
    // A row that now stands for another entry gets a new item, and with it a new id: a host
    // clicking from the layout it held before then reaches nothing rather than the wrong action.
    // The key is part of that: a row with another key stands for another entry.
    if (row.type == rowTypeFor(items[i]) && row.item.submenu.empty() == items[i].submenu.empty() &&
        row.item.action == items[i].action && row.item.keyEquivalent == items[i].keyEquivalent) {
      update(row, items[i], false);
      continue;
    }
    auto replacement = makeRow(items[i]);
    // The new item goes in at i and pushes the old one to i + 1 until the assignment below
    // destroys the old row; then menu positions match rows_ again.
    dbusmenu_menuitem_child_add_position(parent_, replacement->exported.get(),
                                         static_cast<guint>(i));
    rows_[i] = std::move(replacement);  // the old row leaves the menu here
  }
  for (std::size_t i = common; i < items.size(); ++i) {
    auto row = makeRow(items[i]);
    dbusmenu_menuitem_child_append(parent_, row->exported.get());
    rows_.push_back(std::move(row));
  }
  while (rows_.size() > items.size()) rows_.pop_back();
}

std::vector<int> MenuRows::submenuIds() const {
  std::vector<int> ids;
  for (const auto& row : rows_) {
    if (row->submenu) ids.push_back(dbusmenu_menuitem_get_id(row->exported.get()));
  }
  return ids;
}

// The row comes back complete but not yet in the menu: the caller must add its item to parent_.
std::unique_ptr<MenuRows::Row> MenuRows::makeRow(const MenuItem& item) {
  auto row = std::make_unique<Row>();
  row->type = rowTypeFor(item);
  row->exported = glib::GObjectPtr<DbusmenuMenuitem>::adopt(dbusmenu_menuitem_new());
  row->parent = parent_;
  row->context = context_;
  switch (row->type) {
    case RowType::separator:
      dbusmenu_menuitem_property_set(row->exported.get(), DBUSMENU_MENUITEM_PROP_TYPE,
                                     DBUSMENU_CLIENT_TYPES_SEPARATOR);
      break;
    case RowType::check:
      dbusmenu_menuitem_property_set(row->exported.get(), DBUSMENU_MENUITEM_PROP_TOGGLE_TYPE,
                                     DBUSMENU_MENUITEM_TOGGLE_CHECK);
      break;
    case RowType::standard:
      break;
  }
  // The row's item is still default-made, so a value equal to the default would look unchanged;
  // fresh makes update set it anyway.
  update(*row, item, true);
  if (row->type != RowType::separator) {
    g_signal_connect(row->exported.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                     G_CALLBACK(onActivated), row.get());
  }
  return row;
}

void MenuRows::update(Row& row, const MenuItem& item, bool fresh) {
  // This refers to the row's own item, so row.item may be overwritten only after the last
  // comparison.
  const MenuItem& old = row.item;
  DbusmenuMenuitem* exported = row.exported.get();
  if (row.type == RowType::separator) {
    row.item = item;
    return;
  }

  if (fresh || item.title != old.title) {
    dbusmenu_menuitem_property_set(exported, DBUSMENU_MENUITEM_PROP_LABEL,
                                   exportedLabel(item).c_str());
  }
  if (fresh || item.style != old.style) {
    // A null dot is treated like no style: an icon set earlier is removed.
    const std::string* dot = item.style ? context_->icons->menuDot(item.style->color) : nullptr;
    if (dot != nullptr) {
      dbusmenu_menuitem_property_set_byte_array(exported, DBUSMENU_MENUITEM_PROP_ICON_DATA,
                                                reinterpret_cast<const guchar*>(dot->data()),
                                                dot->size());
    } else if (!fresh) {
      dbusmenu_menuitem_property_remove(exported, DBUSMENU_MENUITEM_PROP_ICON_DATA);
    }
  }
  if (fresh || isSelectable(item) != isSelectable(old)) {
    setBool(exported, DBUSMENU_MENUITEM_PROP_ENABLED, isSelectable(item));
  }
  if (row.type == RowType::check && (fresh || item.state != old.state)) {
    // Any state other than on shows as unchecked.
    dbusmenu_menuitem_property_set_int(exported, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                       item.state == MenuItemState::on
                                           ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED
                                           : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED);
  }
  if (fresh || item.toolTip != old.toolTip) {
    // The protocol has no tooltip; the accessible description is where hosts may find it.
    if (item.toolTip) {
      dbusmenu_menuitem_property_set(exported, DBUSMENU_MENUITEM_PROP_ACCESSIBLE_DESC,
                                     glib::validUtf8(*item.toolTip).c_str());
    } else if (!fresh) {
      dbusmenu_menuitem_property_remove(exported, DBUSMENU_MENUITEM_PROP_ACCESSIBLE_DESC);
    }
  }
  // There is no branch for a submenu that became empty, because sync replaces such a row instead
  // of updating it.
  if (!item.submenu.empty()) {
    if (!row.submenu) {
      dbusmenu_menuitem_property_set(exported, DBUSMENU_MENUITEM_PROP_CHILD_DISPLAY,
                                     DBUSMENU_MENUITEM_CHILD_DISPLAY_SUBMENU);
      // Made once per row, so the two handlers below are connected once; later updates only sync
      // the rows inside.
      row.submenu = std::make_unique<MenuRows>(exported, context_);
      g_signal_connect(exported, DBUSMENU_MENUITEM_SIGNAL_ABOUT_TO_SHOW,
                       G_CALLBACK(onSubmenuAboutToShow), &row);
      g_signal_connect(exported, DBUSMENU_MENUITEM_SIGNAL_EVENT, G_CALLBACK(onSubmenuEvent), &row);
    }
    row.submenu->sync(item.submenu);
  }
  row.item = item;
}

gboolean MenuRows::onSubmenuAboutToShow(DbusmenuMenuitem*, gpointer data) {
  const Context& context = *static_cast<Row*>(data)->context;
  if (context.used) context.used();
  return FALSE;
}

// The event's name is not looked at: each one counts as use.
gboolean MenuRows::onSubmenuEvent(DbusmenuMenuitem*, const gchar*, GVariant*, guint,
                                  gpointer data) {
  const Context& context = *static_cast<Row*>(data)->context;
  if (context.used) context.used();
  return FALSE;  // the default handler still turns "clicked" into item-activated
}

void MenuRows::onActivated(DbusmenuMenuitem*, guint, gpointer data) {
  Row& row = *static_cast<Row*>(data);
  // Hosts send "clicked" for disabled rows and submenu parents too; neither is a choice.
  if (!row.item.submenu.empty() || !isSelectable(row.item)) return;
  // Unlike used, chosen is called without a check, so it must be set. It receives the row's own
  // item, which is valid only while the row exists.
  row.context->chosen(row.item);
}

}  // namespace dv::platform::gio
