// Child processes on posix_spawn.
//
// Why not fork: this program is multithreaded, and a forked child of a threaded parent may only
// call async-signal-safe functions before exec; posix_spawn leaves that to the C library.
//
// The capture run is one loop over a pipe and the child's exit, with three deadlines:
//   timeout      -> SIGTERM to the child's process group, once;
//   + grace      -> SIGKILL to the group (the tool ignored the request);
//   exit + drain -> the tool is gone but something it started still holds the pipe: SIGKILL the
//                   group, close the pipe and return what was read.
// When the tool has exited, what it left behind (its group, and on systems whose registry can find
// them, processes that left the group: see run_registry.h) is ended before the tool itself is
// reaped.
// The child is reaped only after the loop. Until then its zombie keeps its pid, and with it the
// process group id, from being reused, so every signal sent by the loop reaches the tool's group
// and nobody else. The exit is detected with waitid(WNOWAIT), which leaves the zombie in place.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "i18n/i18n.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/run_registry.h"
#include "platform/posix/spawn_setup.h"

namespace dv::platform::posix {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kTerminateGrace = std::chrono::seconds(2);
constexpr auto kDrainAfterExit = std::chrono::seconds(1);
constexpr auto kLeftoverBudget = std::chrono::milliseconds(1000);
// Far beyond any real timeout, small enough that start + limit cannot overflow the clock.
constexpr std::chrono::duration<double> kLongestTimeout = std::chrono::hours(24 * 365);
constexpr std::size_t kReadChunk = 64 * 1024;
// Without a process descriptor the exit is polled: quickly at first (a tool that has closed its
// output is usually a moment away from exiting), then at a slow steady pace.
constexpr auto kFirstExitPoll = std::chrono::microseconds(100);
constexpr auto kSlowestExitPoll = std::chrono::milliseconds(50);

Clock::time_point deadlineAfter(Clock::time_point start, std::chrono::duration<double> timeout) {
  double seconds = timeout.count();
  if (!(seconds > 0)) seconds = 0;  // negative and NaN: stop at once
  seconds = std::min(seconds, kLongestTimeout.count());
  return start +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

void failLaunch(CaptureResult& result, int error) {
  result.launchError = std::system_category().message(error);
  result.outOfDescriptors = error == EMFILE || error == ENFILE;
}

class CaptureLoop {
 public:
  CaptureLoop(pid_t pid, FileDescriptor output, const CaptureRequest& request,
              Clock::time_point start, FileDescriptor exitDescriptor, RunRegistry::Run run)
      : run_(std::move(run)),
        pid_(pid),
        output_(std::move(output)),
        processFd_(std::move(exitDescriptor)),
        maxBytes_(request.maxOutputBytes),
        terminateAt_(deadlineAfter(start, request.timeout)) {}

  // Whatever happened, the child is reaped when the loop object goes.
  ~CaptureLoop() { reap(); }
  CaptureLoop(const CaptureLoop&) = delete;
  CaptureLoop& operator=(const CaptureLoop&) = delete;

  void run(CaptureResult& result) {
    for (;;) {
      const auto now = Clock::now();
      applyDeadlines(now, result);
      if (exited_ && !output_.valid()) break;
      waitForEvent(now, result);
    }
    reap();
    if (WIFEXITED(waitStatus_)) result.exitStatus = WEXITSTATUS(waitStatus_);
    if (WIFSIGNALED(waitStatus_)) result.terminatingSignal = WTERMSIG(waitStatus_);
  }

 private:
  void applyDeadlines(Clock::time_point now, CaptureResult& result) {
    if (!terminated_ && now >= terminateAt_) {
      terminated_ = true;
      result.timedOut = true;
      // Before the signal: once the tool dies, what it started is ours with nothing to tell
      // that it was this run's.
      if (!gone_ && !exited_) run_->noteDescendants();
      signalGroup(SIGTERM);
      killAt_ = now + kTerminateGrace;
    }
    if (terminated_ && !killed_ && now >= killAt_) {
      killed_ = true;
      signalGroup(SIGKILL);
    }
    if (exited_ && output_.valid() && now >= drainUntil_) {
      if (!killed_) {
        killed_ = true;
        signalGroup(SIGKILL);
      }
      output_.reset();
    }
  }

  void waitForEvent(Clock::time_point now, CaptureResult& result) {
    auto wakeAt = Clock::time_point::max();
    if (!terminated_)
      wakeAt = terminateAt_;
    else if (!killed_)
      wakeAt = killAt_;
    if (exited_ && output_.valid()) wakeAt = std::min(wakeAt, drainUntil_);
    const bool pollingExit = !exited_ && !processFd_.valid();
    if (pollingExit) wakeAt = std::min(wakeAt, now + exitPoll_);

    std::array<pollfd, 2> fds{};
    nfds_t count = 0;
    int outputIndex = -1;
    int processIndex = -1;
    if (output_.valid()) {
      outputIndex = static_cast<int>(count);
      fds[count++] = pollfd{output_.get(), POLLIN, 0};
    }
    if (!exited_ && processFd_.valid()) {
      processIndex = static_cast<int>(count);
      fds[count++] = pollfd{processFd_.get(), POLLIN, 0};
    }

    timespec wait{};
    timespec* waitPointer = nullptr;
    if (wakeAt != Clock::time_point::max()) {
      const auto left = std::max(Clock::duration::zero(), wakeAt - now);
      const auto secs = std::chrono::duration_cast<std::chrono::seconds>(left);
      wait.tv_sec = static_cast<time_t>(secs.count());
      wait.tv_nsec = static_cast<long>(std::chrono::nanoseconds(left - secs).count());
      waitPointer = &wait;
    }
    const int ready = ::ppoll(fds.data(), count, waitPointer, nullptr);
    if (ready < 0) {
      // EINTR: the loop recomputes its deadlines and waits again. Anything else (ENOMEM) is
      // transient; pause briefly rather than spin, and look for the exit directly meanwhile.
      if (errno != EINTR) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!exited_) checkExited();
      }
      return;
    }
    if (outputIndex >= 0 && fds[outputIndex].revents != 0) readOnce(result);
    if (processIndex >= 0 && fds[processIndex].revents != 0) checkExited();
    if (pollingExit) {
      checkExited();
      exitPoll_ = std::min<Clock::duration>(exitPoll_ * 2, kSlowestExitPoll);
    }
  }

