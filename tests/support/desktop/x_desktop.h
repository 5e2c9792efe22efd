#pragma once

// What a person sees and does on the X display: the application's visible windows and their
// titles (found with xdotool through _NET_WM_PID, the application's or its window helper's), keys
// pressed in a window, and the CLIPBOARD selection read as another client.

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dv::e2e {

struct XWindow {
  std::string id;
  std::string title;
};

// The live child processes of `pid` (its window helper among them).
std::vector<pid_t> childrenOf(pid_t pid);
// The running window helper of the application `app`; -1 when none runs.
pid_t windowHelperOf(pid_t app);
// The mapped windows of process `pid` and of its children (where its window helper shows them).
std::vector<XWindow> visibleWindows(pid_t pid);
// Waits until `pid` shows a window titled `title`.
std::optional<XWindow> waitForWindow(pid_t pid, const std::string& title);
// Waits until `pid` shows no window titled `title`.
bool waitForNoWindow(pid_t pid, const std::string& title);

// Asks `window` to close, as a window manager does when its close button is clicked
// (WM_DELETE_WINDOW).
bool closeWindow(const XWindow& window);

// Moves `window` to `x`, `y` on the screen, as a person dragging it would; its position after.
bool moveWindow(const XWindow& window, int x, int y);
std::optional<std::pair<int, int>> windowPosition(const XWindow& window);

// Gives `window` the input focus and types `keys` (xdotool key names, e.g. "ctrl+a", "Tab",
// "Return") into it, one after the other.
bool pressKeys(const XWindow& window, const std::vector<std::string>& keys);

// Selects everything in the focused text of `window` and copies it, then reads the CLIPBOARD:
// the text a person would get by select-all and copy. Nothing when the copy never arrives.
std::optional<std::string> copyAllText(const XWindow& window);

// The CLIPBOARD's text as another application reads it; nothing when it holds no text.
std::optional<std::string> clipboardText();
// Makes this process the CLIPBOARD's owner with `text`, so that a later owner is noticed.
void claimClipboard(const std::string& text);

}  // namespace dv::e2e
