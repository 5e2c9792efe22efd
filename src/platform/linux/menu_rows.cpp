#include "platform/linux/menu_rows.h"

#include <algorithm>
#include <string>

#include "platform/linux/valid_utf8.h"

namespace dv::platform::gtk {
namespace {

enum class WidgetType { separator, check, image, plain };

WidgetType widgetTypeFor(const MenuItem& item) {
  if (item.kind == MenuItemKind::separator) return WidgetType::separator;
  if (item.state) return WidgetType::check;  // a check item has no room for an icon
  if (item.style) return WidgetType::image;
  return WidgetType::plain;
}

bool selectable(const MenuItem& item) {
  return item.enabled && (!item.action.empty() || !item.submenu.empty());
}

// Colours for hosts that draw the GTK menu itself (the fallback tray icon); the exported menu
// takes the text without markup and shows the row's coloured dot instead.
const char* markupColor(SystemColor color) {
  switch (color) {
    case SystemColor::green:
      return "#2ea043";
    case SystemColor::yellow:
      return "#c99a06";
    case SystemColor::red:
      return "#e5484d";
    case SystemColor::secondaryLabel:
      return "#8e8e93";
    case SystemColor::label:
      break;
  }
  return nullptr;
}

guint keyvalFor(const std::string& key) {
  if (key.size() != 1) return 0;
  return gdk_unicode_to_keyval(static_cast<guint32>(static_cast<unsigned char>(key[0])));
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
// GtkImageMenuItem is deprecated, but it is the one kind of item whose icon the exported menu
// carries (as icon-data), and the header's and update entries' colour travels in that icon.
GtkWidget* newImageItem() {
  GtkWidget* item = gtk_image_menu_item_new_with_label("");
  gtk_image_menu_item_set_image(GTK_IMAGE_MENU_ITEM(item), gtk_image_new());
  gtk_image_menu_item_set_always_show_image(GTK_IMAGE_MENU_ITEM(item), TRUE);
  return item;
}
GtkImage* imageOf(GtkWidget* item) {
  return GTK_IMAGE(gtk_image_menu_item_get_image(GTK_IMAGE_MENU_ITEM(item)));
}
G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace

struct MenuRows::Row {
  WidgetType type;
  GtkWidget* widget = nullptr;  // one reference of our own; the shell holds another
  const Context* context = nullptr;
  MenuItem item;  // what the widget shows now
  gulong handler = 0;
  std::unique_ptr<MenuRows> submenu;

  ~Row() {
    if (handler != 0) g_signal_handler_disconnect(widget, handler);
    submenu.reset();
    gtk_widget_destroy(widget);  // leaves the shell, taking its submenu along
    g_object_unref(widget);
  }
};

MenuRows::MenuRows(GtkMenuShell* shell, const Context* context)
    : shell_(shell), context_(context) {}

MenuRows::~MenuRows() {
  while (!rows_.empty()) rows_.pop_back();
}

void MenuRows::sync(const std::vector<MenuItem>& items) {
  std::size_t common = std::min(rows_.size(), items.size());
  for (std::size_t i = 0; i < common; ++i) {
    Row& row = *rows_[i];
    if (row.item == items[i]) continue;
    // A row that now stands for another entry gets a new widget, and with it a new exported id:
    // a host clicking from the layout it held before then reaches nothing rather than the wrong
    // action. The shortcut is part of that too: libdbusmenu-gtk never withdraws an exported
    // shortcut once its accelerator is gone, so a row cannot lose its key in place.
    if (row.type == widgetTypeFor(items[i]) &&
        row.item.submenu.empty() == items[i].submenu.empty() &&
        row.item.action == items[i].action && row.item.keyEquivalent == items[i].keyEquivalent) {
      update(row, items[i], false);
      continue;
    }
    auto replacement = makeRow(items[i]);
    gtk_menu_shell_insert(shell_, replacement->widget, static_cast<gint>(i));
    rows_[i] = std::move(replacement);  // the old row leaves the shell here
  }
  for (std::size_t i = common; i < items.size(); ++i) {
    auto row = makeRow(items[i]);
    gtk_menu_shell_append(shell_, row->widget);
    rows_.push_back(std::move(row));
  }
  while (rows_.size() > items.size()) rows_.pop_back();
}

std::unique_ptr<MenuRows::Row> MenuRows::makeRow(const MenuItem& item) {
  auto row = std::make_unique<Row>();
  row->type = widgetTypeFor(item);
  row->context = context_;
  switch (row->type) {
    case WidgetType::separator:
      row->widget = gtk_separator_menu_item_new();
      break;
    case WidgetType::check:
      row->widget = gtk_check_menu_item_new_with_label("");
      break;
    case WidgetType::image:
      row->widget = newImageItem();
      break;
    case WidgetType::plain:
      row->widget = gtk_menu_item_new_with_label("");
      break;
  }
  g_object_ref_sink(row->widget);
  update(*row, item, true);
  if (row->type != WidgetType::separator) {
    row->handler = g_signal_connect(row->widget, "activate", G_CALLBACK(onActivate), row.get());
  }
  gtk_widget_show(row->widget);
  return row;
}

void MenuRows::update(Row& row, const MenuItem& item, bool fresh) {
  const MenuItem& old = row.item;
  GtkWidget* widget = row.widget;
  if (row.type == WidgetType::separator) {
    row.item = item;
    return;
  }

  if (fresh || item.title != old.title || item.style != old.style) {
    GtkLabel* label = GTK_LABEL(gtk_bin_get_child(GTK_BIN(widget)));
    std::string title = validUtf8(item.title);
    const char* color = item.style ? markupColor(item.style->color.system) : nullptr;
    if (color != nullptr) {
      gchar* markup =
          g_markup_printf_escaped("<span foreground=\"%s\">%s</span>", color, title.c_str());
      gtk_label_set_markup(label, markup);
      g_free(markup);
    } else {
      gtk_label_set_text(label, title.c_str());
    }
  }
  if (row.type == WidgetType::image && (fresh || item.style != old.style)) {
    GdkPixbuf* dot = item.style ? context_->icons->menuDot(item.style->color) : nullptr;
    if (dot != nullptr) {
      gtk_image_set_from_pixbuf(imageOf(widget), dot);
    } else {
      gtk_image_clear(imageOf(widget));
    }
  }
  if (fresh || selectable(item) != selectable(old)) {
    gtk_widget_set_sensitive(widget, selectable(item));
  }
  if (row.type == WidgetType::check) {
    gboolean on = item.state == MenuItemState::on;
    if (gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget)) != on) {
      // Setting the state emits "activate"; that is not a choice made by the user.
      if (row.handler != 0) g_signal_handler_block(widget, row.handler);
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), on);
      if (row.handler != 0) g_signal_handler_unblock(widget, row.handler);
    }
  }
  if (fresh) {  // a changed key gets a new row (see sync)
    if (guint after = keyvalFor(item.keyEquivalent)) {
      gtk_widget_add_accelerator(widget, "activate", context_->accelerators, after,
                                 GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE);
    }
  }
  if (fresh || item.toolTip != old.toolTip) {
    gtk_widget_set_tooltip_text(widget, item.toolTip ? validUtf8(*item.toolTip).c_str() : nullptr);
  }
  if (!item.submenu.empty()) {
    if (!row.submenu) {
      GtkWidget* shell = gtk_menu_new();
      gtk_menu_set_accel_group(GTK_MENU(shell), context_->accelerators);
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), shell);
      row.submenu = std::make_unique<MenuRows>(GTK_MENU_SHELL(shell), context_);
    }
    row.submenu->sync(item.submenu);
  }
  row.item = item;
}

void MenuRows::onActivate(GtkMenuItem* widget, gpointer data) {
  Row& row = *static_cast<Row*>(data);
  // Submenu parents are activated when their submenu opens; that is no choice either.
  if (!row.item.submenu.empty() || !selectable(row.item)) return;
  if (row.type == WidgetType::check) {
    // GTK has already flipped the mark. The row keeps showing the state it was given until
    // the next sync says otherwise, so that the widget and `row.item` never disagree.
    gboolean on = row.item.state == MenuItemState::on;
    g_signal_handler_block(widget, row.handler);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), on);
    g_signal_handler_unblock(widget, row.handler);
  }
  row.context->chosen(row.item);
}

}  // namespace dv::platform::gtk
