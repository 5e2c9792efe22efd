// The report window built from the controller's layout, read back from the toolkit.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "build_info.h"
#include "platform/linux/gtk/app_icon.h"
#include "platform/linux/gtk/window_services.h"
#include "support/desktop/desktop_support.h"

namespace dv::platform::gtk {
namespace {

using testing::readFile;
using testing::spinPending;
using testing::spinUntil;

// Recognises the report window by its shape, a top-level whose child is a scrolled window, and
// ignores visibility, so a window that is built but hidden is found as well. The pointer is
// borrowed.
GtkWindow* findWindow() {
  GtkWindow* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* node = windows; node != nullptr; node = node->next) {
    GtkWindow* window = GTK_WINDOW(node->data);
    if (gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL &&
        GTK_IS_SCROLLED_WINDOW(gtk_bin_get_child(GTK_BIN(window)))) {
      found = window;
    }
  }
  g_list_free(windows);
  return found;
}

GtkScrolledWindow* scrollerOf(GtkWindow* window) {
  return GTK_SCROLLED_WINDOW(gtk_bin_get_child(GTK_BIN(window)));
}
// The text view sits directly in the scroller: GtkTextView scrolls by itself, so GTK puts no
// viewport between them.
GtkTextView* textOf(GtkWindow* window) {
  return GTK_TEXT_VIEW(gtk_bin_get_child(GTK_BIN(scrollerOf(window))));
}
// FALSE leaves out text hidden by tags. GTK allocates the result, so it is copied and then freed.
std::string textIn(GtkTextView* view) {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  std::string result(text);
  g_free(text);
  return result;
}

// 400 lines are far taller than the 480-pixel window, so there is something to scroll.
std::string longReport() {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i) + " of a long report\n";
  return text;
}

// Members are initialised in the order they are declared, and that order matters: the factory
// makes the report, and only then is there a window for findWindow to find. Destruction runs
// backwards, so the report goes before its factory.
class ReportWindowTest : public ::testing::Test {
 protected:
  std::unique_ptr<ReportWindows> windows = makeReportWindows();
  std::unique_ptr<ReportWindow> report = windows->makeReportWindow(ReportWindowLayout{});
  GtkWindow* window = findWindow();

  // Text and scroll position are set before the window is shown, for a first presentation and a
  // repeated one alike.
  void present(const std::string& title, const std::string& body) {
    report->setTitle(title);
    report->setText(body);
    report->scrollToBeginning();
    report->showAndMakeKey();
  }
};

// Nothing is shown here: the default size, policies, margins and styles can be read from widgets
// that were never mapped.
TEST_F(ReportWindowTest, BuiltHiddenFromTheLayout) {
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(report->hasWindow());
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(window)));
  int width = 0, height = 0;
  gtk_window_get_default_size(window, &width, &height);
  EXPECT_EQ(width, 680);
  EXPECT_EQ(height, 480);
  EXPECT_TRUE(gtk_window_get_resizable(window));
  EXPECT_TRUE(gtk_window_get_deletable(window));

  GtkPolicyType horizontal, vertical;
  gtk_scrolled_window_get_policy(scrollerOf(window), &horizontal, &vertical);
  // No horizontal scrolling goes with the wrap mode checked below: GTK_WRAP_WORD_CHAR breaks even
  // a single word that is too wide.
  EXPECT_EQ(horizontal, GTK_POLICY_NEVER);
  EXPECT_EQ(vertical, GTK_POLICY_AUTOMATIC);

  GtkTextView* text = textOf(window);
  EXPECT_FALSE(gtk_text_view_get_editable(text));
  EXPECT_EQ(gtk_text_view_get_wrap_mode(text), GTK_WRAP_WORD_CHAR);
  EXPECT_EQ(gtk_text_view_get_left_margin(text), 14);
  EXPECT_EQ(gtk_text_view_get_right_margin(text), 14);
  EXPECT_EQ(gtk_text_view_get_top_margin(text), 14);
  EXPECT_EQ(gtk_text_view_get_bottom_margin(text), 14);

  GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(text));
  GtkStateFlags state = gtk_style_context_get_state(style);
  GdkRGBA color;
  gtk_style_context_get_color(style, state, &color);
  // The tolerance leaves room for 8-bit colour: 0.88 rounds to 224 of 255, about 0.878.
  EXPECT_NEAR(color.red, 0.88, 0.005);
  EXPECT_NEAR(color.green, 0.88, 0.005);
  EXPECT_NEAR(color.blue, 0.88, 0.005);
  GdkRGBA* background = nullptr;
  // Boxed style values come back as copies, so the colour and the font below are freed here.
  gtk_style_context_get(style, state, "background-color", &background, nullptr);
  ASSERT_NE(background, nullptr);
  EXPECT_NEAR(background->red, 0.09, 0.005);
  EXPECT_NEAR(background->alpha, 1.0, 0.001);
  gdk_rgba_free(background);
  PangoFontDescription* font = nullptr;
  gtk_style_context_get(style, state, "font", &font, nullptr);
  ASSERT_NE(font, nullptr);
  EXPECT_STREQ(pango_font_description_get_family(font), "monospace");
  // GTK keeps font sizes in points of 1/72 inch at 96 dpi: 12.5px is 9.375pt.
  EXPECT_FALSE(pango_font_description_get_size_is_absolute(font));
  // PANGO_SCALE is 1024, so 9.375 points are exactly 9600 units and the cast loses nothing.
  EXPECT_EQ(pango_font_description_get_size(font), static_cast<int>(12.5 * 72 / 96 * PANGO_SCALE));
  pango_font_description_free(font);
}

