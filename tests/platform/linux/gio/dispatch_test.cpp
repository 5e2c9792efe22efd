// Queues and timers on the GLib main context and on background threads.

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/linux/gio/linux_services.h"
#include "support/desktop/desktop_support.h"

namespace dv::platform::gio {
namespace {

using namespace std::chrono_literals;
using testing::spinUntil;

class DispatchTest : public ::testing::Test {
 protected:
  std::unique_ptr<Dispatch> dispatch = makeDispatch();
  std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(DispatchTest, MainQueueRunsOnTheMainThreadAfterTheCallerReturns) {
  bool returned = false;
  bool ranAfterReturn = false;
  std::thread::id ranOn;
  dispatch->asyncMain([&] {
    ranAfterReturn = returned;
    ranOn = std::this_thread::get_id();
  });
  returned = true;
  ASSERT_TRUE(spinUntil([&] { return ranOn != std::thread::id(); }));
  EXPECT_TRUE(ranAfterReturn);
  EXPECT_EQ(ranOn, mainThread);
}

TEST_F(DispatchTest, MainQueueKeepsEachSubmittersOrder) {
  constexpr int kThreads = 4, kItems = 300;
  std::vector<std::pair<int, int>> ran;  // main thread only
  std::vector<std::thread> submitters;
  for (int t = 0; t < kThreads; ++t) {
    submitters.emplace_back([&, t] {
      for (int i = 0; i < kItems; ++i) dispatch->asyncMain([&, t, i] { ran.emplace_back(t, i); });
    });
  }
  for (auto& thread : submitters) thread.join();
  ASSERT_TRUE(spinUntil([&] { return ran.size() == kThreads * kItems; }));
  std::vector<int> next(kThreads, 0);
  for (auto [t, i] : ran) EXPECT_EQ(i, next[t]++) << "thread " << t;
}

TEST_F(DispatchTest, MainQueueGoesOnInOrderWhileAnItemRunsANestedLoop) {
  // A modal dialog spins the main loop inside a main-queue item; later items keep their order.
  std::vector<std::string> ran;
  dispatch->asyncMain([&] {
    ran.push_back("modal starts");
    dispatch->asyncMain([&] { ran.push_back("second"); });
    dispatch->asyncMain([&] { ran.push_back("third"); });
    spinUntil([&] { return ran.size() >= 4; });
    ran.push_back("modal ends");
  });
  dispatch->asyncMain([&] { ran.push_back("first"); });
  ASSERT_TRUE(spinUntil([&] { return ran.size() == 5; }));
  EXPECT_EQ(ran,
            (std::vector<std::string>{"modal starts", "first", "second", "third", "modal ends"}));
}

TEST_F(DispatchTest, BackgroundWorkNeverWaitsForABusyItem) {
  // Each item holds its thread until the last one has started: with a fixed number of threads
  // this would never finish.
  constexpr int kItems = 12;
  std::mutex mutex;
  std::condition_variable changed;
  int started = 0;
  int finished = 0;  // the items use this frame's mutex: the test ends after they do
  std::atomic<int> offMain{0};
  for (int i = 0; i < kItems; ++i) {
    dispatch->asyncGlobal([&] {
      if (std::this_thread::get_id() != mainThread) ++offMain;
      std::unique_lock lock(mutex);
      ++started;
      changed.notify_all();
      changed.wait_for(lock, testing::kDeadline, [&] { return started == kItems; });
      ++finished;
      changed.notify_all();
    });
  }
  std::unique_lock lock(mutex);
  EXPECT_TRUE(changed.wait_for(lock, testing::kDeadline, [&] { return started == kItems; }));
  changed.wait_for(lock, 2 * testing::kDeadline, [&] { return finished == kItems; });
  lock.unlock();
  EXPECT_EQ(offMain.load(), kItems);
}

// However much work is queued, no more threads run it at once than the bound; the rest waits
// and runs as threads free up.
TEST_F(DispatchTest, BackgroundThreadsHaveAFixedBound) {
  constexpr std::size_t kBound = 3;
  constexpr int kItems = 40;
  auto bounded = makeDispatch(kBound);
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  int most = 0;
  int finished = 0;
  bool release = false;
  for (int i = 0; i < kItems; ++i) {
    bounded->asyncGlobal([&] {
      std::unique_lock lock(mutex);
      most = std::max(most, ++running);
      changed.notify_all();
      changed.wait_for(lock, testing::kDeadline, [&] { return release; });
      --running;
      ++finished;
      changed.notify_all();
    });
  }
  std::unique_lock lock(mutex);
  // The first items hold every thread the pool may have.
  EXPECT_TRUE(changed.wait_for(lock, testing::kDeadline,
                               [&] { return running == static_cast<int>(kBound); }));
  release = true;
  changed.notify_all();
  EXPECT_TRUE(changed.wait_for(lock, 2 * testing::kDeadline, [&] { return finished == kItems; }));
  EXPECT_EQ(most, static_cast<int>(kBound));
}

// A tool that never returns holds its thread past quit: the dispatch goes away without waiting
// for it, and the item still finishes safely afterwards.
TEST_F(DispatchTest, ABlockedItemHoldsUpNeitherTheNextItemNorTheEnd) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    bool blockerStarted = false;
    bool nextRan = false;
    bool released = false;
    bool blockerSawRelease = false;
    bool blockerDone = false;
  };
  auto shared = std::make_shared<Shared>();
  auto quitting = makeDispatch(2);
  quitting->asyncGlobal([shared] {
    std::unique_lock lock(shared->mutex);
    shared->blockerStarted = true;
    shared->changed.notify_all();
    shared->blockerSawRelease =
        shared->changed.wait_for(lock, testing::kDeadline, [&] { return shared->released; });
    shared->blockerDone = true;
    shared->changed.notify_all();
  });
  quitting->asyncGlobal([shared] {
    std::lock_guard lock(shared->mutex);
    shared->nextRan = true;
    shared->changed.notify_all();
  });
  {
    std::unique_lock lock(shared->mutex);
    ASSERT_TRUE(shared->changed.wait_for(
        lock, testing::kDeadline, [&] { return shared->blockerStarted && shared->nextRan; }));
  }
  quitting.reset();  // were this to wait for the blocked item, the item would time out
  std::unique_lock lock(shared->mutex);
  shared->released = true;
  shared->changed.notify_all();
  ASSERT_TRUE(
      shared->changed.wait_for(lock, 2 * testing::kDeadline, [&] { return shared->blockerDone; }));
  EXPECT_TRUE(shared->blockerSawRelease);
}

TEST_F(DispatchTest, RepeatingTimerTicksOnTheMainThreadUntilCancelled) {
  int ticks = 0;
  bool onMain = true;
  auto timer = dispatch->scheduleRepeating(0.02s, [&] {
    ++ticks;
    onMain = onMain && std::this_thread::get_id() == mainThread;
  });
  EXPECT_EQ(ticks, 0);  // the first tick comes one interval from now
  ASSERT_TRUE(spinUntil([&] { return ticks >= 3; }));
  EXPECT_TRUE(onMain);
  timer->cancel();
  int atCancel = ticks;
  // A timer of the same interval started after the cancel ticks several times: the cancelled one,
  // due before it each time, would have ticked as often.
  int witnessTicks = 0;
  auto witness = dispatch->scheduleRepeating(0.02s, [&] { ++witnessTicks; });
  ASSERT_TRUE(spinUntil([&] { return witnessTicks >= 5; }));
  witness->cancel();
  EXPECT_EQ(ticks, atCancel);
}

}  // namespace
}  // namespace dv::platform::gio
