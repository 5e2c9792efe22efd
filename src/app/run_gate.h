#pragma once

namespace dv::app {

// One command's runs: at most one in flight, and requests made meanwhile folded into one
// follow-up that starts when the current run ends. Since a run starts only after the previous
// one ended, results arrive in the order their runs started: an older, slower run can never
// overwrite a newer result. Main thread only, like the controller that holds it.
class RunGate {
 public:
  // True: start a run now. False: one is in flight; a follow-up is noted instead.
  bool request() {
    if (inFlight_) {
      followUp_ = true;
      return false;
    }
    inFlight_ = true;
    return true;
  }
  // The run in flight has ended. True: start the follow-up now (the gate stays busy).
  bool finish() {
    inFlight_ = followUp_;
    followUp_ = false;
    return inFlight_;
  }
  // A request came in while the current run was in flight, so its result is already old.
  bool followUpPending() const { return followUp_; }

 private:
  bool inFlight_ = false;
  bool followUp_ = false;
};

}  // namespace dv::app
