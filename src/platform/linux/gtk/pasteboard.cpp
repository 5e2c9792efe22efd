// The general pasteboard is the CLIPBOARD selection. An X11 or Wayland selection lives only as
// long as its owner, so the text is handed to the clipboard manager at once (where one runs);
// where none runs, the window helper stays to serve it (see main.cpp) until another
// application owns the clipboard.

#include <gtk/gtk.h>

#include "platform/linux/gtk/window_services.h"

namespace dv::platform::gtk {
namespace {

class ClipboardPasteboard final : public Pasteboard {
 public:
  // Gives up what we hold; another application's content is not ours to remove.
  void clearContents() override { gtk_clipboard_clear(clipboard()); }

  void setString(const std::string& text) override {
    GtkClipboard* board = clipboard();
    gtk_clipboard_set_text(board, text.c_str(), static_cast<gint>(text.size()));
    gtk_clipboard_set_can_store(board, nullptr, 0);
    gtk_clipboard_store(board);
  }

 private:
  static GtkClipboard* clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }
};

}  // namespace

bool ownsClipboard() {
  // GTK serves the selection from a window of its own. GDK also knows other clients' windows
  // that asked it for a selection (as foreign windows), and one of those may own it now.
  GdkWindow* owner = gdk_selection_owner_get(GDK_SELECTION_CLIPBOARD);
  return owner != nullptr && gdk_window_get_window_type(owner) != GDK_WINDOW_FOREIGN;
}

std::unique_ptr<Pasteboard> makePasteboard() {
  return std::make_unique<ClipboardPasteboard>();
}

}  // namespace dv::platform::gtk
