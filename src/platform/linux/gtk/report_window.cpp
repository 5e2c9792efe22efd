// The report window: a GtkWindow holding a GtkScrolledWindow holding a read-only GtkTextView,
// built once from the controller's layout and reused for every report.
//
// Sizes: the layout is in points, where a point is one logical pixel (as on macOS, where a
// point is a pixel at standard density). GTK's logical pixels scale the same way, so 680 x 480
// points is a 680 x 480 window, the 14-point inset is 14 pixels, and the 12.5-point font is set
// as 12.5px in CSS (CSS "pt" would mean 96/72 px and draw the text a third larger).

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/glib/gobject_ptr.h"
#include "platform/linux/glib/valid_utf8.h"
#include "platform/linux/gtk/long_lines.h"
#include "platform/linux/gtk/present_window.h"
#include "platform/linux/gtk/window_services.h"

namespace dv::platform::gtk {
namespace {

int pixels(double points) {
  return static_cast<int>(std::lround(points));
}

std::string cssGrey(const Grey& grey) {
  int level = static_cast<int>(std::lround(std::clamp(grey.white, 0.0, 1.0) * 255.0));
  return "rgb(" + std::to_string(level) + "," + std::to_string(level) + "," +
         std::to_string(level) + ")";
}

std::string styleSheet(const ReportWindowLayout& layout) {
  std::string background = cssGrey(layout.background);
  // Not std::to_string: GTK sets the user's locale, which may write 12,5.
  char size[G_ASCII_DTOSTR_BUF_SIZE];
  g_ascii_formatd(size, sizeof size, "%.2f", layout.fontSize > 0 ? layout.fontSize : 12.5);
  std::string family = layout.monospaced ? "monospace" : "sans-serif";
  return "scrolledwindow, textview, textview text {"
         " background-color: " +
         background +
         "; }\n"
         "textview, textview text { color: " +
         cssGrey(layout.text) +
         ";"
         " font-family: " +
         family + "; font-size: " + std::string(size) + "px; font-weight: normal; }\n";
}

class TextReportWindow final : public ReportWindow {
 public:
  TextReportWindow(const ReportWindowLayout& layout, std::optional<WindowPlacement> placement,
                   std::function<void(const WindowPlacement&)> onHidden)
      : hidesOnClose_(layout.hidesOnClose), placement_(placement), onHidden_(std::move(onHidden)) {
    window_ = glib::GObjectPtr<GtkWindow>::retain(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
    gtk_window_set_default_size(window_.get(), pixels(layout.width), pixels(layout.height));
    gtk_window_set_position(window_.get(), GTK_WIN_POS_CENTER);  // the first showing only
    gtk_window_set_resizable(window_.get(), layout.resizable);
    gtk_window_set_deletable(window_.get(), layout.closable);
    gtk_window_set_decorated(window_.get(), layout.titled);
    g_signal_connect(window_.get(), "delete-event", G_CALLBACK(onDelete), this);
    g_signal_connect(window_.get(), "destroy", G_CALLBACK(onDestroy), this);
    g_signal_connect(window_.get(), "key-press-event", G_CALLBACK(onKey), this);

    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(
        GTK_SCROLLED_WINDOW(scroller),
        layout.horizontalScroller ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER,
        layout.verticalScroller ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER);

    text_ = GTK_TEXT_VIEW(gtk_text_view_new());
    gtk_text_view_set_editable(text_, layout.editable);
    gtk_text_view_set_cursor_visible(text_, layout.editable);
    gtk_text_view_set_monospace(text_, layout.monospaced);
    // Wrapping at the view's width is what keeps the horizontal scroller away.
    gtk_text_view_set_wrap_mode(text_,
                                layout.wrapsAtViewWidth ? GTK_WRAP_WORD_CHAR : GTK_WRAP_NONE);
    gtk_text_view_set_left_margin(text_, pixels(layout.insetHorizontal));
    gtk_text_view_set_right_margin(text_, pixels(layout.insetHorizontal));
    gtk_text_view_set_top_margin(text_, pixels(layout.insetVertical));
    gtk_text_view_set_bottom_margin(text_, pixels(layout.insetVertical));
    // A read-only view keeps its selection: the report can be copied.

    const auto css = glib::GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
    gtk_css_provider_load_from_data(css.get(), styleSheet(layout).c_str(), -1, nullptr);
    for (GtkWidget* widget : {scroller, GTK_WIDGET(text_)}) {
      gtk_style_context_add_provider(gtk_widget_get_style_context(widget),
                                     GTK_STYLE_PROVIDER(css.get()),
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }

    gtk_container_add(GTK_CONTAINER(scroller), GTK_WIDGET(text_));
    gtk_container_add(GTK_CONTAINER(window_.get()), scroller);
    gtk_widget_show_all(scroller);
  }

  ~TextReportWindow() override {
    if (window_) {
      g_signal_handlers_disconnect_by_data(window_.get(), this);
      gtk_widget_destroy(GTK_WIDGET(window_.get()));
      window_.reset();
    }
  }

  bool hasWindow() const override { return window_.get() != nullptr; }

  void setTitle(const std::string& title) override {
    if (window_) gtk_window_set_title(window_.get(), glib::validUtf8(title).c_str());
  }

  void setText(const std::string& text) override {
    if (text_ == nullptr) return;
    std::string shown = breakLongLines(glib::validUtf8(cutLongText(text)));
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(text_), shown.c_str(),
                             static_cast<gint>(shown.size()));
  }

  void scrollToBeginning() override {
    if (text_ == nullptr) return;
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(text_);
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(buffer, &start);
    gtk_text_buffer_place_cursor(buffer, &start);
    // Line heights of new text are measured later; scroll_to_mark waits for that, the
    // adjustment takes effect now.
    gtk_text_view_scroll_to_mark(text_, gtk_text_buffer_get_insert(buffer), 0.0, FALSE, 0, 0);
    if (GtkAdjustment* vertical = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(text_))) {
      gtk_adjustment_set_value(vertical, gtk_adjustment_get_lower(vertical));
    }
  }