  void readOnce(CaptureResult& result) {
    const ssize_t got = ::read(output_.get(), buffer_.data(), buffer_.size());
    if (got <= 0) {
      afterRead(got);
      return;
    }
    std::string& out = result.output;
    const auto read = static_cast<std::size_t>(got);
    std::size_t keep = outOfMemory_ || out.size() >= maxBytes_ ? 0 : maxBytes_ - out.size();
    keep = std::min(keep, read);
    try {
      out.append(buffer_.data(), keep);
    } catch (const std::bad_alloc&) {
      outOfMemory_ = true;  // keep what we have and drop the rest, like any other excess
      keep = 0;
    }
    if (keep < read) result.truncated = true;
  }

  void afterRead(ssize_t got) {
    if (got > 0) return;
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
    output_.reset();  // end of file, or a read error that ends the output all the same
  }

  void checkExited() {
    siginfo_t info{};
    for (;;) {
      if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0) break;
      if (errno == EINTR) continue;
      // ECHILD: someone reaped our child behind our back (SIGCHLD set to be ignored, or a
      // wait for any child elsewhere). Its pid may already belong to another process, so it
      // must never be signalled again.
      gone_ = true;
      markExited();
      return;
    }
    if (info.si_pid == pid_) markExited();
  }

  void markExited() {
    exited_ = true;
    drainUntil_ = Clock::now() + kDrainAfterExit;
    processFd_.reset();
  }

  void signalGroup(int signal) {
    if (gone_) return;
    // The group normally holds the tool; if it moved itself elsewhere, reach it directly.
    if (::kill(-pid_, signal) != 0) ::kill(pid_, signal);
  }

  void reap() {
    if (gone_) {
      run_.reset();  // its pid may be another process's by now: nothing of it is signalled again
      return;
    }
    if (!exited_) signalGroup(SIGKILL);  // only when the loop was left early
    gone_ = true;
    // Exited, not reaped: the zombie keeps the group id ours while the leftovers are ended.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
    run_->finish(kLeftoverBudget);
    run_.reset();
    while (::waitpid(pid_, &waitStatus_, 0) < 0 && errno == EINTR) {
    }
  }

  std::optional<RunRegistry::Run> run_;
  const pid_t pid_;
  int waitStatus_ = 0;
  FileDescriptor output_;
  FileDescriptor processFd_;
  const std::size_t maxBytes_;
  const Clock::time_point terminateAt_;
  Clock::time_point killAt_ = Clock::time_point::max();
  Clock::time_point drainUntil_ = Clock::time_point::max();
  Clock::duration exitPoll_ = kFirstExitPoll;
  bool terminated_ = false;
  bool killed_ = false;
  bool exited_ = false;
  bool gone_ = false;  // reaped, by us or by someone else: signals are off limits
  bool outOfMemory_ = false;
  // Holds one read; a full pipe (64 KiB on Linux) empties in one call.
  std::array<char, kReadChunk> buffer_;
};

class PosixChildProcesses final : public ChildProcesses {
 public:
  explicit PosixChildProcesses(ChildProcessSupport support)
      : runs_(support.runs ? std::move(support.runs) : makePortableRunRegistry()),
        exitDescriptor_(std::move(support.exitDescriptor)),
        loop_(std::move(support.loop)) {}

