#pragma once

// The resident process's end of the window helper (duruduze-vav-windows): started on first
// need with one end of a socket pair, in a process group of its own, spoken to over
// peer-to-peer D-Bus on it, reaped when it ends, and started afresh when it is needed again
// after it went (idle, crashed, killed, or given up on). GIO only. Main thread only.
//
// A helper that stops answering (stopped, or stuck) would hold every call made to it, and
// whatever those calls carry, for good: while a call is on its way the helper is pinged, and
// one that does not answer within the answer deadline is ended like a crashed one.
//
// The helper never leaves on its own when idle: it says `Idle`, and this side lets it go by
// closing the connection, but only while no call to it is on its way (see CallInFlight). Both
// the signal and the calls are handled on this process's main loop, so a call is either made
// before the close, and then holds it off, or after it, and then starts a fresh helper.

#include <gio/gio.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/glib/gobject_ptr.h"
#include "window_helper_protocol.h"

namespace dv::platform::gio {

struct WindowHelperDeadlines {
  // For the D-Bus handshake of a helper just started.
  std::chrono::seconds start{10};
  // For a running helper's answer to a ping, sent while a call to it is on its way.
  std::chrono::seconds answer{10};
};

class WindowHelper {
 public:
  // Finds the helper program; asked at every start, so a helper installed (or repaired) while
  // the application runs is found at the next need. None when it is not found, and then the
  // use fails with one line on stderr.
  using Locate = std::function<std::optional<std::string>()>;

  using Deadlines = WindowHelperDeadlines;

  explicit WindowHelper(Locate locate, Deadlines deadlines = {});
  // Always `executable` (none: never found).
  explicit WindowHelper(std::optional<std::string> executable, Deadlines deadlines = {});
  // Closes the connection (the helper exits when it sees that) and answers waiting uses with
  // no connection.
  ~WindowHelper();
  WindowHelper(const WindowHelper&) = delete;
  WindowHelper& operator=(const WindowHelper&) = delete;

  // `helper` is the running helper's object, typed as its interface, on their connection;
  // `generation` counts the helpers started so far, so that a caller can tell a fresh helper
  // (which knows nothing of earlier calls) from the one it already spoke to. Null: no helper
  // could be started.
  using Use = std::function<void(DvWindowHelper1* helper, unsigned generation)>;

  // Calls `use` exactly once: at once when a helper is connected, else when a fresh one has
  // connected (started now unless one is starting) or has failed to. Uses run in the order
  // given, so the calls they make reach the helper in that order.
  void withConnection(Use use);
  // As withConnection while a helper is connected or starting; does nothing otherwise.
  void ifRunning(Use use);

  // The helper's process id while it runs (connected, starting or leaving); -1 otherwise.
  pid_t pid() const { return pid_; }

  // Ends the helper now, whatever state it is in (serving, starting, stopped, stuck): SIGKILL to
  // its whole process group, so that nothing it started outlives it either, and the connection
  // closed. Calls on their way fail as with a crashed helper; the next use starts a fresh one.
  // For every way the application ends. Does nothing when no helper runs.
  void endHelper();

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
  CallInFlight callInFlight() {
    watchAnswers();
    return CallInFlight(inFlight_);
  }

 private:
  void start();
  void killGroup();
  void watchAnswers();
  static gboolean onWatch(gpointer self);
  static void onPong(GObject* source, GAsyncResult* result, gpointer token);
  void fail(const std::string& why);
  void connected(glib::GObjectPtr<GDBusConnection> connection);
  void flush(DvWindowHelper1* helper);
  void dropConnection();
  static void onConnected(GObject*, GAsyncResult* result, gpointer token);
  static gboolean onTimeout(gpointer self);
  static void onClosed(GDBusConnection*, gboolean, GError*, gpointer self);
  static void onIdle(DvWindowHelper1* proxy, gpointer self);
  static void onExit(GPid pid, gint status, gpointer token);

  const Locate locate_;
  const Deadlines deadlines_;
  // Handed to callbacks that may come after this object is gone; cleared at destruction.
  std::shared_ptr<WindowHelper> alive_;  // referred to weakly by callbacks; see weak_ref.h
  pid_t pid_ = -1;
  // The process group of the helper started last (its pid); -1 once it is known to be gone.
  pid_t group_ = -1;
  pid_t killed_ = -1;  // the helper this side gave up on: its end needs no second message
  pid_t served_ = -1;  // the helper that connected last
  bool timedOut_ = false;
  std::string lastFailure_;  // said on stderr; cleared by a helper that connects
  glib::GObjectPtr<GDBusConnection> connection_;
  glib::GObjectPtr<DvWindowHelper1> proxy_;  // the helper's object on connection_
  gulong closedHandler_ = 0;
  gulong idleHandler_ = 0;
  std::shared_ptr<unsigned> inFlight_ = std::make_shared<unsigned>(0);
  glib::GObjectPtr<GCancellable> connecting_;
  guint timeout_ = 0;
  guint watchdog_ = 0;  // ticks while calls are on their way
  bool pinging_ = false;
  unsigned generation_ = 0;
  std::vector<Use> waiting_;
};

}  // namespace dv::platform::gio
