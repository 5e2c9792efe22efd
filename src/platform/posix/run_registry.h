#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace dv::platform::posix {

// The live tool runs of one child-process service: what Quit ends, and what a run that is over
// leaves behind.
//
// Every run's environment gets `kMarkerName=<our pid>-<serial>`, which its tool's children
// inherit. The portable registry (makePortableRunRegistry) ends a run's process group when the
// run is over and every live run's group at Quit; what left the group is beyond its reach. A
// system that can list and adopt a run's descendants derives its own (on Linux,
// kernel::SubreaperRunRegistry) and ends those too.
//
// Thread-safe.
class RunRegistry {
 public:
  static constexpr const char* kMarkerName = "DURUDUZE_VAV_RUN";

  // One run's registration, from begin() until the handle goes: a run whose spawn failed, or
  // whose tool was reaped elsewhere, is simply dropped.
  class Run {
   public:
    Run(Run&& other) noexcept;
    Run& operator=(Run&&) = delete;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    ~Run();

    // The environment entry (NAME=VALUE) that marks the run's processes.
    const std::string& marker() const { return marker_; }
    // The run's tool was spawned as `pid`, leader of its own process group.
    void spawned(pid_t pid);
    // The run's tool, still running, is about to be stopped at its timeout: what is below it now
    // counts as the run's, and finish() ends it with the rest.
    void noteDescendants();
    // The run's tool has exited and is not reaped yet (its zombie keeps the group id ours): ends
    // and reaps what the run left behind, waiting at most `budget`, and lets the run go. The
    // caller reaps the tool afterwards.
    void finish(std::chrono::milliseconds budget);
    // finish() without the wait, for a thread that must not block: when the run plainly left
    // nothing behind (the usual case), ends what may hide in its group, lets the run go and says
    // true. Otherwise false, and nothing is changed that finish() would not do again: finish()
    // is still to come.
    bool finishAtOnce();

   private:
    friend class RunRegistry;
    Run(RunRegistry& registry, std::uint64_t serial);

    RunRegistry* registry_;  // null once let go
    std::uint64_t serial_;
    std::string marker_;
  };

  virtual ~RunRegistry() = default;

  // A new run; nothing once Quit has begun.
  std::optional<Run> begin();

  // Pids spawned outside runs (detached launches), reaped by their own waiter.
  virtual void spawnedDetached(pid_t pid) = 0;
  virtual void reapedDetached(pid_t pid) = 0;

  // Quit: no new run starts; every live run's group (and whatever else the registry knows to be
  // the runs') gets SIGTERM, then SIGKILL after a short grace. Returns within about one second.
  virtual void terminateAll() = 0;

 protected:
  // The steps a Run takes, by serial. add() hands out a new serial, nothing after terminateAll.
  virtual std::optional<std::uint64_t> add() = 0;
  virtual void spawned(std::uint64_t serial, pid_t pid) = 0;
  virtual void noteDescendants(std::uint64_t serial) = 0;
  // As Run::finish, the run still registered; forget() follows.
  virtual void endLeftovers(std::uint64_t serial, std::chrono::milliseconds budget) = 0;
  // As Run::finishAtOnce, the run still registered; forget() follows a true answer.
  virtual bool endLeftoversAtOnce(std::uint64_t serial) = 0;
  virtual void forget(std::uint64_t serial) = 0;
};

// The registry that knows runs by their process groups only.
std::shared_ptr<RunRegistry> makePortableRunRegistry();

}  // namespace dv::platform::posix
