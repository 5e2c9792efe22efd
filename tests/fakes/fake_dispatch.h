#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "fakes/journal.h"
#include "platform/dispatch.h"

namespace dv::fakes {

// A manual scheduler: nothing runs until the test says so. Background work and main-queue work
// wait in their queues; timers tick only through fireTimer. Single-threaded: the test thread
// runs every item, so "two runs finish in reverse order" is runBackground(1), then (0).
class FakeDispatch : public platform::Dispatch {
 public:
  explicit FakeDispatch(Journal& journal) : journal_(journal) {}

  void asyncMain(std::function<void()> work) override;
  void asyncGlobal(std::function<void()> work) override;
  std::shared_ptr<platform::Cancellable> scheduleRepeating(platform::Seconds interval,
                                                           std::function<void()> tick) override;

  // Background work, in submission order.
  std::size_t pendingBackground() const { return background_.size(); }
  // Takes the index-th pending item out of the queue and runs it.
  void runBackground(std::size_t index);
  // Runs pending background items in order until none are left.
  void runAllBackground();

  // Main-queue work, in submission order.
  std::size_t pendingMain() const { return main_.size(); }
  // Runs main-queue items, also those queued while draining, until none are left.
  void drainMain();

  // Background then main, until both queues are empty.
  void runUntilIdle();

  // Every repeating timer ever scheduled, in order, with its interval.
  std::vector<platform::Seconds> timerIntervals() const;
  // Ticks every timer with this interval that was not cancelled; returns how many ticked.
  int fireTimer(platform::Seconds interval);

 private:
  struct Scheduled : platform::Cancellable {
    platform::Seconds interval{};
    std::function<void()> work;
    bool cancelled = false;
    void cancel() override { cancelled = true; }
  };

  Journal& journal_;
  std::deque<std::function<void()>> background_;
  std::deque<std::function<void()>> main_;
  std::vector<std::shared_ptr<Scheduled>> timers_;
};

}  // namespace dv::fakes
