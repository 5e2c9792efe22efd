// Starting the helper never blocks the main loop: the socket pair and the spawn are immediate,
// the D-Bus handshake runs asynchronously, and uses wait in a queue meanwhile. A helper that
// does not complete the handshake within the start deadline is killed, with its process group
// (a child it forked may hold its end of the socket), and counts as not started. The child
// watch reaps every helper, however it ends.
//
// The ping that checks a helper with calls on their way is org.freedesktop.DBus.Peer.Ping,
// which GDBus answers on the helper's connection thread: a helper whose main loop is merely
// busy (a long text being laid out) still answers it; a stopped or hung process does not.

#include "platform/linux/gio/window_helper.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "build_info.h"
#include "i18n/i18n.h"
#include "platform/linux/glib/weak_ref.h"
#include "platform/posix/diagnostics.h"
#include "platform/posix/spawn_setup.h"
#include "window_helper_protocol.h"

extern char** environ;

namespace dv::platform::gio {
namespace {

using posix::CStringVector;
using posix::FileDescriptor;
using posix::SpawnAttributes;
using posix::SpawnFileActions;

// The helper's end of the socket pair, as the helper is told with --fd.
constexpr int kHelperFd = 3;

// A callback's way back to its WindowHelper, which may be gone by the time it runs; null then.
WindowHelper* owner(gpointer token) {
  return glib::lockWeakRef<WindowHelper>(token).get();
}

guint seconds(std::chrono::seconds deadline) {
  return static_cast<guint>(std::max<std::chrono::seconds::rep>(1, deadline.count()));
}

}  // namespace

WindowHelper::WindowHelper(Locate locate, Deadlines deadlines)
    : locate_(std::move(locate)), deadlines_(deadlines), alive_(glib::selfReference(this)) {}

WindowHelper::WindowHelper(std::optional<std::string> executable, Deadlines deadlines)
    : WindowHelper([executable = std::move(executable)] { return executable; }, deadlines) {}

WindowHelper::~WindowHelper() {
  alive_.reset();
  if (timeout_ != 0) g_source_remove(timeout_);
  if (watchdog_ != 0) g_source_remove(watchdog_);
  if (connecting_) g_cancellable_cancel(connecting_.get());
  if (connection_) dropConnection();
  flush(nullptr);
}

void WindowHelper::withConnection(Use use) {
  if (connection_ && g_dbus_connection_is_closed(connection_.get())) dropConnection();
  if (connection_) {
    use(proxy_.get(), generation_);
    return;
  }
  waiting_.push_back(std::move(use));
  if (!connecting_) start();
}

void WindowHelper::ifRunning(Use use) {
  if (connection_ || connecting_) withConnection(std::move(use));
}

void WindowHelper::start() {
  const std::optional<std::string> executable = locate_();
  if (!executable) {
    // TRANSLATORS: why the window helper did not start; {0} is a folder ("libexec/...").
    fail(i18n::fill(_("it was found neither beside the executable nor in <prefix>/{0}"),
                    {build::kHelperDir}));
    return;
  }
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    fail(i18n::fill(_("no socket pair: {0}"), {std::system_category().message(errno)}));
    return;
  }
  FileDescriptor ours(pair[0]);
  FileDescriptor theirs(pair[1]);
  // dup2 onto itself would keep close-on-exec set: the helper's end goes to 3 from elsewhere.
  if (theirs.get() == kHelperFd) theirs.reset(::fcntl(kHelperFd, F_DUPFD_CLOEXEC, kHelperFd + 1));

  SpawnFileActions actions;
  actions.open(STDIN_FILENO, "/dev/null", O_RDONLY);
  actions.duplicate(theirs.get(), kHelperFd);
  actions.closeFrom(kHelperFd + 1);
  // A group of its own: ending the group ends whatever the helper started, too.
  SpawnAttributes attributes(POSIX_SPAWN_SETPGROUP);
  if (const int error = actions.error() != 0 ? actions.error() : attributes.error()) {
    fail(std::system_category().message(error));
    return;
  }
  const std::vector<std::string> arguments{"--fd=" + std::to_string(kHelperFd)};
  CStringVector argv(*executable, arguments);  // points into `arguments`
  pid_t pid = -1;
  if (const int error = ::posix_spawn(&pid, executable->c_str(), actions.get(), attributes.get(),
                                      argv.get(), environ)) {
    fail(*executable + ": " + std::system_category().message(error));
    return;
  }
  theirs.reset();
  pid_ = pid;
  group_ = pid;
  g_child_watch_add(pid, &WindowHelper::onExit, glib::newWeakRef(alive_));

