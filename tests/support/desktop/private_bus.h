#pragma once

// A dbus-daemon of a test's own, and what tests do with stand-in services on it.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>

namespace dv::platform::testing {

// A dbus-daemon of its own, with the session configuration, gone with the object (or stop()).
class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus() { stop(); }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // Ends the daemon: every connection to it is closed.
  void stop();
  // Empty when the daemon could not be started (the failure is reported).
  const std::string& address() const { return address_; }
  // A new connection of its own to this bus (not the process's shared one).
  GDBusConnection* connect() const;

 private:
  GPid pid_ = 0;
  std::string address_;
};

// Makes `bus` the primary owner of `name`; false when another owns it.
bool ownName(GDBusConnection* bus, const char* name);

// Emits a signal of no meaning to the application from `sender` and waits until `receiver` has
// delivered it. The connection hands signals to the main loop in the order they came, so once
// it is in, every signal sent before it has been handled.
::testing::AssertionResult deliveredInOrder(GDBusConnection* receiver, GDBusConnection* sender);

}  // namespace dv::platform::testing
