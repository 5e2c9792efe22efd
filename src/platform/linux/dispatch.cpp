// The main queue is a FIFO drained by one GLib source on the default main context; timers are
// GLib timeout sources there too. Background work runs on a pool of threads that grows whenever
// every thread is busy, up to a fixed bound; idle threads end after a while. The controller
// keeps at most one run per tool command in flight, so the commands (status, update check,
// seven reports) and the python3 probe never need more threads than the bound: a tool run that
// hangs never holds up another command's run. Past the bound, items wait for a free thread.
// Delayed background work waits on its own thread so that it can be called off.

#include <glib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/linux/linux_services.h"

namespace dv::platform::gtk {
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
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_can_recurse(source, TRUE);
  g_source_set_callback(
      source, drainMainQueue, new std::shared_ptr<MainQueue>(queue),
      [](gpointer data) { delete static_cast<std::shared_ptr<MainQueue>*>(data); });
  g_source_attach(source, g_main_context_default());  // thread-safe; wakes the main loop
  g_source_unref(source);
}

// --- background pool --------------------------------------------------------------------------

struct Pool {
  explicit Pool(std::size_t limit) : maxThreads(limit > 0 ? limit : 1) {}
  const std::size_t maxThreads;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Work> items;
  std::size_t threads = 0;  // alive, busy or waiting
  std::size_t waiting = 0;  // threads blocked in `wake`, free to take an item
  bool stopping = false;
};

constexpr std::chrono::seconds kIdleThreadLifetime{15};

void poolWorker(std::shared_ptr<Pool> pool) {
  std::unique_lock lock(pool->mutex);
  for (;;) {
    if (!pool->items.empty()) {
      Work work = std::move(pool->items.front());
      pool->items.pop_front();
      lock.unlock();
      work();
      work = nullptr;  // release what the item captured before waiting again
      lock.lock();
      continue;
    }
    if (pool->stopping) break;
    ++pool->waiting;
    bool hasWork = pool->wake.wait_for(lock, kIdleThreadLifetime,
                                       [&] { return !pool->items.empty() || pool->stopping; });
    --pool->waiting;
    if (!hasWork) break;  // idle long enough: the pool shrinks
  }
  --pool->threads;
}

void submitToPool(const std::shared_ptr<Pool>& pool, Work work) {
  std::unique_lock lock(pool->mutex);
  pool->items.push_back(std::move(work));
  if (pool->items.size() <= pool->waiting) {
    pool->wake.notify_one();
    return;
  }
  if (pool->threads >= pool->maxThreads) return;  // the next thread that frees up takes it
  ++pool->threads;
  lock.unlock();
  try {
    std::thread(poolWorker, pool).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the item stays queued for the next thread that frees up.
    lock.lock();
    --pool->threads;
  }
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

struct DelayedState {
  std::mutex mutex;
  std::condition_variable changed;
  bool cancelled = false;
  bool started = false;
};

class DelayedHandle final : public Cancellable {
 public:
  explicit DelayedHandle(std::shared_ptr<DelayedState> state) : state_(std::move(state)) {}
  void cancel() override {
    std::lock_guard lock(state_->mutex);
    if (!state_->started) state_->cancelled = true;
    state_->changed.notify_all();
  }

 private:
  std::shared_ptr<DelayedState> state_;
};

// --- the service ------------------------------------------------------------------------------

class GLibDispatch final : public Dispatch {
 public:
  explicit GLibDispatch(std::size_t maxBackgroundThreads)
      : main_(std::make_shared<MainQueue>()), pool_(std::make_shared<Pool>(maxBackgroundThreads)) {}

  ~GLibDispatch() override {
    // Threads may be running work that never ends (a hung tool): they are not waited for.
    std::lock_guard lock(pool_->mutex);
    pool_->stopping = true;
    pool_->wake.notify_all();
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

  // Linux gives unprivileged threads no meaningful priorities, so every priority shares the
  // one pool; what matters is that no item waits for another while the pool has room.
  void asyncGlobal(QueuePriority, Work work) override { submitToPool(pool_, std::move(work)); }

  std::shared_ptr<Cancellable> asyncAfter(QueuePriority, Seconds delay, Work work) override {
    auto state = std::make_shared<DelayedState>();
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(delay);
    auto waiter = [state, deadline, work = std::move(work)] {
      {
        std::unique_lock lock(state->mutex);
        state->changed.wait_until(lock, deadline, [&] { return state->cancelled; });
        if (state->cancelled) return;
        state->started = true;
      }
      work();
    };
    try {
      std::thread(std::move(waiter)).detach();
    } catch (const std::system_error&) {
      // No thread: the work can neither wait nor run. Report it as already called off.
      state->cancelled = true;
    }
    return std::make_shared<DelayedHandle>(state);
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
  std::shared_ptr<MainQueue> main_;
  std::shared_ptr<Pool> pool_;
};

}  // namespace

std::unique_ptr<Dispatch> makeDispatch(std::size_t maxBackgroundThreads) {
  return std::make_unique<GLibDispatch>(maxBackgroundThreads);
}

}  // namespace dv::platform::gtk
