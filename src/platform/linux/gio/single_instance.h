#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>

namespace dv::platform::gio {

// This process's claim to be the one instance in the user's session: the application id's name
// on the session bus, held for as long as the process keeps its connection.
class SingleInstance {
 public:
  enum class Claim {
    ours,          // this process is the one instance
    anotherRuns,   // another process holds the name and answers
    anotherSilent  // another process holds the name and does not answer (stopped or stuck)
  };
  virtual ~SingleInstance() = default;
  virtual Claim claim() const = 0;
  // The process holding the name, when the bus could tell (for the silent case's message).
  virtual std::optional<pid_t> holder() const = 0;
};

// Asks the session bus for the name without queueing for it. When another process holds it,
// that process is pinged and given kAnswerSeconds to answer; so this blocks for at most the
// bus's own round trips, plus that deadline when the holder is silent. Without a session bus
// there is nothing to share it with, and this process counts as the only one.
std::unique_ptr<SingleInstance> claimSingleInstance();
inline constexpr int kAnswerSeconds = 5;

}  // namespace dv::platform::gio
