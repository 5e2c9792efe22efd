#pragma once

#include <memory>

namespace dv::platform::gtk {

// This process's claim to be the one instance in the user's session: the application id's name
// on the session bus, held through GApplication for as long as the object lives.
class SingleInstance {
 public:
  virtual ~SingleInstance() = default;
  // True when another process of this user's session holds the name already.
  virtual bool anotherIsRunning() const = 0;
};

// Registers with the session bus (blocking for at most the bus's own round trip). Without a
// session bus there is nothing to share it with, and this process counts as the only one.
std::unique_ptr<SingleInstance> claimSingleInstance();

}  // namespace dv::platform::gtk
