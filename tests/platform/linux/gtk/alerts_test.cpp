// Alerts answered the way a user would, by a response on the dialog that runModal shows.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/linux/gtk/window_services.h"

namespace dv::platform::gtk {
namespace {

// What the timer callback in runAndAnswer read from the dialog. The vectors are appended to and
// not cleared, so each run needs a fresh one.
struct Seen {
  std::string message, informative, title;
  std::vector<std::string> buttons;
  std::vector<int> responses;
  bool modal = false;
};

// Hidden dialogs are skipped, so null means that none is on screen. With several visible the last
// in GTK's list wins. The pointer is borrowed.
GtkMessageDialog* findDialog() {
  GtkMessageDialog* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* node = windows; node != nullptr; node = node->next) {
    if (GTK_IS_MESSAGE_DIALOG(node->data) && gtk_widget_get_visible(GTK_WIDGET(node->data))) {
      found = GTK_MESSAGE_DIALOG(node->data);
    }
  }
  // Only the list belongs to the caller, not the windows in it.
  g_list_free(windows);
  return found;
}

// g_object_get hands out a newly allocated copy of a string property, which is freed here; an
// unset property reads as an empty string.
std::string stringProperty(gpointer object, const char* name) {
  gchar* value = nullptr;
  g_object_get(object, name, &value, nullptr);
  std::string result = value != nullptr ? value : "";
  g_free(value);
  return result;
}

// While runModal runs, waits for its dialog, records it, and answers with `answer` (which may
// be GTK's own response for a dialog closed by the window manager).
int runAndAnswer(Alerts& alerts, const AlertSpec& alert, Seen& seen,
                 std::function<void(GtkDialog*)> answer) {
  // The callback gets the address of this local, which stays in place while runModal below blocks.
  struct Watch {
    Seen* seen;
    std::function<void(GtkDialog*)> answer;
    int polls = 0;
  } watch{&seen, std::move(answer)};
  // Has to be set up before runModal, which doesn't return until the dialog is answered; the
  // callback runs from the main loop in the meantime.
  g_timeout_add(
      50,
      [](gpointer data) -> gboolean {
        auto& watch = *static_cast<Watch*>(data);
        GtkMessageDialog* dialog = findDialog();
        // At 50 ms a poll, the 600th miss, after about 30 seconds, ends the polling.
        if (dialog == nullptr) return ++watch.polls < 600 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        Seen& seen = *watch.seen;
        seen.message = stringProperty(dialog, "text");
        seen.informative = stringProperty(dialog, "secondary-text");
        seen.title = gtk_window_get_title(GTK_WINDOW(dialog));
        seen.modal = gtk_window_get_modal(GTK_WINDOW(dialog));
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS  // the plain way to list a dialog's buttons
            GtkWidget* area = gtk_dialog_get_action_area(GTK_DIALOG(dialog));
        G_GNUC_END_IGNORE_DEPRECATIONS
        GList* children = gtk_container_get_children(GTK_CONTAINER(area));
        for (GList* node = children; node != nullptr; node = node->next) {
          // This is the label as set, with any mnemonic underscores still in it.
          seen.buttons.emplace_back(gtk_button_get_label(GTK_BUTTON(node->data)));
          // Pushed in step with the label, so responses[i] belongs to buttons[i].
          seen.responses.push_back(
              gtk_dialog_get_response_for_widget(GTK_DIALOG(dialog), GTK_WIDGET(node->data)));
        }
        g_list_free(children);
        // Comes after all the reading, because the response ends the modal run and the dialog with
        // it.
        watch.answer(GTK_DIALOG(dialog));
        return G_SOURCE_REMOVE;
      },
      &watch);
  return alerts.runModal(alert);
}

// Three buttons carry the responses 1000, 1001 and 1002 from first to last, and runModal returns
// the chosen one unchanged. The same Alerts object serves all three rounds, so one alert must
// leave nothing behind that disturbs the next.
TEST(Alerts, ButtonsInOrderAnswerOneThousandPlusTheirIndex) {
  auto alerts = makeAlerts();
  AlertSpec offer{"Update Duruduze Vav → 2.0",
                  "Installed via Homebrew? Run:\n    brew upgrade",
                  {"Download", "Copy brew command", "Cancel"}};
  for (int chosen : {1000, 1001, 1002}) {
    Seen seen;
    int result = runAndAnswer(*alerts, offer, seen,
                              [chosen](GtkDialog* dialog) { gtk_dialog_response(dialog, chosen); });
    EXPECT_EQ(result, chosen);
    EXPECT_EQ(seen.message, offer.messageText);
    EXPECT_EQ(seen.informative, offer.informativeText);
    EXPECT_EQ(seen.title, "Duruduze Vav");
    EXPECT_TRUE(seen.modal);
    EXPECT_EQ(seen.buttons, offer.buttons);
    EXPECT_EQ(seen.responses, (std::vector<int>{1000, 1001, 1002}));
  }
}

// An empty button list still needs a way out: a single OK is added and takes index 0, hence 1000.
TEST(Alerts, NoButtonsMeansOneOk) {
  auto alerts = makeAlerts();
  Seen seen;
  int result = runAndAnswer(*alerts, {"Couldn't open Terminal", "No terminal emulator found.", {}},
                            seen, [](GtkDialog* dialog) { gtk_dialog_response(dialog, 1000); });
  EXPECT_EQ(result, 1000);
  EXPECT_EQ(seen.buttons, std::vector<std::string>{"OK"});
}

// GTK_RESPONSE_DELETE_EVENT is a negative number that matches no button, so it has to be mapped.
// With two buttons the last has index 1, which gives 1001, the same answer as pressing Later.
TEST(Alerts, ClosingWithoutAButtonAnswersTheLastOne) {
  auto alerts = makeAlerts();
  Seen seen;
  AlertSpec offer{"Finish setup: install Python", "…", {"Install", "Later"}};
  int result = runAndAnswer(*alerts, offer, seen, [](GtkDialog* dialog) {
    gtk_dialog_response(dialog, GTK_RESPONSE_DELETE_EVENT);
  });
  EXPECT_EQ(result, 1001);
  EXPECT_EQ(findDialog(), nullptr);  // gone once answered
}

// GTK takes a single underscore in a mnemonic label as the mark of an access key and a double one
// as a literal underscore, so the label must hold the doubled form.
TEST(Alerts, UnderscoresInButtonsAreNotMnemonics) {
  auto alerts = makeAlerts();
  Seen seen;
  runAndAnswer(*alerts, {"m", "", {"Copy_it"}}, seen,
               [](GtkDialog* dialog) { gtk_dialog_response(dialog, 1000); });
  ASSERT_EQ(seen.buttons.size(), 1u);
  EXPECT_EQ(seen.buttons[0], "Copy__it");  // GTK shows "Copy_it"
}
}  // namespace
}  // namespace dv::platform::gtk