  g_autoptr(GError) error = nullptr;
  const auto socket = glib::GObjectPtr<GSocket>::adopt(g_socket_new_from_fd(ours.get(), &error));
  if (!socket) {
    fail(error->message);  // ends the helper
    return;
  }
  ours.release();  // the socket owns it now
  const auto stream = glib::GObjectPtr<GSocketConnection>::adopt(
      g_socket_connection_factory_create_connection(socket.get()));
  g_autofree gchar* guid = g_dbus_generate_guid();
  connecting_ = glib::GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  g_dbus_connection_new(G_IO_STREAM(stream.get()), guid,
                        G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_SERVER, nullptr, connecting_.get(),
                        &WindowHelper::onConnected, glib::newWeakRef(alive_));
  timeout_ = g_timeout_add_seconds(seconds(deadlines_.start), &WindowHelper::onTimeout, this);
}

void WindowHelper::killGroup() {
  // The group outlives its leader while a child of the helper is in it; once the leader is
  // reaped and no handshake waits on the group, nothing of it is ours to end.
  if (group_ > 0) ::kill(-group_, SIGKILL);
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);  // in case it left the group; reaped by its child watch
    killed_ = pid_;
  } else {
    group_ = -1;
  }
}

void WindowHelper::endHelper() {
  if (timeout_ != 0) g_source_remove(timeout_);
  timeout_ = 0;
  if (connecting_) g_cancellable_cancel(connecting_.get());  // its callback says nothing
  killGroup();
  if (connection_) dropConnection();
}

void WindowHelper::fail(const std::string& why) {
  // Once for a run of failures with the same reason: every window call tries again.
  if (why != lastFailure_) {
    posix::writeDiagnosticLine(build::kProgramName,
                               i18n::fill(_("cannot start the window helper: {0}"), {why}));
    lastFailure_ = why;
  }
  killGroup();
  flush(nullptr);
}

void WindowHelper::onConnected(GObject*, GAsyncResult* result, gpointer token) {
  g_autoptr(GError) error = nullptr;
  auto connection =
      glib::GObjectPtr<GDBusConnection>::adopt(g_dbus_connection_new_finish(result, &error));
  WindowHelper* self = owner(token);
  glib::deleteWeakRef<WindowHelper>(token);
  if (self == nullptr) {
    if (connection) g_dbus_connection_close(connection.get(), nullptr, nullptr, nullptr);
    return;
  }
  if (self->timeout_ != 0) g_source_remove(self->timeout_);
  self->timeout_ = 0;
  self->connecting_.reset();
  if (!connection) {
    if (self->timedOut_) {
      // TRANSLATORS: why the window helper did not start; {0} is a number of seconds.
      self->fail(i18n::fill(_("it did not answer within {0} s"),
                            {std::to_string(seconds(self->deadlines_.start))}));
    } else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      self->flush(nullptr);  // ended on purpose (endHelper): nothing to report
    } else {
      self->fail(error->message);
    }
    self->timedOut_ = false;
    return;
  }
  self->connected(std::move(connection));
}

gboolean WindowHelper::onTimeout(gpointer data) {
  auto* self = static_cast<WindowHelper*>(data);
  self->timeout_ = 0;
  self->timedOut_ = true;
  self->killGroup();
  if (self->connecting_) g_cancellable_cancel(self->connecting_.get());
  return G_SOURCE_REMOVE;
}

void WindowHelper::connected(glib::GObjectPtr<GDBusConnection> connection) {
  g_dbus_connection_set_exit_on_close(connection.get(), FALSE);
  if (g_dbus_connection_is_closed(connection.get())) {
    connection.reset();
    fail(_("it ended at once"));
    return;
  }
  // With no bus name to follow and no properties to load, made without a message.
  g_autoptr(GError) error = nullptr;
  auto proxy = glib::GObjectPtr<DvWindowHelper1>::adopt(dv_window_helper1_proxy_new_sync(
      connection.get(),
      static_cast<GDBusProxyFlags>(G_DBUS_PROXY_FLAGS_DO_NOT_LOAD_PROPERTIES |
                                   G_DBUS_PROXY_FLAGS_DO_NOT_AUTO_START),
      nullptr, glib::kWindowHelperPath, nullptr, &error));
  if (!proxy) {
    g_dbus_connection_close(connection.get(), nullptr, nullptr, nullptr);
    fail(error->message);
    return;
  }
  connection_ = std::move(connection);
  proxy_ = std::move(proxy);
  served_ = pid_;
  lastFailure_.clear();
  closedHandler_ = g_signal_connect(connection_.get(), "closed", G_CALLBACK(onClosed), this);
  idleHandler_ = g_signal_connect(proxy_.get(), "idle", G_CALLBACK(onIdle), this);
  ++generation_;
  flush(proxy_.get());
}

