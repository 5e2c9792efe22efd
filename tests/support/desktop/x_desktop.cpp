/*
 * Inspects and drives another process's X windows, mostly by running xdotool and parsing its
 * output. Close requests and the clipboard use this process's own GDK display instead, so GTK must
 * be initialised before them. Windows are found by process id, searching the application and the
 * children that /proc lists for it. The waits poll through spinUntil, which keeps the default main
 * context running between looks.
 */
#include "support/desktop/x_desktop.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/desktop/desktop_support.h"

namespace dv::e2e {
namespace {

using dv::platform::testing::spinFor;
using dv::platform::testing::spinUntil;

constexpr std::chrono::seconds kDeadline{30};

// Runs xdotool with `arguments` (no shell); its standard output when it succeeded.
std::optional<std::string> xdotool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "xdotool");
  // The pointers refer into `arguments`, so they are taken after the insert, which may move the
  // strings. The closing null marks the end of the list for the spawn call.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  gchar* out = nullptr;
  gint status = 0;
  if (!g_spawn_sync(nullptr, argv.data(), nullptr,
                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL),
                    nullptr, nullptr, &out, nullptr, &status, nullptr)) {
    return std::nullopt;
  }
  std::string text = out != nullptr ? out : "";
  g_free(out);
  // A successful spawn says only that the program ran; a nonzero exit status gives nothing as
  // well.
  if (!g_spawn_check_wait_status(status, nullptr)) return std::nullopt;
  return text;
}

std::string withoutNewline(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

std::vector<pid_t> childrenOf(pid_t pid) {
  // The kernel lists children by the thread that started them.
  std::vector<pid_t> children;
  std::error_code error;
  // The error code turns a pid without a task directory into an empty list instead of an
  // exception.
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream list(task.path() / "children");
    pid_t child = 0;
    while (list >> child) children.push_back(child);
  }
  return children;
}

pid_t windowHelperOf(pid_t app) {
  for (pid_t child : childrenOf(app)) {
    char path[4096];
    const ssize_t n =
        ::readlink(("/proc/" + std::to_string(child) + "/exe").c_str(), path, sizeof path - 1);
    // readlink adds no terminator, so the string is built from `n`. A link that cannot be read, as
    // for a child that has just gone, skips that child.
    if (n <= 0) continue;
    const std::string exe(path, static_cast<std::size_t>(n));
    if (exe.ends_with("/duruduze-vav-windows")) return child;
  }
  return -1;
}

std::vector<XWindow> visibleWindows(pid_t pid) {
  // The application's windows are its window helper's, a child process; the application itself
  // is searched too, so that a window it showed itself would count as well.
  std::vector<XWindow> windows;
  std::vector<pid_t> owners = childrenOf(pid);
  owners.insert(owners.begin(), pid);
  for (pid_t owner : owners) {
    auto ids = xdotool({"search", "--onlyvisible", "--pid", std::to_string(owner)});
    // One process without a result must not hide the windows of the others.
    if (!ids) continue;
    std::istringstream lines(*ids);
    std::string id;
    while (lines >> id) {
      // A window can vanish between the search and this query; it is then left out.
      if (auto name = xdotool({"getwindowname", id})) {
        windows.push_back({id, withoutNewline(*name)});
      }
    }
  }
  return windows;
}

std::optional<XWindow> waitForWindow(pid_t pid, const std::string& title) {
  std::optional<XWindow> found;
  spinUntil(
      [&] {
        for (const XWindow& window : visibleWindows(pid)) {
          // Among several windows with this title, the last one listed is returned.
          if (window.title == title) found = window;
        }
        // Each look starts at least one xdotool process, so a miss pauses first; spinning rather
        // than sleeping keeps this process's own events handled.
        if (!found) spinFor(std::chrono::milliseconds(100));
        return found.has_value();
      },
      kDeadline);
  return found;
}

bool waitForNoWindow(pid_t pid, const std::string& title) {
  // Absence alone is enough, even if the window never appeared: a test of closing has to see the
  // window with waitForWindow first.
  return spinUntil(
      [&] {
        for (const XWindow& window : visibleWindows(pid)) {
          if (window.title == title) {
            spinFor(std::chrono::milliseconds(100));
            return false;
          }
        }
        return true;
      },
      kDeadline);
}

bool closeWindow(const XWindow& window) {
  Display* display = gdk_x11_get_default_xdisplay();
  ::Window target = static_cast<::Window>(std::stoul(window.id));
  // WM_PROTOCOLS is the message type and the delete atom its first 32-bit datum. With an empty
  // event mask, XSendEvent delivers it to the client that created the window.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  Status sent = XSendEvent(display, target, False, NoEventMask, &event);
  // XSendEvent only buffers the request, so it is flushed. The result tells that it was sent, not
  // that the window closed; waitForNoWindow can check that.
  XFlush(display);
  return sent != 0;
}

bool moveWindow(const XWindow& window, int x, int y) {
  return xdotool({"windowmove", "--sync", window.id, std::to_string(x), std::to_string(y)})
      .has_value();
}

std::optional<std::pair<int, int>> windowPosition(const XWindow& window) {
  auto shell = xdotool({"getwindowgeometry", "--shell", window.id});
  if (!shell) return std::nullopt;
  std::optional<int> x, y;
  std::istringstream lines(*shell);
  for (std::string line; std::getline(lines, line);) {
    // The output holds one NAME=value pair per line: "X=120" gives 120, and lines with other names
    // are passed over. Both coordinates must appear for a result.
    if (line.starts_with("X=")) x = std::stoi(line.substr(2));
    if (line.starts_with("Y=")) y = std::stoi(line.substr(2));
  }
  if (!x || !y) return std::nullopt;
  return std::pair{*x, *y};
}

bool pressKeys(const XWindow& window, const std::vector<std::string>& keys) {
  // No window manager runs: the input focus is given directly, and the keys then reach the
  // focused window through the XTEST extension, as typed keys do.
  if (!xdotool({"windowfocus", "--sync", window.id})) return false;
  // Clearing modifiers keeps a held key from combining with the typed ones; the delay puts 50 ms
  // between keystrokes.
  std::vector<std::string> arguments = {"key", "--clearmodifiers", "--delay", "50"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  return xdotool(arguments).has_value();
}

std::optional<std::string> clipboardText() {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  // This runs the main loop until the owner answers, so it also works while this process owns the
  // selection, and other handlers may run meanwhile.
  gchar* text = gtk_clipboard_wait_for_text(clipboard);
  if (text == nullptr) return std::nullopt;
  std::string result = text;
  g_free(text);
  return result;
}

void claimClipboard(const std::string& text) {
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(),
                         static_cast<gint>(text.size()));
}

std::optional<std::string> copyAllText(const XWindow& window) {
  const std::string sentinel = "dv-e2e: nothing copied yet";
  // Claimed before the keys are sent: otherwise a copy equal to the clipboard's earlier text could
  // not be told from no copy.
  claimClipboard(sentinel);
  if (!pressKeys(window, {"ctrl+a", "ctrl+c"})) return std::nullopt;
  std::optional<std::string> copied;
  spinUntil(
      [&] {
        copied = clipboardText();
        if (copied == sentinel) spinFor(std::chrono::milliseconds(100));
        // A clipboard without text also differs from the sentinel, so it ends the wait and the
        // result is nothing.
        return copied != sentinel;
      },
      kDeadline);
  if (copied == sentinel) return std::nullopt;
  return copied;
}

}  // namespace dv::e2e
