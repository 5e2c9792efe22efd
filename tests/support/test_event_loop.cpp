/*
 * Runs callbacks from a poll over descriptors, timers and an eventfd. whenReadable and at put an
 * Entry in the calling thread's ThreadLoop and hand back an EntrySource whose destruction takes it
 * out; offload runs work on a thread of its own, which queues the follow-up in `posted` and writes
 * to `wake`. Callbacks and follow-ups run only inside runUntil, so a thread that registers or
 * offloads must then call it. LoopDriven uses this to turn startCapture into a blocking call.
 */
#include "support/test_event_loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace dv::testing {
namespace {

using Clock = std::chrono::steady_clock;

struct Entry {
  int fd = -1;  // -1: a timer
  Clock::time_point when{};
  std::function<void()> callback;
  // Cleared when the timer fires or the source is destroyed, so a snapshot taken earlier can tell
  // that the entry must be skipped.
  bool live = true;
};

// One thread's loop. Entries stay in the list until their source goes; a spent timer is marked
// not live. Shared with the offloading threads, which post to `posted` and wake `wake`.
struct ThreadLoop {
  // Nonblocking, because runUntil reads it after every poll: when only a timer or another
  // descriptor woke the loop, a blocking read would hang.
  ThreadLoop() : wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wake < 0) throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
  }
  ~ThreadLoop() { ::close(wake); }
  std::list<std::shared_ptr<Entry>> entries;
  // Guards `posted` alone. `entries` is used without it, so sources must be made and destroyed on
  // the loop's own thread.
  std::mutex mutex;
  std::deque<std::function<void()>> posted;
  int wake;
};

std::shared_ptr<ThreadLoop>& threadLoop() {
  // Made at the thread's first use. Sources and offloading threads share ownership, so the list
  // and eventfd last until the last of them is gone.
  thread_local std::shared_ptr<ThreadLoop> loop = std::make_shared<ThreadLoop>();
  return loop;
}

class EntrySource final : public platform::posix::EventLoop::Source {
 public:
  EntrySource(std::shared_ptr<ThreadLoop> loop, std::shared_ptr<Entry> entry)
      : loop_(std::move(loop)), entry_(std::move(entry)) {}
  ~EntrySource() override {
    // runUntil's snapshot may still hold the entry after it leaves the list; the flag is what
    // stops its callback.
    entry_->live = false;
    loop_->entries.remove(entry_);
  }

 private:
  std::shared_ptr<ThreadLoop> loop_;
  std::shared_ptr<Entry> entry_;
};

std::unique_ptr<platform::posix::EventLoop::Source> add(std::shared_ptr<Entry> entry) {
  const std::shared_ptr<ThreadLoop>& loop = threadLoop();
  loop->entries.push_back(entry);
  return std::make_unique<EntrySource>(loop, std::move(entry));
}

class LoopDriven final : public platform::ChildProcesses {
 public:
  LoopDriven(std::shared_ptr<TestEventLoop> loop, std::unique_ptr<platform::ChildProcesses> inner)
      : loop_(std::move(loop)), inner_(std::move(inner)) {}

  platform::CaptureResult runAndCapture(const platform::CaptureRequest& request) const override {
    std::optional<platform::CaptureResult> got;
    bool returned = false;
    bool tooEarly = false;
    inner_->startCapture(request, [&](platform::CaptureResult result) {
      // `returned` is still false while startCapture is on the stack, which is how a call from
      // inside it is told apart.
      tooEarly = !returned;
      got = std::move(result);
    });
    returned = true;
    if (!loop_->runUntil([&] { return got.has_value(); })) {
      platform::CaptureResult never;
      never.launchError = "the run never ended";
      return never;
    }
    if (tooEarly) got->launchError = "done was called within startCapture";
    return std::move(*got);
  }
  void startCapture(const platform::CaptureRequest& request, CaptureDone done) const override {
    inner_->startCapture(request, std::move(done));
  }
  platform::Result launchDetached(const std::string& executable,
                                  const std::vector<std::string>& arguments) const override {
    return inner_->launchDetached(executable, arguments);
  }
  void terminateAll() const override { inner_->terminateAll(); }

 private:
  std::shared_ptr<TestEventLoop> loop_;
  std::unique_ptr<platform::ChildProcesses> inner_;
};

}  // namespace

