// A GTK module (loaded through GTK_MODULES into the window helper of an end-to-end test) that
// writes down every message dialog as it is shown: its text, its secondary text and its
// buttons' labels, one a line, in a file of its own in $DV_E2E_ALERTS. So a test reads the
// words a person sees on an alert without a screen reader.

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kFirstButton = 1000;  // the helper's answers: 1000 + the button's index
constexpr int kMostButtons = 16;

std::string textProperty(gpointer object, const char* name) {
  gchar* value = nullptr;
  g_object_get(object, name, &value, nullptr);
  std::string text = value != nullptr ? value : "";
  g_free(value);
  return text;
}

gboolean onMap(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
  GObject* widget = G_OBJECT(g_value_get_object(&values[0]));
  if (!GTK_IS_MESSAGE_DIALOG(widget)) return TRUE;
  const char* directory = std::getenv("DV_E2E_ALERTS");
  if (directory == nullptr) return TRUE;
  static int shown = 0;
  std::string record =
      textProperty(widget, "text") + "\n" + textProperty(widget, "secondary-text") + "\n";
  for (int i = 0; i < kMostButtons; ++i) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(widget), kFirstButton + i);
    if (button == nullptr) break;
    record += std::string(gtk_button_get_label(GTK_BUTTON(button))) + "\n";
  }
  // Written under a dot name and then renamed: a reader never sees half a record.
  const std::string name = std::string(directory) + "/" + std::to_string(++shown);
  const std::string partial = std::string(directory) + "/." + std::to_string(shown);
  if (FILE* file = std::fopen(partial.c_str(), "w")) {
    std::fputs(record.c_str(), file);
    std::fclose(file);
    std::rename(partial.c_str(), name.c_str());
  }
  return TRUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***) {
  g_type_class_ref(GTK_TYPE_WIDGET);  // its signals exist once its class does
  g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, onMap, nullptr, nullptr);
}
