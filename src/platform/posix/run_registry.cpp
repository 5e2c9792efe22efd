/*
 * Keeps a table from serial to tool pid, so that a run's process group can be killed when the run
 * is over or the application quits. A Run handle drives it: begin() reserves a serial, spawned()
 * fills in the pid, and finish() or finishAtOnce() kills the group and drops the entry. One mutex
 * guards the table and the stopping flag, since Quit may overlap with any of these steps.
 */
#include "platform/posix/run_registry.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace dv::platform::posix {

// With pid 4242 and serial 7 the marker ends in "=4242-7"; the pid tells apart runs of different
// processes whose serials are equal.
RunRegistry::Run::Run(RunRegistry& registry, std::uint64_t serial)
    : registry_(&registry),
      serial_(serial),
      marker_(std::string(kMarkerName) + "=" + std::to_string(::getpid()) + "-" +
              std::to_string(serial)) {}

RunRegistry::Run::Run(Run&& other) noexcept
    : registry_(other.registry_), serial_(other.serial_), marker_(std::move(other.marker_)) {
  // The moved-from handle must let go, or its destructor would forget a run that the new handle
  // still owns.
  other.registry_ = nullptr;
}

RunRegistry::Run::~Run() {
  if (registry_ != nullptr) registry_->forget(serial_);
}

void RunRegistry::Run::spawned(pid_t pid) {
  if (registry_ != nullptr) registry_->spawned(serial_, pid);
}

void RunRegistry::Run::noteDescendants() {
  if (registry_ != nullptr) registry_->noteDescendants(serial_);
}

void RunRegistry::Run::finish(std::chrono::milliseconds budget) {
  if (registry_ == nullptr) return;
  // The order matters: ending the leftovers looks up the pid that forget() erases. Clearing the
  // pointer then makes the destructor and later calls do nothing.
  registry_->endLeftovers(serial_, budget);
  registry_->forget(serial_);
  registry_ = nullptr;
}

bool RunRegistry::Run::finishAtOnce() {
  if (registry_ == nullptr) return true;
  if (!registry_->endLeftoversAtOnce(serial_)) return false;
  registry_->forget(serial_);
  registry_ = nullptr;
  return true;
}

std::optional<RunRegistry::Run> RunRegistry::begin() {
  const std::optional<std::uint64_t> serial = add();
  if (!serial) return std::nullopt;
  return Run(*this, *serial);
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kQuitPause = std::chrono::milliseconds(20);
constexpr auto kQuitGrace = std::chrono::milliseconds(400);
constexpr auto kQuitLimit = std::chrono::milliseconds(950);

// Whether `pid`, a child of ours, has not exited yet.
bool stillRunning(pid_t pid) {
  siginfo_t info{};
  // WNOWAIT leaves an exited child unreaped, so its owner can still collect the status. With
  // WNOHANG a running child gives 0 and si_pid 0; an error counts as not running.
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

class PortableRunRegistry final : public RunRegistry {
 public:
  void spawnedDetached(pid_t) override {}
  void reapedDetached(pid_t) override {}

  void terminateAll() override {
    const auto start = Clock::now();
    bool killed = false;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      signalRunsLocked(SIGTERM);
    }
    for (;;) {
      std::this_thread::sleep_for(kQuitPause);
      // Locked afresh each round and free during the sleep, so other threads can record or forget
      // runs meanwhile.
      std::lock_guard lock(mutex_);
      const auto elapsed = Clock::now() - start;
      if (!killed && elapsed >= kQuitGrace) {
        killed = true;
        signalRunsLocked(SIGKILL);
      }
      bool running = false;
      for (const auto& [serial, pid] : live_) running = running || (pid > 0 && stillRunning(pid));
      if (!running || elapsed >= kQuitLimit) return;
    }
  }

 protected:
  std::optional<std::uint64_t> add() override {
    std::lock_guard lock(mutex_);
    if (stopping_) return std::nullopt;
    const std::uint64_t serial = nextSerial_++;
    // Zero marks a run without a process yet. It must never reach kill(), where 0 means our own
    // process group.
    live_[serial] = 0;
    return serial;
  }

  void spawned(std::uint64_t serial, pid_t pid) override {
    std::lock_guard lock(mutex_);
    live_[serial] = pid;
    // Quit came between begin() and the spawn: the new run goes the way of the others.
    if (stopping_) ::kill(-pid, SIGKILL);
  }

  void noteDescendants(std::uint64_t) override {}

  // The tool's zombie keeps its group id ours, so the group can be ended without a look: the
  // run is over, and whatever is still in its group is what it left.
  void endLeftovers(std::uint64_t serial, std::chrono::milliseconds) override {
    std::lock_guard lock(mutex_);
    const auto it = live_.find(serial);
    if (it != live_.end() && it->second > 0) ::kill(-it->second, SIGKILL);
  }

  // Never a wait here: the group is ended without a look.
  bool endLeftoversAtOnce(std::uint64_t serial) override {
    // Called without the lock, because endLeftovers() takes the mutex itself and it is not
    // recursive.
    endLeftovers(serial, std::chrono::milliseconds(0));
    return true;
  }

  void forget(std::uint64_t serial) override {
    std::lock_guard lock(mutex_);
    live_.erase(serial);
  }

 private:
  void signalRunsLocked(int signal) {
    for (const auto& [serial, pid] : live_) {
      // When the group cannot be signalled, the tool alone is tried.
      if (pid > 0 && ::kill(-pid, signal) != 0) ::kill(pid, signal);
    }
  }

  std::mutex mutex_;
  std::uint64_t nextSerial_ = 1;
  bool stopping_ = false;
  std::map<std::uint64_t, pid_t> live_;  // serial -> tool pid (0 until spawned)
};

}  // namespace

std::shared_ptr<RunRegistry> makePortableRunRegistry() {
  return std::make_shared<PortableRunRegistry>();
}

}  // namespace dv::platform::posix
