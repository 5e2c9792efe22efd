/*
 * Stands in for child processes without starting any: calls are journaled and captures get
 * scripted results. A started capture waits in the pending list until finishRun passes it through
 * runAndCapture, so both kinds of capture draw on the same answers.
 */
#include "fakes/fake_child_processes.h"

#include <stdexcept>
#include <utility>

namespace dv::fakes {
namespace {

std::string describe(const std::string& executable, const std::vector<std::string>& arguments) {
  std::string line = executable;
  for (const std::string& a : arguments) line += " " + a;
  return line;
}

}  // namespace

platform::CaptureResult FakeChildProcesses::printed(std::string text) {
  platform::CaptureResult r;
  r.output = std::move(text);
  r.exitStatus = 0;
  return r;
}

platform::CaptureResult FakeChildProcesses::launchFailure(std::string description) {
  platform::CaptureResult r;
  r.launchError = std::move(description);
  return r;
}

platform::CaptureResult FakeChildProcesses::runAndCapture(
    const platform::CaptureRequest& request) const {
  journal_.record("processes.runAndCapture " + describe(request.executable, request.arguments));
  requests_.push_back(request);
  // Comes before the answers, so a capture still pending at terminateAll fails when it is finished
  // and uses up no answer.
  if (terminateAllCalls_ > 0) return launchFailure("The application is quitting.");
  if (!answers_.empty()) {
    platform::CaptureResult r = std::move(answers_.front());
    answers_.pop_front();
    return r;
  }
  // Queued answers go before the responder; with neither, the run fails as if the executable were
  // missing.
  if (responder_) return responder_(request);
  return launchFailure("No such file or directory");
}

void FakeChildProcesses::startCapture(const platform::CaptureRequest& request,
                                      CaptureDone done) const {
  // A started capture is journaled twice: here, and as runAndCapture when it is finished.
  journal_.record("processes.startCapture " + describe(request.executable, request.arguments));
  pending_.push_back({request, std::move(done)});
}

const platform::CaptureRequest& FakeChildProcesses::pendingRequest(std::size_t index) const {
  if (index >= pending_.size()) throw std::out_of_range("no such pending run");
  return pending_[index].request;
}

// The answer is picked now, not at the start: finishing run 1 before run 0 gives run 1 the first
// queued answer. Later runs then move down one index.
void FakeChildProcesses::finishRun(std::size_t index) {
  if (index >= pending_.size()) throw std::out_of_range("no such pending run");
  // Out of the list first: the callback may start another run.
  PendingRun run = std::move(pending_[index]);
  pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
  run.done(runAndCapture(run.request));
}

// Includes runs started by the callbacks, so a callback that always starts another would keep this
// going.
void FakeChildProcesses::finishAllRuns() {
  while (!pending_.empty()) finishRun(0);
}

platform::Result FakeChildProcesses::launchDetached(
    const std::string& executable, const std::vector<std::string>& arguments) const {
  journal_.record("processes.launchDetached " + describe(executable, arguments));
  detached_.push_back({executable, arguments});
  return platform::Result::of(detachedSucceeds_);
}

void FakeChildProcesses::terminateAll() const {
  journal_.record("processes.terminateAll");
  ++terminateAllCalls_;
}

}  // namespace dv::fakes
