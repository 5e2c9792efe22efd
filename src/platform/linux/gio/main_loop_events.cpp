// The child-process service's event loop on GLib's default main context. Sources are attached at
// the default priority, beside the D-Bus traffic, so a run's output is read as it comes without
// starving the menu.

#include <glib-unix.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/linux/gio/linux_services.h"

namespace dv::platform::gio {
namespace {

using Callback = std::function<void()>;

// Owns an attached source; going destroys it (also from inside its own callback: GLib holds the
// callback's data until the dispatch returns).
class GLibSource final : public posix::EventLoop::Source {
 public:
  explicit GLibSource(GSource* source) : source_(source) {}
  ~GLibSource() override {
    g_source_destroy(source_);
    g_source_unref(source_);
  }
  GLibSource(const GLibSource&) = delete;
  GLibSource& operator=(const GLibSource&) = delete;

 private:
  GSource* source_;
};

void deleteCallback(gpointer data) {
  delete static_cast<Callback*>(data);
}

std::unique_ptr<posix::EventLoop::Source> attach(GSource* source, GSourceFunc function,
                                                 Callback callback) {
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, function, new Callback(std::move(callback)), deleteCallback);
  g_source_attach(source, g_main_context_default());
  return std::make_unique<GLibSource>(source);  // takes over the creation reference
}

gboolean fdReady(gint, GIOCondition, gpointer data) {
  (*static_cast<Callback*>(data))();
  return G_SOURCE_CONTINUE;
}

gboolean timeDue(gpointer data) {
  (*static_cast<Callback*>(data))();
  return G_SOURCE_REMOVE;
}

class MainLoopEvents final : public posix::EventLoop {
 public:
  std::unique_ptr<Source> whenReadable(int fd, Callback ready) override {
    GSource* source = g_unix_fd_source_new(
        fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR | G_IO_NVAL));
    return attach(source, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(fdReady)),
                  std::move(ready));
  }

  std::unique_ptr<Source> at(Clock::time_point when, Callback due) override {
    // Rounded up: a timer that fires a little early would find its deadline not yet reached
    // and have to be set again.
    const double left = std::chrono::duration<double, std::milli>(when - Clock::now()).count();
    const double ms = std::clamp(std::ceil(left), 0.0, static_cast<double>(G_MAXUINT));
    return attach(g_timeout_source_new(static_cast<guint>(ms)), timeDue, std::move(due));
  }

  void offload(Callback work, Callback then) override {
    try {
      std::thread([work = std::move(work), then = std::move(then)]() mutable {
        work();
        // Thread-safe; wakes the main loop.
        g_main_context_invoke_full(
            g_main_context_default(), G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
              (*static_cast<Callback*>(data))();
              return G_SOURCE_REMOVE;
            },
            new Callback(std::move(then)), deleteCallback);
      }).detach();
    } catch (const std::system_error&) {
      // No thread to be had: the work is done here, late but done.
      work();
      then();
    }
  }
};

}  // namespace

std::shared_ptr<posix::EventLoop> makeMainLoopEvents() {
  return std::make_shared<MainLoopEvents>();
}

}  // namespace dv::platform::gio
