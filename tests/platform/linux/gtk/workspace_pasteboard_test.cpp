// Links reach the default handler that GIO finds for them; the clipboard is served over X.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/linux/gio/linux_services.h"
#include "platform/linux/gtk/window_services.h"
#include "support/desktop/desktop_support.h"

namespace dv::platform::gtk {
namespace {

using gio::makeWorkspace;
using testing::readFields;
using testing::spinUntil;
using testing::writeFile;

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// A browser stand-in registered as the https handler under this run's XDG directories (set
// up by run-under-xvfb.sh); it records its arguments, NUL-separated.
class WorkspaceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string applications = env("XDG_DATA_HOME") + "/applications";
    ::mkdir(env("XDG_DATA_HOME").c_str(), 0755);
    ::mkdir(applications.c_str(), 0755);
    std::string browser = env("HOME") + "/fake-browser";
    writeFile(browser,
              "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$HOME/opened.$$\"\nmv \"$HOME/opened.$$\" "
              "\"$HOME/opened\"\n",
              0755);
    writeFile(applications + "/fake-browser.desktop",
              "[Desktop Entry]\nType=Application\nName=Fake browser\nExec=" + browser +
                  " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
    writeFile(env("XDG_CONFIG_HOME") + "/mimeapps.list",
              "[Default Applications]\nx-scheme-handler/https=fake-browser.desktop\n"
              "x-scheme-handler/http=fake-browser.desktop\n");
  }
  std::string record = env("HOME") + "/opened";
  void SetUp() override { ::unlink(record.c_str()); }
};

TEST_F(WorkspaceTest, UrlReachesTheDefaultHandlerAsOneArgument) {
  auto workspace = makeWorkspace();
  for (const std::string& url : {std::string("https://zavorido.app"),
                                 std::string("https://example.com/ad?x=1&y=$(touch pwned);'q'")}) {
    ::unlink(record.c_str());
    EXPECT_TRUE(workspace->openURL(url).ok()) << url;
    ASSERT_TRUE(spinUntil([&] { return !readFields(record).empty(); })) << url;
    EXPECT_EQ(readFields(record), std::vector<std::string>{url});
  }
  EXPECT_FALSE(testing::readFile(env("HOME") + "/pwned").has_value());
}

TEST_F(WorkspaceTest, NoHandlerIsAnAnswerNotAFailure) {
  EXPECT_FALSE(makeWorkspace()->openURL("dv-unknown-scheme://nothing").ok());
}

std::optional<std::string> readClipboardFromAnotherConnection() {
  // A second connection to the X server is another client as far as X is concerned: the text
  // has to travel through the selection, as it does to any other application. Opened once and
  // kept (GDK does not give everything back when a display closes).
  static GdkDisplay* other = gdk_display_open(gdk_display_get_name(gdk_display_get_default()));
  if (other == nullptr) return std::nullopt;
  gchar* text =
      gtk_clipboard_wait_for_text(gtk_clipboard_get_for_display(other, GDK_SELECTION_CLIPBOARD));
  std::optional<std::string> result;
  if (text != nullptr) result = text;
  g_free(text);
  return result;
}

TEST(Pasteboard, TextRoundTripsThroughTheClipboardSelection) {
  auto pasteboard = makePasteboard();
  pasteboard->clearContents();
  pasteboard->setString("brew upgrade --cask duruduze-vav");
  EXPECT_EQ(readClipboardFromAnotherConnection(), "brew upgrade --cask duruduze-vav");
  pasteboard->clearContents();
  pasteboard->setString("Zavorido · $1.23 → ⬆");
  EXPECT_EQ(readClipboardFromAnotherConnection(), "Zavorido · $1.23 → ⬆");
  pasteboard->clearContents();
  EXPECT_EQ(readClipboardFromAnotherConnection(), std::nullopt);
}

}  // namespace
}  // namespace dv::platform::gtk
