#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace dv::platform {

using Seconds = std::chrono::duration<double>;

// A scheduled piece of work that can still be called off.
class Cancellable {
 public:
  virtual ~Cancellable() = default;
  // Work that has not started never runs after this returns. Thread-safe.
  virtual void cancel() = 0;
};

// Queues and timers. Thread-safe unless said otherwise.
class Dispatch {
 public:
  virtual ~Dispatch() = default;
  // Runs `work` on the main thread, after the caller returns, in submission order.
  virtual void asyncMain(std::function<void()> work) = 0;
  // Runs `work` on a background thread. Work items never wait for each other while fewer than
  // the backend's fixed number of threads are busy: a long item does not delay the next one.
  // Past that bound an item waits for the next free thread.
  virtual void asyncGlobal(std::function<void()> work) = 0;
  // Main thread only. Runs `tick` on the main thread every `interval`, first one `interval` from
  // now, until cancelled. No tolerance, no start offset.
  virtual std::shared_ptr<Cancellable> scheduleRepeating(Seconds interval,
                                                         std::function<void()> tick) = 0;
};

}  // namespace dv::platform
