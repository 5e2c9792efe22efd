// The process table as /proc tells it: parents, groups, states, children and environments.

#include "platform/linux/kernel/process_table.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace dv::platform::kernel {
namespace {

// A child of this test in a process group of its own, running `argv` with `envp`; killed and
// reaped when the test is done with it.
class Child {
 public:
  explicit Child(std::vector<std::string> argv, std::vector<std::string> envp = {}) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<char*> env;
    for (std::string& e : envp) env.push_back(e.data());
    env.push_back(nullptr);
    if (::posix_spawn(&pid_, args[0], nullptr, &attributes, args.data(), env.data()) != 0)
      pid_ = -1;
    posix_spawnattr_destroy(&attributes);
  }
  ~Child() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  pid_t pid() const { return pid_; }
  // Reaped by the test itself: its pid is no longer ours to signal.
  void reaped() { pid_ = -1; }

 private:
  pid_t pid_ = -1;
};

bool eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool contains(const std::vector<pid_t>& pids, pid_t pid) {
  return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

TEST(ProcessTable, AChildsParentGroupAndStateUntilItIsReaped) {
  Child child({"/bin/sleep", "30"});
  ASSERT_GT(child.pid(), 0);
  const std::optional<ProcessStat> running = readStat(child.pid());
  ASSERT_TRUE(running);
  EXPECT_EQ(running->parent, ::getpid());
  EXPECT_EQ(running->group, child.pid());
  EXPECT_NE(running->state, 'Z');

  ::kill(child.pid(), SIGKILL);
  EXPECT_TRUE(eventually([&] {
    const std::optional<ProcessStat> stat = readStat(child.pid());
    return stat && stat->state == 'Z';
  })) << "an exited child that is not reaped yet reads as a zombie";
  siginfo_t info{};
  const pid_t pid = child.pid();
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED), 0);
  child.reaped();
  EXPECT_FALSE(readStat(pid).has_value());
}

// The command name is the program's file name, whatever it holds: spaces, parentheses and a
// closing parenthesis followed by a space and a digit, as if a state and a parent came next.
TEST(ProcessTable, ACommandNameLikeTheRestOfTheLineMisleadsNothing) {
  char pattern[] = "/tmp/dv-proc-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string program = std::string(pattern) + "/x) S 1 1 (";
  std::filesystem::copy_file("/bin/sleep", program);
  ::chmod(program.c_str(), 0755);
  {
    Child child({program, "30"});
    ASSERT_GT(child.pid(), 0);
    // Read once the child runs the program (before the exec it still has the test's name).
    ASSERT_TRUE(eventually([&] {
      std::ifstream comm("/proc/" + std::to_string(child.pid()) + "/comm");
      std::string name;
      std::getline(comm, name);
      return name.starts_with("x) S 1 1");
    }));
    const std::optional<ProcessStat> stat = readStat(child.pid());
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->parent, ::getpid());
    EXPECT_EQ(stat->group, child.pid());
  }
  std::filesystem::remove_all(pattern);
}

TEST(ProcessTable, ChildrenOfThisProcessAndOfAChild) {
  Child child({"/bin/sh", "-c", "sleep 30 & wait"});
  ASSERT_GT(child.pid(), 0);
  std::vector<pid_t> ours;
  ASSERT_TRUE(childrenOfSelf(ours));
  EXPECT_TRUE(contains(ours, child.pid()));
  pid_t grandchild = 0;
  ASSERT_TRUE(eventually([&] {
    const std::vector<pid_t> below = childrenOf(child.pid());
    if (below.size() != 1) return false;
    grandchild = below.front();
    return true;
  }));
  const std::optional<ProcessStat> stat = readStat(grandchild);
  ASSERT_TRUE(stat);
  EXPECT_EQ(stat->parent, child.pid());
  EXPECT_TRUE(contains(allProcesses(), grandchild));
  EXPECT_FALSE(contains(childrenOf(::getpid()), grandchild));
  EXPECT_TRUE(groupsHaveMembers({child.pid()}, child.pid())) << "the grandchild is in its group";
}

// Read again and again through the one descriptor, the list is the one of that moment; in a
// forked copy of this process it is the copy's own children, never this process's.
TEST(ProcessTable, TheMainThreadsChildrenReadThroughOneDescriptorAreAlwaysCurrent) {
  MainThreadChildren children;
  auto now = [&children] {
    std::vector<pid_t> pids;
    EXPECT_TRUE(children.read(pids));
    return pids;
  };
  auto child = std::make_unique<Child>(std::vector<std::string>{"/bin/sleep", "30"});
  ASSERT_GT(child->pid(), 0);
  const pid_t pid = child->pid();
  EXPECT_TRUE(contains(now(), pid));
  EXPECT_TRUE(contains(now(), pid));
  child.reset();  // killed and reaped
  EXPECT_FALSE(contains(now(), pid));

  Child other({"/bin/sleep", "30"});
  ASSERT_GT(other.pid(), 0);
  int fromCopy[2];
  ASSERT_EQ(::pipe(fromCopy), 0);
  const pid_t copy = ::fork();
  ASSERT_GE(copy, 0);
  if (copy == 0) {
    // The copy has no children: whatever it lists came from the wrong list.
    std::vector<pid_t> pids;
    const char verdict = children.read(pids) && pids.empty() ? 'y' : 'n';
    (void)!::write(fromCopy[1], &verdict, 1);
    ::_exit(0);
  }
  ::close(fromCopy[1]);
  char verdict = 0;
  EXPECT_EQ(::read(fromCopy[0], &verdict, 1), 1);
  ::close(fromCopy[0]);
  ::waitpid(copy, nullptr, 0);
  EXPECT_EQ(verdict, 'y');
  EXPECT_TRUE(contains(now(), other.pid()));
}

TEST(ProcessTable, AGroupWithOnlyTheExceptedMemberHasNoMembers) {
  Child child({"/bin/sleep", "30"});
  ASSERT_GT(child.pid(), 0);
  EXPECT_TRUE(groupsHaveMembers({child.pid()}, 0));
  EXPECT_FALSE(groupsHaveMembers({child.pid()}, child.pid()));
  EXPECT_FALSE(groupsHaveMembers({}, 0));
}

TEST(ProcessTable, AnEntryOfAChildsEnvironment) {
  Child child({"/bin/sleep", "30"},
              {"A=1", "DURUDUZE_VAV_RUN=12-34", "DURUDUZE_VAV_RUN=12-99", "B=x=y"});
  ASSERT_GT(child.pid(), 0);
  // Until the exec, the child's environment is still this process's.
  ASSERT_TRUE(eventually([&] { return environmentEntry(child.pid(), "A=").has_value(); }));
  EXPECT_EQ(environmentEntry(child.pid(), "DURUDUZE_VAV_RUN=12-"), "34") << "the first one";
  EXPECT_EQ(environmentEntry(child.pid(), "B="), "x=y");
  EXPECT_EQ(environmentEntry(child.pid(), "DURUDUZE_VAV_RUN=13-"), std::nullopt);
  EXPECT_EQ(environmentEntry(child.pid(), "A=1="), std::nullopt);
}

}  // namespace
}  // namespace dv::platform::kernel