TEST_F(ReportWindowTest, PresentShowsTitleAndTextScrolledToTheTop) {
  present("Zavorido — earnings", "Today  $1.23\nLifetime  $45.60\n");
  // Mapping happens as the main loop runs, so it has to be waited for.
  ASSERT_TRUE(spinUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); }));
  EXPECT_STREQ(gtk_window_get_title(window), "Zavorido — earnings");
  EXPECT_EQ(textIn(textOf(window)), "Today  $1.23\nLifetime  $45.60\n");

  // A long report, scrolled down by the user, then another one: it starts at the top.
  present("Zavorido — ad history", longReport());
  GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(scrollerOf(window));
  // The text view works out its height in the main loop, so the range grows after setText returns.
  // Scrolling before that would have nowhere to go.
  ASSERT_TRUE(spinUntil([&] {
    return gtk_adjustment_get_upper(vertical) > gtk_adjustment_get_page_size(vertical) + 100;
  }));
  // The adjustment clamps the value to upper minus page size, so this lands at the very bottom.
  gtk_adjustment_set_value(vertical, gtk_adjustment_get_upper(vertical));
  spinPending();
  // Without this a view that never moved would pass the check at the end.
  ASSERT_GT(gtk_adjustment_get_value(vertical), 100);
  present("Zavorido — daily", longReport() + "more\n");
  // The outcome isn't checked here. The events still pending run next, and the position is
  // compared after them, so a late layout pass that moves the view again is caught.
  spinUntil(
      [&] { return gtk_adjustment_get_value(vertical) == gtk_adjustment_get_lower(vertical); });
  spinPending();
  EXPECT_EQ(gtk_adjustment_get_value(vertical), gtk_adjustment_get_lower(vertical));
  EXPECT_STREQ(gtk_window_get_title(window), "Zavorido — daily");
}

// GTK destroys a window on a close request unless the delete event is handled. Here it must only
// be hidden, since the same pointer is used again afterwards.
TEST_F(ReportWindowTest, ClosingHidesAndTheNextPresentShowsTheSameWindow) {
  present("Zavorido — …", "Running glimmet history…");
  ASSERT_TRUE(spinUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); }));
  // Only queues the close request; the window goes once the main loop has handled it, hence the
  // wait.
  gtk_window_close(window);
  ASSERT_TRUE(spinUntil([&] { return !gtk_widget_get_visible(GTK_WIDGET(window)); }));
  EXPECT_TRUE(report->hasWindow());
  EXPECT_EQ(findWindow(), window);
  present("Zavorido — ad history", "2024-01-01 an ad\n");
  ASSERT_TRUE(spinUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); }));
  EXPECT_EQ(findWindow(), window);
  EXPECT_EQ(textIn(textOf(window)), "2024-01-01 an ad\n");
}