  void startCapture(const CaptureRequest& request, CaptureDone done) const override {
    if (!loop_) {
      CaptureResult result;
      failLaunch(result, ENOSYS);  // nothing to drive the run on
      // Still never within this call.
      std::thread([done = std::move(done), result = std::move(result)]() mutable {
        done(std::move(result));
      }).detach();
      return;
    }
    auto result = std::make_shared<CaptureResult>();
    loop_->offload([this, request, result] { *result = runAndCapture(request); },
                   [result, done = std::move(done)] { done(std::move(*result)); });
  }

  CaptureResult runAndCapture(const CaptureRequest& request) const override {
    CaptureResult result;
    const auto start = Clock::now();

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      failLaunch(result, errno);
      return result;
    }
    FileDescriptor readEnd(ends[0]);
    FileDescriptor writeEnd(ends[1]);
    if (!moveAboveStandardStreams(readEnd) || !moveAboveStandardStreams(writeEnd)) {
      failLaunch(result, errno);
      return result;
    }

    SpawnFileActions actions;
    actions.open(STDIN_FILENO, "/dev/null", O_RDONLY);
    actions.duplicate(writeEnd.get(), STDOUT_FILENO);
    if (request.mergeStderr)
      actions.duplicate(writeEnd.get(), STDERR_FILENO);
    else
      actions.open(STDERR_FILENO, "/dev/null", O_WRONLY);
    actions.closeFrom(STDERR_FILENO + 1);
    SpawnAttributes attributes(POSIX_SPAWN_SETPGROUP);
    if (const int error = actions.error() != 0 ? actions.error() : attributes.error()) {
      failLaunch(result, error);
      return result;
    }

    std::optional<RunRegistry::Run> run = runs_->begin();
    if (!run) {
      result.launchError = _("The application is quitting.");
      return result;
    }
    std::vector<std::string> environment = request.environment;
    environment.push_back(run->marker());
    CStringVector argv(request.executable, request.arguments);
    CStringVector envp(environment);
    pid_t pid = -1;
    // glibc reports a failed exec (missing file, no permission, bad format) as the return value
    // and has already reaped the short-lived child by then.
    const int error = ::posix_spawn(&pid, request.executable.c_str(), actions.get(),
                                    attributes.get(), argv.get(), envp.get());
    writeEnd.reset();  // only the child writes; our copy would keep EOF from ever coming
    if (error != 0) {
      // A descriptor the child needed for its standard streams (or the exec itself) was not
      // to be had: EMFILE or ENFILE, as for the pipe.
      failLaunch(result, error);
      return result;
    }
    run->spawned(pid);
    FileDescriptor exitDescriptor = exitDescriptor_ ? exitDescriptor_(pid) : FileDescriptor();
    CaptureLoop loop(pid, std::move(readEnd), request, start, std::move(exitDescriptor),
                     std::move(*run));
    loop.run(result);
    return result;
  }

  Result launchDetached(const std::string& executable,
                        const std::vector<std::string>& arguments) const override {
    // The reaper exists before the child does: a child that nobody waits for stays a zombie.
    std::promise<pid_t> spawned;
    try {
      std::thread([started = spawned.get_future(), runs = runs_]() mutable {
        const pid_t pid = started.get();
        if (pid <= 0) return;
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        runs->reapedDetached(pid);
      }).detach();
    } catch (const std::system_error&) {
      return Result::failure();
    }
    // Registered before its reaper can run, so no sweep ever takes it for an adopted process.
    const pid_t pid = spawnDetached(executable, arguments);
    if (pid > 0) runs_->spawnedDetached(pid);
    spawned.set_value(pid);
    return Result::of(pid > 0);
  }

  void terminateAll() const override { runs_->terminateAll(); }

 private:
  // A session of its own (so no terminal signal of ours reaches it), stdio on the null device.
  static pid_t spawnDetached(const std::string& executable,
                             const std::vector<std::string>& arguments) {
    SpawnFileActions actions;
    actions.open(STDIN_FILENO, "/dev/null", O_RDONLY);
    actions.open(STDOUT_FILENO, "/dev/null", O_WRONLY);
    actions.open(STDERR_FILENO, "/dev/null", O_WRONLY);
    actions.closeFrom(STDERR_FILENO + 1);
    SpawnAttributes attributes(POSIX_SPAWN_SETSID);
    if (actions.error() != 0 || attributes.error() != 0) return -1;
    CStringVector argv(executable, arguments);
    pid_t pid = -1;
    if (::posix_spawn(&pid, executable.c_str(), actions.get(), attributes.get(), argv.get(),
                      environ) != 0)
      return -1;
    return pid;
  }

  // Shared with the detached reaper threads, which may outlive the service.
  const std::shared_ptr<RunRegistry> runs_;
  const std::function<FileDescriptor(pid_t)> exitDescriptor_;
  const std::shared_ptr<EventLoop> loop_;
};

}  // namespace

std::unique_ptr<ChildProcesses> makeChildProcesses(ChildProcessSupport support) {
  return std::make_unique<PosixChildProcesses>(std::move(support));
}

}  // namespace dv::platform::posix
