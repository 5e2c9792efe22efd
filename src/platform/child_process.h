#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace dv::platform {

struct CaptureRequest {
  std::string executable;                // absolute path, run as is (no PATH search, no shell)
  std::vector<std::string> arguments;    // argv[1..]
  std::vector<std::string> environment;  // complete environment, NAME=VALUE
  bool mergeStderr = true;               // stderr into the same pipe, else to the null device
  // The caller's limit (the tool's lives with the tool bridge); none unless one is set.
  std::chrono::duration<double> timeout = std::chrono::duration<double>::max();
  std::size_t maxOutputBytes = 32u << 20;  // kept; the rest is drained and dropped
};

struct CaptureResult {
  std::optional<std::string> launchError;  // readable description when the child did not start
  // The child did not start for want of a file descriptor (this process's table or the system's
  // is full, EMFILE or ENFILE): the executable itself may be fine.
  bool outOfDescriptors = false;
  std::string output;      // raw bytes of stdout (and stderr when merged)
  bool truncated = false;  // output went past maxOutputBytes
  bool timedOut = false;
  std::optional<int> exitStatus;         // the child's exit code, when it exited
  std::optional<int> terminatingSignal;  // the signal that ended it, when one did
};

// Child processes. Thread-safe: any number of calls may run at once.
class ChildProcesses {
 public:
  virtual ~ChildProcesses() = default;
  // Runs the child in its own process group with stdin from the null device, reads its output
  // to the end and reaps it. At the timeout the group is asked to terminate, then killed after a
  // short grace period. Blocks for at most timeout + grace + a bounded drain time.
  virtual CaptureResult runAndCapture(const CaptureRequest& request) const = 0;
  // Main thread only. Starts the same run with the same limits and returns at once; the main
  // thread never waits on the child. `done` runs exactly once, on the main thread and never
  // within this call, with what runAndCapture would have returned (a launch failure included).
  // A run still in flight when the service goes is ended without a call.
  using CaptureDone = std::function<void(CaptureResult)>;
  virtual void startCapture(const CaptureRequest& request, CaptureDone done) const = 0;
  // Starts a detached child and returns without waiting for it. A failure when it cannot start.
  virtual Result launchDetached(const std::string& executable,
                                const std::vector<std::string>& arguments) const = 0;
  // Quit: ends every run in flight and whatever the runs left behind (processes that left the
  // run's process group included): a terminate request first, then a kill, returning within
  // about a second. Runs asked for afterwards fail to launch. Any thread; called once.
  virtual void terminateAll() const = 0;
};

}  // namespace dv::platform
