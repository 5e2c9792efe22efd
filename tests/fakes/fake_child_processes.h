#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "fakes/journal.h"
#include "platform/child_process.h"

namespace dv::fakes {

struct DetachedLaunch {
  std::string executable;
  std::vector<std::string> arguments;
  friend bool operator==(const DetachedLaunch&, const DetachedLaunch&) = default;
};

// Child processes that never start anything. Each run takes the next scripted answer; when
// none is left the responder answers, and without one the run fails to launch as a missing
// executable would. Every request is kept.
class FakeChildProcesses : public platform::ChildProcesses {
 public:
  using Responder = std::function<platform::CaptureResult(const platform::CaptureRequest&)>;

  explicit FakeChildProcesses(Journal& journal) : journal_(journal) {}

  platform::CaptureResult runAndCapture(const platform::CaptureRequest& request) const override;
  // Held until the test ends it with finishRun, which answers as runAndCapture would then.
  void startCapture(const platform::CaptureRequest& request, CaptureDone done) const override;
  platform::Result launchDetached(const std::string& executable,
                                  const std::vector<std::string>& arguments) const override;
  // Recorded; runs asked for afterwards fail to launch, as the real service's do.
  void terminateAll() const override;
  int terminateAllCalls() const { return terminateAllCalls_; }

  void answerNext(platform::CaptureResult result) { answers_.push_back(std::move(result)); }
  // Shorthand: the next run prints `text` and exits.
  void printNext(std::string text) { answerNext(printed(std::move(text))); }
  void respondWith(Responder responder) { responder_ = std::move(responder); }
  void setDetachedLaunchSucceeds(bool succeeds) { detachedSucceeds_ = succeeds; }

  // Runs started with startCapture and not finished yet, in start order.
  std::size_t pendingRuns() const { return pending_.size(); }
  const platform::CaptureRequest& pendingRequest(std::size_t index) const;
  // Takes the index-th pending run out and ends it with the answer runAndCapture gives now.
  void finishRun(std::size_t index);
  // Ends pending runs in start order until none are left (those started meanwhile included).
  void finishAllRuns();

  static platform::CaptureResult printed(std::string text);
  static platform::CaptureResult launchFailure(std::string description);

  const std::vector<platform::CaptureRequest>& requests() const { return requests_; }
  const std::vector<DetachedLaunch>& detachedLaunches() const { return detached_; }

 private:
  Journal& journal_;
  mutable std::deque<platform::CaptureResult> answers_;
  Responder responder_;
  bool detachedSucceeds_ = true;
  mutable int terminateAllCalls_ = 0;
  mutable std::vector<platform::CaptureRequest> requests_;
  mutable std::vector<DetachedLaunch> detached_;
  struct PendingRun {
    platform::CaptureRequest request;
    CaptureDone done;
  };
  mutable std::deque<PendingRun> pending_;
};

}  // namespace dv::fakes