TEST_F(ReportWindowTest, TextThatIsNotUtf8IsShownNotDropped) {
  // sizeof counts the NUL in the middle, and the minus 1 drops the literal's own terminator. FF
  // and FE each become a U+FFFD, and the NUL disappears, joining "bytes" and "nul".
  present("Zavorido — earnings",
          std::string("ok \xff\xfe bytes\0nul", sizeof "ok \xff\xfe bytes\0nul" - 1));
  EXPECT_EQ(textIn(textOf(window)), "ok \xEF\xBF\xBD\xEF\xBF\xBD bytesnul");
}

// Windows and alerts carry the application's icon, found in the icon theme of the build tree or
// of the install the helper belongs to (the window manager shows a generic one otherwise).
TEST(AppIcon, WindowsCarryTheApplicationIconFromTheThemeBesideTheHelper) {
  const std::string svg = readFile(std::string(DV_RESOURCES_DIR) + "/icons/hicolor/scalable/apps/" +
                                   build::kAppId + ".svg")
                              .value_or("");
  ASSERT_FALSE(svg.empty());
  // The default theme is shared by the whole process, so its search path is saved here and put
  // back at the end.
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  gchar** original = nullptr;
  gint count = 0;
  gtk_icon_theme_get_search_path(theme, &original, &count);

  struct Case {
    const char* name;
    std::string helper;  // the helper's path in the prefix or build tree
    bool themed;         // the prefix holds the icon theme
  };
  // Relative to the prefix. The build tree has the helper at its root instead, yet both layouts
  // must lead to share/icons under the prefix.
  const std::string installed = std::string(build::kHelperDir) + "/" + build::kWindowHelperName;
  for (const Case& c : {Case{"build tree", build::kWindowHelperName, true},
                        Case{"install", installed, true}, Case{"no theme", installed, false}}) {
    // A new directory for each case, so the one without a theme can't find an icon written for an
    // earlier one.
    testing::TempDir prefix;
    if (c.themed) {
      const std::string apps = prefix.path() + "/share/icons/hicolor/scalable/apps";
      ASSERT_EQ(g_mkdir_with_parents(apps.c_str(), 0755), 0);
      testing::writeFile(apps + "/" + build::kAppId + ".svg", svg);
    }
    // Takes away what the previous case added to the path.
    gtk_icon_theme_set_search_path(theme, const_cast<const gchar**>(original), count);

    // Returns the theme directory it added, or nothing when the prefix has none; the default icon
    // name is set either way.
    const std::optional<std::string> added = useApplicationIcon(prefix.path() + "/" + c.helper);

    EXPECT_STREQ(gtk_window_get_default_icon_name(), build::kAppId) << c.name;
    if (!c.themed) {
      EXPECT_EQ(added, std::nullopt) << c.name;
      continue;
    }
    EXPECT_EQ(added, prefix.path() + "/share/icons") << c.name;
    GtkIconInfo* info =
        gtk_icon_theme_lookup_icon(theme, build::kAppId, 48, GTK_ICON_LOOKUP_FORCE_SIZE);
    ASSERT_NE(info, nullptr) << c.name;
    // rfind from position 0 tests for a prefix: the icon must come from this case's directory, not
    // from a theme elsewhere on the search path.
    EXPECT_EQ(std::string(gtk_icon_info_get_filename(info)).rfind(*added, 0), 0u) << c.name;
    // The lookup only names a file; loading it shows that it can be decoded.
    GdkPixbuf* pixbuf = gtk_icon_info_load_icon(info, nullptr);
    EXPECT_NE(pixbuf, nullptr) << c.name;  // what a window made now shows in its title bar
    if (pixbuf != nullptr) g_object_unref(pixbuf);
    g_object_unref(info);
  }
  gtk_icon_theme_set_search_path(theme, const_cast<const gchar**>(original), count);
  g_strfreev(original);
}

}  // namespace
}  // namespace dv::platform::gtk