// `fd` must not be negative, or the loop takes the entry for a timer. Poll reports the descriptor
// again each round until `ready` reads it empty or the source is destroyed.
std::unique_ptr<TestEventLoop::Source> TestEventLoop::whenReadable(int fd,
                                                                   std::function<void()> ready) {
  auto entry = std::make_shared<Entry>();
  entry->fd = fd;
  entry->callback = std::move(ready);
  return add(std::move(entry));
}

std::unique_ptr<TestEventLoop::Source> TestEventLoop::at(Clock::time_point when,
                                                         std::function<void()> due) {
  auto entry = std::make_shared<Entry>();
  entry->when = when;
  entry->callback = std::move(due);
  return add(std::move(entry));
}

void TestEventLoop::offload(std::function<void()> work, std::function<void()> then) {
  // Taken on the calling thread: inside the new thread, threadLoop() would give that thread's own
  // loop, which nobody runs.
  std::shared_ptr<ThreadLoop> home = threadLoop();
  std::thread([home, work = std::move(work), then = std::move(then)]() mutable {
    work();
    {
      std::lock_guard lock(home->mutex);
      home->posted.push_back(std::move(then));
    }
    // Written after the queue is filled. The other way round, the loop could wake, clear the
    // counter, find nothing posted and sleep again.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t wrote = ::write(home->wake, &one, sizeof one);
  }).detach();
}

bool TestEventLoop::runUntil(const std::function<bool()>& done, std::chrono::seconds deadline) {
  const std::shared_ptr<ThreadLoop> loop = threadLoop();
  const auto giveUp = Clock::now() + deadline;
  while (!done()) {
    const auto now = Clock::now();
    if (now >= giveUp) return false;
    // A snapshot: callbacks add and remove entries. Each watch keeps its place in `fds`.
    std::vector<std::pair<std::shared_ptr<Entry>, std::size_t>> entries;
    // Slot 0 is the eventfd, so watched descriptors start at index 1; timers carry an unused 0.
    // The snapshot's reference also keeps a callback alive while it runs, even if it destroys its
    // own source.
    std::vector<pollfd> fds{{loop->wake, POLLIN, 0}};
    auto wakeAt = giveUp;
    for (const auto& entry : loop->entries) {
      if (!entry->live) continue;
      if (entry->fd >= 0) {
        entries.emplace_back(entry, fds.size());
        fds.push_back({entry->fd, POLLIN, 0});
      } else {
        entries.emplace_back(entry, 0);
        wakeAt = std::min(wakeAt, entry->when);
      }
    }
    const auto left = std::max(Clock::duration::zero(), wakeAt - now);
    // Rounded up: with 0.4 ms left, truncation would give 0 and poll would spin until the timer
    // was due, where this waits 1 ms.
    const int ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    if (::poll(fds.data(), fds.size(), ms) < 0 && errno != EINTR)
      throw std::runtime_error(std::string("poll: ") + std::strerror(errno));

    std::uint64_t count = 0;
    // One read resets the counter however many posts there were. It comes before the swap, so a
    // post landing in between still wakes the next poll.
    [[maybe_unused]] const ssize_t got = ::read(loop->wake, &count, sizeof count);
    std::deque<std::function<void()>> posted;
    {
      std::lock_guard lock(loop->mutex);
      posted.swap(loop->posted);
    }
    for (auto& work : posted) work();
    // One dispatch per ready entry, skipping any that a callback before it removed.
    const auto after = Clock::now();
    for (const auto& [entry, index] : entries) {
      if (!entry->live) continue;
      if (entry->fd >= 0) {
        // Any event counts, not just POLLIN: a closed pipe may report only POLLHUP, and its reader
        // must still be called.
        if (fds[index].revents != 0) entry->callback();
      } else if (after >= entry->when) {
        // Cleared before the call, so a runUntil nested in the callback does not fire it again.
        entry->live = false;  // spent; its source still owns the entry
        entry->callback();
      }
    }
  }
  return true;
}

std::unique_ptr<platform::ChildProcesses> drivenOnLoop(
    const std::function<std::unique_ptr<platform::ChildProcesses>(
        std::shared_ptr<platform::posix::EventLoop>)>& make) {
  auto loop = std::make_shared<TestEventLoop>();
  return std::make_unique<LoopDriven>(loop, make(loop));
}

bool capturesOnLoop() {
  const char* driver = std::getenv("DV_CAPTURE_DRIVER");
  return driver != nullptr && std::strcmp(driver, "loop") == 0;
}

}  // namespace dv::testing
