#include "fakes/fake_dispatch.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace dv::fakes {

const char* priorityName(platform::QueuePriority priority) {
  switch (priority) {
    case platform::QueuePriority::utility:
      return "utility";
    case platform::QueuePriority::userInitiated:
      return "userInitiated";
    case platform::QueuePriority::defaultPriority:
      return "default";
  }
  return "?";
}

void FakeDispatch::asyncMain(std::function<void()> work) {
  journal_.record("dispatch.asyncMain");
  main_.push_back(std::move(work));
}

void FakeDispatch::asyncGlobal(platform::QueuePriority priority, std::function<void()> work) {
  journal_.record(std::string("dispatch.asyncGlobal ") + priorityName(priority));
  background_.push_back({priority, std::move(work)});
}

std::shared_ptr<platform::Cancellable> FakeDispatch::asyncAfter(platform::QueuePriority priority,
                                                                platform::Seconds delay,
                                                                std::function<void()> work) {
  journal_.record(std::string("dispatch.asyncAfter ") + priorityName(priority) + " " +
                  std::to_string(delay.count()));
  auto item = std::make_shared<Scheduled>();
  item->interval = delay;
  item->work = std::move(work);
  delayed_.push_back(item);
  return item;
}

std::shared_ptr<platform::Cancellable> FakeDispatch::scheduleRepeating(platform::Seconds interval,
                                                                       std::function<void()> tick) {
  journal_.record("dispatch.scheduleRepeating " + std::to_string(interval.count()));
  auto timer = std::make_shared<Scheduled>();
  timer->interval = interval;
  timer->work = std::move(tick);
  timers_.push_back(timer);
  return timer;
}

platform::QueuePriority FakeDispatch::backgroundPriority(std::size_t index) const {
  return background_.at(index).priority;
}

void FakeDispatch::runBackground(std::size_t index) {
  if (index >= background_.size()) throw std::out_of_range("no such background item");
  // Out of the queue first: the work may queue more.
  std::function<void()> work = std::move(background_[index].work);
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
    if (t->cancelled || t->interval != interval) continue;
    t->work();
    ++fired;
  }
  return fired;
}

std::size_t FakeDispatch::pendingDelayed() const {
  std::size_t n = 0;
  for (const auto& d : delayed_) n += (!d->cancelled && !d->done) ? 1 : 0;
  return n;
}

void FakeDispatch::runDelayed() {
  const auto delayed = delayed_;
  for (const auto& d : delayed) {
    if (d->cancelled || d->done) continue;
    d->done = true;
    d->work();
  }
}

}  // namespace dv::fakes
