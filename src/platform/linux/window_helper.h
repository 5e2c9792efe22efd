#pragma once

// The resident process's end of the window helper (duruduze-vav-windows): started on first
// need with one end of a socket pair, spoken to over peer-to-peer D-Bus on it, reaped when it
// ends, and started afresh when it is needed again after it went (idle, crashed or killed).
// GIO only. Main thread only.

#include <gio/gio.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/gobject_ptr.h"

namespace dv::platform::gtk {

class WindowHelper {
 public:
  // `executable`: the helper program; none when it was not found, and then every use fails
  // with one line on stderr.
  explicit WindowHelper(std::optional<std::string> executable);
  // Closes the connection (the helper exits when it sees that) and answers waiting uses with
  // no connection.
  ~WindowHelper();
  WindowHelper(const WindowHelper&) = delete;
  WindowHelper& operator=(const WindowHelper&) = delete;

  // `connection` is the running helper's; `generation` counts the helpers started so far, so
  // that a caller can tell a fresh helper (which knows nothing of earlier calls) from the one
  // it already spoke to. Null connection: no helper could be started.
  using Use = std::function<void(GDBusConnection* connection, unsigned generation)>;

  // Calls `use` exactly once: at once when a helper is connected, else when a fresh one has
  // connected (started now unless one is starting) or has failed to. Uses run in the order
  // given, so the calls they make reach the helper in that order.
  void withConnection(Use use);
  // As withConnection while a helper is connected or starting; does nothing otherwise.
  void ifRunning(Use use);

  // The helper's process id while it runs (connected or starting); -1 otherwise.
  pid_t pid() const { return pid_; }

 private:
  void start();
  void fail(const std::string& why);
  void connected(GObjectPtr<GDBusConnection> connection);
  void flush(GDBusConnection* connection);
  void dropConnection();
  static void onConnected(GObject*, GAsyncResult* result, gpointer token);
  static gboolean onTimeout(gpointer self);
  static void onClosed(GDBusConnection*, gboolean, GError*, gpointer self);
  static void onExit(GPid pid, gint status, gpointer token);

  const std::optional<std::string> executable_;
  // Handed to callbacks that may come after this object is gone; cleared at destruction.
  std::shared_ptr<WindowHelper*> alive_;
  pid_t pid_ = -1;
  pid_t killed_ = -1;  // the helper this side gave up on: its end needs no second message
  pid_t served_ = -1;  // the helper that connected last
  bool timedOut_ = false;
  std::string lastFailure_;  // said on stderr; cleared by a helper that connects
  GObjectPtr<GDBusConnection> connection_;
  gulong closedHandler_ = 0;
  GObjectPtr<GCancellable> connecting_;
  guint timeout_ = 0;
  unsigned generation_ = 0;
  std::vector<Use> waiting_;
};

}  // namespace dv::platform::gtk
