/*
 * Holds submitted work in two queues and timers in a list, so nothing runs inside the call that
 * submits it. Draining moves an item out and removes its slot before calling it, which lets the
 * item submit more work. Timers have no clock: fireTimer picks them by interval and calls their
 * work directly, past both queues.
 */
#include "fakes/fake_dispatch.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace dv::fakes {

void FakeDispatch::asyncMain(std::function<void()> work) {
  journal_.record("dispatch.asyncMain");
  main_.push_back(std::move(work));
}

void FakeDispatch::asyncGlobal(std::function<void()> work) {
  journal_.record("dispatch.asyncGlobal");
  background_.push_back(std::move(work));
}

std::shared_ptr<platform::Cancellable> FakeDispatch::scheduleRepeating(platform::Seconds interval,
                                                                       std::function<void()> tick) {
  journal_.record("dispatch.scheduleRepeating " + std::to_string(interval.count()));
  auto timer = std::make_shared<Scheduled>();
  timer->interval = interval;
  timer->work = std::move(tick);
  // The list shares ownership, so a timer keeps ticking when the caller drops the handle without
  // calling cancel.
  timers_.push_back(timer);
  return timer;
}

void FakeDispatch::runBackground(std::size_t index) {
  if (index >= background_.size()) throw std::out_of_range("no such background item");
  // Out of the queue first: the work may queue more.
  std::function<void()> work = std::move(background_[index]);
  background_.erase(background_.begin() + static_cast<std::ptrdiff_t>(index));
  work();
}

void FakeDispatch::runAllBackground() {
  while (!background_.empty()) runBackground(0);
}

void FakeDispatch::drainMain() {
  while (!main_.empty()) {
    std::function<void()> work = std::move(main_.front());
    main_.pop_front();
    work();
  }
}

void FakeDispatch::runUntilIdle() {
  // Main work may queue background work again, so both queues are checked after each round.
  while (!background_.empty() || !main_.empty()) {
    runAllBackground();
    drainMain();
  }
}

std::vector<platform::Seconds> FakeDispatch::timerIntervals() const {
  std::vector<platform::Seconds> out;
  for (const auto& t : timers_) out.push_back(t->interval);
  return out;
}

int FakeDispatch::fireTimer(platform::Seconds interval) {
  int fired = 0;
  // A copy: a tick may schedule another timer.
  const auto timers = timers_;
  for (const auto& t : timers) {
    // The flag is read just before each tick, so a timer cancelled by an earlier tick of this call
    // is skipped.
    if (t->cancelled || t->interval != interval) continue;
    t->work();
    ++fired;
  }
  return fired;
}

}  // namespace dv::fakes
