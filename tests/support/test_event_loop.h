#pragma once

// An event loop on ppoll for tests that drive the child-process service's main-loop runs without
// GLib. Each thread that uses it has a loop of its own: sources made on a thread are waited on
// only by that thread's runUntil, and offload's `then` comes back to the thread that offloaded.
// So concurrent tests can each drive their runs from their own thread.

#include <chrono>
#include <functional>
#include <memory>

#include "platform/child_process.h"
#include "platform/posix/event_loop.h"

namespace dv::testing {

class TestEventLoop final : public platform::posix::EventLoop {
 public:
  std::unique_ptr<Source> whenReadable(int fd, std::function<void()> ready) override;
  std::unique_ptr<Source> at(Clock::time_point when, std::function<void()> due) override;
  void offload(std::function<void()> work, std::function<void()> then) override;

  // Dispatches this thread's sources until `done` holds (looked at after every dispatch) or
  // `deadline` passes; whether it held.
  bool runUntil(const std::function<bool()>& done,
                std::chrono::seconds deadline = std::chrono::seconds(600));
};

// The service made by `make` on a TestEventLoop, with runAndCapture answered by its startCapture
// driven on the calling thread's loop until `done` comes. A `done` called within startCapture
// reads as a launch error naming that fault.
std::unique_ptr<platform::ChildProcesses> drivenOnLoop(
    const std::function<std::unique_ptr<platform::ChildProcesses>(
        std::shared_ptr<platform::posix::EventLoop>)>& make);

// Whether the tests of this process run the services on a loop (DV_CAPTURE_DRIVER=loop, set by
// CTest for the "main_loop." copies of the suites).
bool capturesOnLoop();

}  // namespace dv::testing
