// Alerts are GtkMessageDialogs run modally (gtk_dialog_run spins a nested main loop, so the
// main queue and timers keep running behind it). Buttons keep their order; button i answers
// 1000 + i. The first button is the default, as the Return key expects.

#include <gtk/gtk.h>

#include <string>

#include "i18n/i18n.h"
#include "platform/linux/glib/app_identity.h"
#include "platform/linux/glib/valid_utf8.h"
#include "platform/linux/gtk/window_services.h"

namespace dv::platform::gtk {
namespace {

constexpr int kFirstButton = kFirstAlertButton;

// Button labels are read with mnemonics: a literal underscore is written twice.
std::string withoutMnemonics(const std::string& label) {
  std::string escaped;
  for (char c : label) {
    if (c == '_') escaped += '_';
    escaped += c;
  }
  return escaped;
}

class DialogAlerts final : public Alerts {
 public:
  int runModal(const AlertSpec& alert) override {
    // Informative texts can carry the system's own messages: shown, whatever their bytes.
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s",
                               glib::validUtf8(alert.messageText).c_str());
    if (!alert.informativeText.empty()) {
      gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                               glib::validUtf8(alert.informativeText).c_str());
    }
    gtk_window_set_title(GTK_WINDOW(dialog), glib::kAppName);
    // No parent window to sit on: keep it where the user sees it.
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);

    int buttons = static_cast<int>(alert.buttons.size());
    if (buttons == 0) {
      // TRANSLATORS: the button of an alert that offers no choice.
      gtk_dialog_add_button(GTK_DIALOG(dialog), _("OK"), kFirstButton);
      buttons = 1;
    } else {
      for (int i = 0; i < buttons; ++i) {
        gtk_dialog_add_button(GTK_DIALOG(dialog),
                              withoutMnemonics(glib::validUtf8(alert.buttons[i])).c_str(),
                              kFirstButton + i);
      }
    }
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kFirstButton);

    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    if (response >= kFirstButton && response < kFirstButton + buttons) return response;
    // Closed without a button (window manager, Escape): the last button, which by convention
    // is the one that leaves things as they are ("Later", "OK").
    return kFirstButton + buttons - 1;
  }
};

}  // namespace

std::unique_ptr<Alerts> makeAlerts() {
  return std::make_unique<DialogAlerts>();
}

}  // namespace dv::platform::gtk
