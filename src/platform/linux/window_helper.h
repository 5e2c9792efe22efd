#pragma once

// The resident process's end of the window helper (duruduze-vav-windows): started on first
// need with one end of a socket pair, spoken to over peer-to-peer D-Bus on it, reaped when it
// ends, and started afresh when it is needed again after it went (idle, crashed or killed).
// GIO only. Main thread only.
//
// The helper never leaves on its own when idle: it says `Idle`, and this side lets it go by
// closing the connection, but only while no call to it is on its way (see CallInFlight). Both
// the signal and the calls are handled on this process's main loop, so a call is either made
// before the close, and then holds it off, or after it, and then starts a fresh helper.

#include <gio/gio.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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

  // The helper's process id while it runs (connected, starting or leaving); -1 otherwise.
  pid_t pid() const { return pid_; }

  // Held by a call to the helper from when it is made until its answer (or its failure) has
  // been handled; an alert's modal wait is inside that. While any is held, an idle helper is
  // not let go. It may outlive the WindowHelper.
  class CallInFlight {
   public:
    CallInFlight(CallInFlight&& other) noexcept = default;
    CallInFlight& operator=(CallInFlight&&) = delete;
    CallInFlight(const CallInFlight&) = delete;
    CallInFlight& operator=(const CallInFlight&) = delete;
    ~CallInFlight() {
      if (count_) --*count_;
    }

   private:
    friend class WindowHelper;
    explicit CallInFlight(std::shared_ptr<unsigned> count) : count_(std::move(count)) { ++*count_; }
    std::shared_ptr<unsigned> count_;
  };
  CallInFlight callInFlight() { return CallInFlight(inFlight_); }

 private:
  void start();
  void fail(const std::string& why);
  void connected(GObjectPtr<GDBusConnection> connection);
  void flush(GDBusConnection* connection);
  void dropConnection();
  static void onConnected(GObject*, GAsyncResult* result, gpointer token);
  static gboolean onTimeout(gpointer self);
  static void onClosed(GDBusConnection*, gboolean, GError*, gpointer self);
  static void onIdle(GDBusConnection* connection, const gchar*, const gchar*, const gchar*,
                     const gchar*, GVariant*, gpointer token);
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
  guint idleSubscription_ = 0;
  std::shared_ptr<unsigned> inFlight_ = std::make_shared<unsigned>(0);
  GObjectPtr<GCancellable> connecting_;
  guint timeout_ = 0;
  unsigned generation_ = 0;
  std::vector<Use> waiting_;
};

}  // namespace dv::platform::gtk