void WindowHelper::flush(DvWindowHelper1* helper) {
  // A use may ask for the connection again (and so append to waiting_): take the list first.
  while (!waiting_.empty()) {
    std::vector<Use> uses = std::exchange(waiting_, {});
    for (Use& use : uses) use(helper, generation_);
    if (helper != proxy_.get()) helper = nullptr;  // closed by a use
  }
}

void WindowHelper::watchAnswers() {
  if (watchdog_ == 0) {
    watchdog_ = g_timeout_add_seconds(seconds(deadlines_.answer), &WindowHelper::onWatch, this);
  }
}

gboolean WindowHelper::onWatch(gpointer data) {
  auto* self = static_cast<WindowHelper*>(data);
  if (*self->inFlight_ == 0 || !self->connection_) {
    self->watchdog_ = 0;
    return G_SOURCE_REMOVE;
  }
  if (!self->pinging_) {
    self->pinging_ = true;
    g_dbus_connection_call(self->connection_.get(), nullptr, "/", "org.freedesktop.DBus.Peer",
                           "Ping", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE,
                           static_cast<gint>(seconds(self->deadlines_.answer) * 1000), nullptr,
                           &WindowHelper::onPong, glib::newWeakRef(self->alive_));
  }
  return G_SOURCE_CONTINUE;
}

void WindowHelper::onPong(GObject* source, GAsyncResult* result, gpointer token) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply =
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  WindowHelper* self = owner(token);
  glib::deleteWeakRef<WindowHelper>(token);
  if (self != nullptr) {
    self->pinging_ = false;
    // Only silence counts: any other error is an answer, and a closed connection is handled
    // where it closes.
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) &&
        G_DBUS_CONNECTION(source) == self->connection_.get()) {
      posix::writeDiagnosticLine(
          build::kProgramName,
          i18n::fill(_("the window helper did not answer within {0} s; ending it"),
                     {std::to_string(seconds(self->deadlines_.answer))}));
      self->endHelper();
    }
  }
}

void WindowHelper::onClosed(GDBusConnection* connection, gboolean, GError*, gpointer data) {
  // The helper went (crashed or killed) or dropped us. The next use starts another.
  auto* self = static_cast<WindowHelper*>(data);
  if (connection == self->connection_.get()) self->dropConnection();
}

void WindowHelper::onIdle(DvWindowHelper1* proxy, gpointer data) {
  // A call still on its way would be lost with the helper; it says Idle again if it stays so.
  auto* self = static_cast<WindowHelper*>(data);
  if (proxy == self->proxy_.get() && *self->inFlight_ == 0) self->dropConnection();
}

void WindowHelper::dropConnection() {
  // Disconnected at once, unlike a bus subscription: no Idle is heard from here on.
  g_signal_handler_disconnect(connection_.get(), closedHandler_);
  closedHandler_ = 0;
  g_signal_handler_disconnect(proxy_.get(), idleHandler_);
  idleHandler_ = 0;
  proxy_.reset();
  g_dbus_connection_close(connection_.get(), nullptr, nullptr, nullptr);
  connection_.reset();
}

void WindowHelper::onExit(GPid pid, gint status, gpointer token) {
  g_spawn_close_pid(pid);
  WindowHelper* self = owner(token);
  glib::deleteWeakRef<WindowHelper>(token);
  if (WIFSIGNALED(status) && (self == nullptr || self->killed_ != pid)) {
    posix::writeDiagnosticLine(
        build::kProgramName,
        i18n::fill(_("the window helper ended by signal {0}"), {std::to_string(WTERMSIG(status))}));
  } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0 && self != nullptr &&
             self->served_ == pid) {  // one that never connected was reported by fail()
    posix::writeDiagnosticLine(build::kProgramName,
                               i18n::fill(_("the window helper exited with status {0}"),
                                          {std::to_string(WEXITSTATUS(status))}));
  }
  if (self != nullptr && self->pid_ == pid) {
    self->pid_ = -1;
    if (!self->connecting_) self->group_ = -1;
    // Its connection may not have reported the close yet: calls must not go to it meanwhile.
    if (self->connection_) self->dropConnection();
  }
}

}  // namespace dv::platform::gio
