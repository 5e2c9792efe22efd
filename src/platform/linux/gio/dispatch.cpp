// The main queue is a FIFO drained by one GLib source on the default main context; timers are
// GLib timeout sources there too. Background work runs on a GThreadPool that is not exclusive:
// it starts a thread whenever every thread it has is busy, up to a fixed bound, and GLib ends
// idle threads after a while. The bound is above what the controller ever has in flight (the
// python3 probe, and per tool command at most one large document decoded or one report cleaned:
// the runs themselves are driven by the main loop), so a long item never holds up another. Past
// the bound, items wait for a free thread.

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/linux/gio/linux_services.h"

namespace dv::platform::gio {
namespace {

using Work = std::function<void()>;

// --- main queue -------------------------------------------------------------------------------

struct MainQueue {
  std::mutex mutex;
  std::deque<Work> items;
  bool scheduled = false;  // a drain source is attached and will look at `items`
};

// Items run one at a time, popped under the lock, so the order holds even when an item runs a
// nested main loop (a modal dialog): the source may recurse and the nested loop carries on with
// the next items, as a modal panel keeps serving the main queue. A bounded batch per dispatch
// keeps input and redraws flowing while a long queue drains.
gboolean drainMainQueue(gpointer data) {
  auto& queue = **static_cast<std::shared_ptr<MainQueue>*>(data);
  constexpr int kBatch = 64;
  for (int i = 0; i < kBatch; ++i) {
    Work work;
    {
      std::lock_guard lock(queue.mutex);
      if (queue.items.empty()) {
        queue.scheduled = false;
        return G_SOURCE_REMOVE;
      }
      work = std::move(queue.items.front());
      queue.items.pop_front();
    }
    work();
  }
  return G_SOURCE_CONTINUE;
}

void scheduleDrain(const std::shared_ptr<MainQueue>& queue) {
  g_autoptr(GSource) source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_can_recurse(source, TRUE);
  g_source_set_callback(
      source, drainMainQueue, new std::shared_ptr<MainQueue>(queue),
      [](gpointer data) { delete static_cast<std::shared_ptr<MainQueue>*>(data); });
  g_source_attach(source, g_main_context_default());  // thread-safe; wakes the main loop
}

// --- cancellables -----------------------------------------------------------------------------

class TimerHandle final : public Cancellable {
 public:
  explicit TimerHandle(GSource* source) : source_(source) {}
  ~TimerHandle() override { g_source_unref(source_); }
  void cancel() override { g_source_destroy(source_); }  // thread-safe; idempotent

 private:
  GSource* source_;
};

// --- background pool --------------------------------------------------------------------------

void runBackgroundItem(gpointer item, gpointer) {
  std::unique_ptr<Work> work(static_cast<Work*>(item));
  (*work)();
}

// --- the service ------------------------------------------------------------------------------

class GLibDispatch final : public Dispatch {
 public:
  explicit GLibDispatch(std::size_t maxBackgroundThreads)
      : main_(std::make_shared<MainQueue>()),
        // A shared (non-exclusive) pool starts threads only when needed and cannot fail here.
        pool_(g_thread_pool_new(runBackgroundItem, nullptr, threadBound(maxBackgroundThreads),
                                FALSE, nullptr)) {}

  ~GLibDispatch() override {
    // Threads may be running work that never ends (a hung tool): they are not waited for.
    // Queued items still run; GLib frees the pool after the last one.
    g_thread_pool_free(pool_, FALSE, FALSE);
  }

  void asyncMain(Work work) override {
    bool schedule;
    {
      std::lock_guard lock(main_->mutex);
      main_->items.push_back(std::move(work));
      schedule = !std::exchange(main_->scheduled, true);
    }
    if (schedule) scheduleDrain(main_);
  }

  // When no thread can be started the item stays queued for the next thread that frees up.
  void asyncGlobal(Work work) override {
    g_thread_pool_push(pool_, new Work(std::move(work)), nullptr);
  }

  std::shared_ptr<Cancellable> scheduleRepeating(Seconds interval, Work tick) override {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(interval).count();
    GSource* source = g_timeout_source_new(static_cast<guint>(ms > 0 ? ms : 1));
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
          (*static_cast<Work*>(data))();
          return G_SOURCE_CONTINUE;
        },
        new Work(std::move(tick)), [](gpointer data) { delete static_cast<Work*>(data); });
    g_source_attach(source, g_main_context_default());
    return std::make_shared<TimerHandle>(source);  // takes over the creation reference
  }

 private:
  static gint threadBound(std::size_t requested) {
    return static_cast<gint>(std::clamp<std::size_t>(requested, 1, G_MAXINT));
  }

  std::shared_ptr<MainQueue> main_;
  GThreadPool* pool_;
};

}  // namespace

std::unique_ptr<Dispatch> makeDispatch(std::size_t maxBackgroundThreads) {
  return std::make_unique<GLibDispatch>(maxBackgroundThreads);
}

}  // namespace dv::platform::gio