  bool isVisible() const override {
    return window_ && gtk_widget_get_visible(GTK_WIDGET(window_.get()));
  }

  void showAndMakeKey() override {
    if (!window_) return;
    if (!gtk_widget_get_visible(GTK_WIDGET(window_.get())) && placement_) {
      gtk_window_move(window_.get(), placement_->x, placement_->y);
      gtk_window_resize(window_.get(), placement_->width, placement_->height);
    }
    gtk_widget_show(GTK_WIDGET(window_.get()));
    presentWindow(window_.get());
  }

 private:
  // Closing hides the window; where the user put it and how large is remembered so that the
  // next report shows it there again.
  static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<TextReportWindow*>(data);
    if (!self->hidesOnClose_) return FALSE;
    WindowPlacement p{};
    gtk_window_get_position(self->window_.get(), &p.x, &p.y);
    gtk_window_get_size(self->window_.get(), &p.width, &p.height);
    self->placement_ = p;
    if (self->onHidden_) self->onHidden_(p);
    gtk_widget_hide(GTK_WIDGET(self->window_.get()));
    return TRUE;
  }

  // Escape and Ctrl+W close the window as its close button does (and so only when it has one).
  static gboolean onKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* self = static_cast<TextReportWindow*>(data);
    const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    const bool escape = event->keyval == GDK_KEY_Escape && modifiers == 0;
    const bool ctrlW =
        (event->keyval == GDK_KEY_w || event->keyval == GDK_KEY_W) && modifiers == GDK_CONTROL_MASK;
    if (!escape && !ctrlW) return FALSE;
    if (gtk_window_get_deletable(self->window_.get())) gtk_window_close(self->window_.get());
    return TRUE;
  }

  static void onDestroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<TextReportWindow*>(data);
    self->window_.reset();
    self->text_ = nullptr;
  }

  const bool hidesOnClose_;
  glib::GObjectPtr<GtkWindow> window_;
  GtkTextView* text_ = nullptr;
  std::optional<WindowPlacement> placement_;
  const std::function<void(const WindowPlacement&)> onHidden_;
};

class TextReportWindows final : public ReportWindows {
 public:
  std::unique_ptr<ReportWindow> makeReportWindow(const ReportWindowLayout& layout) override {
    return std::make_unique<TextReportWindow>(layout, std::nullopt, nullptr);
  }
};

}  // namespace

std::unique_ptr<ReportWindow> makePlacedReportWindow(
    const ReportWindowLayout& layout, std::optional<WindowPlacement> placement,
    std::function<void(const WindowPlacement&)> onHidden) {
  return std::make_unique<TextReportWindow>(layout, placement, std::move(onHidden));
}

std::unique_ptr<ReportWindows> makeReportWindows() {
  return std::make_unique<TextReportWindows>();
}

}  // namespace dv::platform::gtk
