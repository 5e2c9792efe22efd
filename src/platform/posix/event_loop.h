#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace dv::platform::posix {

// The main thread's event loop, as the child-process service drives its main-loop runs on it.
// Every call, and every callback but offload's work, is on the loop's thread.
class EventLoop {
 public:
  using Clock = std::chrono::steady_clock;

  // A watch or a timer. Destroying it stops it: its callback never runs afterwards, and it may be
  // destroyed from inside its own callback.
  class Source {
   public:
    virtual ~Source() = default;
  };

  virtual ~EventLoop() = default;
  // Calls `ready` whenever `fd` is readable, at its end or on an error, until the source goes.
  virtual std::unique_ptr<Source> whenReadable(int fd, std::function<void()> ready) = 0;
  // Calls `due` once, at `when` or soon after (at once when it has passed).
  virtual std::unique_ptr<Source> at(Clock::time_point when, std::function<void()> due) = 0;
  // Runs `work` on another thread, then `then` on the loop's thread. For the rare step that may
  // block for a while.
  virtual void offload(std::function<void()> work, std::function<void()> then) = 0;
};

}  // namespace dv::platform::posix
