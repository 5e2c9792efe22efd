// Child processes on posix_spawn.
//
// Why not fork: this program is multithreaded, and a forked child of a threaded parent may only
// call async-signal-safe functions before exec; posix_spawn leaves that to the C library.
//
// A capture run watches a pipe and the child's exit, with three deadlines:
//   timeout      -> SIGTERM to the child's process group, once;
//   + grace      -> SIGKILL to the group (the tool ignored the request);
//   exit + drain -> the tool is gone but something it started still holds the pipe: SIGKILL the
//                   group, close the pipe and return what was read.
// When the tool has exited, what it left behind (its group, and on systems whose registry can find
// them, processes that left the group: see run_registry.h) is ended before the tool itself is
// reaped.
// The child is reaped only after the loop. Until then its zombie keeps its pid, and with it the
// process group id, from being reused, so every signal sent by the loop reaches the tool's group
// and nobody else. The exit is detected with waitid(WNOWAIT), which leaves the zombie in place
// (a GLib child watch would reap it at once, which is why the main loop watches a process
// descriptor instead).
// runAndCapture waits for those events in ppoll on the calling thread; startCapture has the main
// loop wait for them, and only an ending that must wait for what the run left goes elsewhere.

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
#include <set>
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

// One capture run once its tool is spawned: what it has read, its deadlines and its ending. It
// reacts to events (output readable, exit heard, time passed) and says what to wait for next;
// the blocking driver (runToEnd) and the main-loop one (LoopRun) differ only in how they wait.
class CaptureRun {
 public:
  CaptureRun(pid_t pid, FileDescriptor output, const CaptureRequest& request,
             Clock::time_point start, FileDescriptor exitDescriptor, RunRegistry::Run run)
      : run_(std::move(run)),
        pid_(pid),
        output_(std::move(output)),
        processFd_(std::move(exitDescriptor)),
        maxBytes_(request.maxOutputBytes),
        terminateAt_(deadlineAfter(start, request.timeout)) {
    readBuffer();  // made here, where a run that cannot have one fails as it starts
  }

  // Whatever happened, the child is reaped when the run goes.
  ~CaptureRun() { reap(); }
  CaptureRun(const CaptureRun&) = delete;
  CaptureRun& operator=(const CaptureRun&) = delete;

  // The tool has exited and its output is closed: only the ending is left.
  bool over() const { return exited_ && !output_.valid(); }
  // What to wait on: -1 for none.
  int outputDescriptor() const { return output_.valid() ? output_.get() : -1; }
  int exitDescriptor() const { return !exited_ && processFd_.valid() ? processFd_.get() : -1; }
  // No descriptor tells of the exit: it is looked for at every wake (see wakeAt).
  bool pollingExit() const { return !exited_ && !processFd_.valid(); }

  // When the next deadline (or exit poll) is due; max() when none is.
  Clock::time_point wakeAt(Clock::time_point now) const {
    auto wake = Clock::time_point::max();
    if (!terminated_)
      wake = terminateAt_;
    else if (!killed_)
      wake = killAt_;
    if (exited_ && output_.valid()) wake = std::min(wake, drainUntil_);
    if (pollingExit()) wake = std::min(wake, now + exitPoll_);
    return wake;
  }

  void applyDeadlines(Clock::time_point now) {
    if (!terminated_ && now >= terminateAt_) {
      terminated_ = true;
      result_.timedOut = true;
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

  void readOnce() {
    std::array<char, kReadChunk>& buffer = readBuffer();
    const ssize_t got = ::read(output_.get(), buffer.data(), buffer.size());
    if (got <= 0) {
      // End of file, or a read error that ends the output all the same.
      if (got == 0 || (errno != EINTR && errno != EAGAIN)) output_.reset();
      return;
    }
    std::string& out = result_.output;
    const auto read = static_cast<std::size_t>(got);
    std::size_t keep = outOfMemory_ || out.size() >= maxBytes_ ? 0 : maxBytes_ - out.size();
    keep = std::min(keep, read);
    try {
      out.append(buffer.data(), keep);
    } catch (const std::bad_alloc&) {
      outOfMemory_ = true;  // keep what we have and drop the rest, like any other excess
      keep = 0;
    }
    if (keep < read) result_.truncated = true;
  }

  void checkExited() {
    if (exited_) return;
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

  // An exit poll that found the tool still running waits twice as long next time, up to a
  // slow steady pace.
  void pollExit() {
    checkExited();
    exitPoll_ = std::min<Clock::duration>(exitPoll_ * 2, kSlowestExitPoll);
  }

  // over(): ends what the run left and reaps the tool, when that needs no wait (the run plainly
  // left nothing). False when it does: endAndReap() is then still to come.
  bool endAtOnce() {
    if (!gone_ && run_ && !run_->finishAtOnce()) return false;
    reap();
    return true;
  }

  // Ends what the run left (waiting up to a second for it) and reaps the tool; any thread. A
  // run left early has its group killed first.
  void endAndReap() { reap(); }

  // After the ending: the run's outcome.
  CaptureResult takeResult() {
    if (WIFEXITED(waitStatus_)) result_.exitStatus = WEXITSTATUS(waitStatus_);
    if (WIFSIGNALED(waitStatus_)) result_.terminatingSignal = WTERMSIG(waitStatus_);
    return std::move(result_);
  }

 private:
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
    if (!exited_) signalGroup(SIGKILL);  // only when the run was left early
    gone_ = true;
    // Exited, not reaped: the zombie keeps the group id ours while the leftovers are ended.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
    if (run_) run_->finish(kLeftoverBudget);  // at once when finishAtOnce let it go already
    run_.reset();
    while (::waitpid(pid_, &waitStatus_, 0) < 0 && errno == EINTR) {
    }
  }

  std::optional<RunRegistry::Run> run_;
  const pid_t pid_;
  int waitStatus_ = 0;
  CaptureResult result_;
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

  // Holds one read; a full pipe (64 KiB on Linux) empties in one call. One per thread, kept for
  // the thread's life: what a read brings is copied out at once, and a block this size allocated
  // and freed at every run had glibc consolidate its free lists at every run.
  static std::array<char, kReadChunk>& readBuffer() {
    thread_local std::unique_ptr<std::array<char, kReadChunk>> buffer;
    if (!buffer) buffer = std::make_unique<std::array<char, kReadChunk>>();
    return *buffer;
  }
};

// Drives a run on this thread, waiting in ppoll, until its tool is gone and reaped.
CaptureResult runToEnd(CaptureRun& run) {
  for (;;) {
    const auto now = Clock::now();
    run.applyDeadlines(now);
    if (run.over()) break;
    const auto wakeAt = run.wakeAt(now);
    const bool pollingExit = run.pollingExit();

    std::array<pollfd, 2> fds{};
    nfds_t count = 0;
    int outputIndex = -1;
    int processIndex = -1;
    if (const int fd = run.outputDescriptor(); fd >= 0) {
      outputIndex = static_cast<int>(count);
      fds[count++] = pollfd{fd, POLLIN, 0};
    }
    if (const int fd = run.exitDescriptor(); fd >= 0) {
      processIndex = static_cast<int>(count);
      fds[count++] = pollfd{fd, POLLIN, 0};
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
        run.checkExited();
      }
      continue;
    }
    if (outputIndex >= 0 && fds[outputIndex].revents != 0) run.readOnce();
    if (processIndex >= 0 && fds[processIndex].revents != 0) run.checkExited();
    if (pollingExit) run.pollExit();
  }
  run.endAndReap();
  return run.takeResult();
}

// The main-loop runs of one service, main thread only. Each is held here while it waits on the
// loop, so that the service can end those still in flight when it goes.
struct LoopRuns;

// Drives a run from the main loop: a watch on its output, one on its exit when it has a
// descriptor for it, and one timer for its next deadline. The ending, when the run left
// something that must be waited for, is done on another thread; `done` is called back here.
class LoopRun : public std::enable_shared_from_this<LoopRun> {
 public:
  LoopRun(std::shared_ptr<EventLoop> loop, std::shared_ptr<RunRegistry> runs,
          std::unique_ptr<CaptureRun> run, CaptureResult failure, ChildProcesses::CaptureDone done)
      : loop_(std::move(loop)),
        runs_(std::move(runs)),
        run_(std::move(run)),
        failure_(std::move(failure)),
        done_(std::move(done)) {}

  LoopRun(const LoopRun&) = delete;
  LoopRun& operator=(const LoopRun&) = delete;

  void start(std::shared_ptr<LoopRuns> list);
  // The service is going: no callback is called any more, and the run, if still going, ends
  // with this object.
  void abandon() {
    abandoned_ = true;
    unwatch();
  }

 private:
  void watch() {
    if (const int fd = run_->outputDescriptor(); fd >= 0)
      output_ = loop_->whenReadable(fd, [this] { event([this] { run_->readOnce(); }); });
    if (const int fd = run_->exitDescriptor(); fd >= 0)
      exit_ = loop_->whenReadable(fd, [this] { event([this] { run_->checkExited(); }); });
    step();
  }

  void unwatch() {
    output_.reset();
    exit_.reset();
    timer_.reset();
    timerAt_ = Clock::time_point::max();
  }

  template <typename Handle>
  void event(Handle handle) {
    const bool polling = run_->pollingExit();
    handle();
    if (polling) run_->pollExit();
    step();
  }

  void step() {
    const auto now = Clock::now();
    run_->applyDeadlines(now);
    if (run_->over()) {
      end();
      return;
    }
    if (run_->outputDescriptor() < 0) output_.reset();
    if (run_->exitDescriptor() < 0) exit_.reset();
    const auto wake = run_->wakeAt(now);
    if (wake == timerAt_) return;
    timer_.reset();
    timerAt_ = wake;
    if (wake == Clock::time_point::max()) return;
    timer_ = loop_->at(wake, [this] {
      timerAt_ = Clock::time_point::max();  // this timer is spent
      event([] {});
    });
  }

  void end();
  // Out of the service's runs in flight.
  void leave();

  void complete() {
    if (abandoned_) return;
    ChildProcesses::CaptureDone done = std::move(done_);
    done(run_ ? run_->takeResult() : std::move(failure_));
  }

  const std::shared_ptr<EventLoop> loop_;
  // Outlives run_, whose registration points into it.
  const std::shared_ptr<RunRegistry> runs_;
  std::unique_ptr<CaptureRun> run_;  // none: the run did not start, failure_ says why
  CaptureResult failure_;
  ChildProcesses::CaptureDone done_;
  std::shared_ptr<LoopRuns> list_;
  bool abandoned_ = false;
  std::unique_ptr<EventLoop::Source> output_;
  std::unique_ptr<EventLoop::Source> exit_;
  std::unique_ptr<EventLoop::Source> timer_;
  Clock::time_point timerAt_ = Clock::time_point::max();
};

struct LoopRuns {
  std::set<std::shared_ptr<LoopRun>> inFlight;
};

void LoopRun::start(std::shared_ptr<LoopRuns> list) {
  list_ = std::move(list);
  list_->inFlight.insert(shared_from_this());
  if (run_) {
    watch();
  } else {
    // Never within startCapture: the caller may not be ready for its answer yet.
    timer_ = loop_->at(Clock::now(), [this] { end(); });
  }
}

void LoopRun::end() {
  unwatch();
  std::shared_ptr<LoopRun> self = shared_from_this();
  if (!run_ || run_->endAtOnce()) {
    leave();
    complete();
    return;
  }
  // Still in flight while it is ended elsewhere: the service going meanwhile calls nobody back.
  loop_->offload([self] { self->run_->endAndReap(); },
                 [self] {
                   self->leave();
                   self->complete();
                 });
}

void LoopRun::leave() {
  if (!list_) return;
  const std::shared_ptr<LoopRuns> list = std::move(list_);
  list->inFlight.erase(shared_from_this());
}

class PosixChildProcesses final : public ChildProcesses {
 public:
  explicit PosixChildProcesses(ChildProcessSupport support)
      : runs_(support.runs ? std::move(support.runs) : makePortableRunRegistry()),
        exitDescriptor_(std::move(support.exitDescriptor)),
        loop_(std::move(support.loop)),
        loopRuns_(std::make_shared<LoopRuns>()) {}

  // Runs still waiting on the loop end here (their tools killed and reaped) without a call.
  ~PosixChildProcesses() override {
    const std::set<std::shared_ptr<LoopRun>> runs = std::move(loopRuns_->inFlight);
    loopRuns_->inFlight.clear();
    for (const auto& run : runs) run->abandon();
  }
  PosixChildProcesses(const PosixChildProcesses&) = delete;
  PosixChildProcesses& operator=(const PosixChildProcesses&) = delete;

  CaptureResult runAndCapture(const CaptureRequest& request) const override {
    CaptureResult failure;
    std::unique_ptr<CaptureRun> run = launch(request, failure);
    if (!run) return failure;
    return runToEnd(*run);
  }

  void startCapture(const CaptureRequest& request, CaptureDone done) const override {
    CaptureResult failure;
    std::unique_ptr<CaptureRun> run;
    if (loop_)
      run = launch(request, failure);
    else
      failLaunch(failure, ENOSYS);  // nothing to drive the run on
    if (!loop_) {
      // Still never within this call.
      std::thread([done = std::move(done), failure = std::move(failure)]() mutable {
        done(std::move(failure));
      }).detach();
      return;
    }
    auto loopRun = std::make_shared<LoopRun>(loop_, runs_, std::move(run), std::move(failure),
                                             std::move(done));
    loopRun->start(loopRuns_);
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
  // Spawns the run's tool with its pipe; none, with `failure` saying why, when it did not start.
  std::unique_ptr<CaptureRun> launch(const CaptureRequest& request, CaptureResult& failure) const {
    const auto start = Clock::now();
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      failLaunch(failure, errno);
      return nullptr;
    }
    FileDescriptor readEnd(ends[0]);
    FileDescriptor writeEnd(ends[1]);
    if (!moveAboveStandardStreams(readEnd) || !moveAboveStandardStreams(writeEnd)) {
      failLaunch(failure, errno);
      return nullptr;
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
      failLaunch(failure, error);
      return nullptr;
    }

    std::optional<RunRegistry::Run> run = runs_->begin();
    if (!run) {
      failure.launchError = _("The application is quitting.");
      return nullptr;
    }
    CStringVector argv(request.executable, request.arguments);
    CStringVector envp(request.environment, run->marker());
    pid_t pid = -1;
    // glibc reports a failed exec (missing file, no permission, bad format) as the return value
    // and has already reaped the short-lived child by then.
    const int error = ::posix_spawn(&pid, request.executable.c_str(), actions.get(),
                                    attributes.get(), argv.get(), envp.get());
    writeEnd.reset();  // only the child writes; our copy would keep EOF from ever coming
    if (error != 0) {
      // A descriptor the child needed for its standard streams (or the exec itself) was not
      // to be had: EMFILE or ENFILE, as for the pipe.
      failLaunch(failure, error);
      return nullptr;
    }
    run->spawned(pid);
    FileDescriptor exitDescriptor = exitDescriptor_ ? exitDescriptor_(pid) : FileDescriptor();
    return std::make_unique<CaptureRun>(pid, std::move(readEnd), request, start,
                                        std::move(exitDescriptor), std::move(*run));
  }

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
  const std::shared_ptr<LoopRuns> loopRuns_;
};

}  // namespace

std::unique_ptr<ChildProcesses> makeChildProcesses(ChildProcessSupport support) {
  return std::make_unique<PosixChildProcesses>(std::move(support));
}

}  // namespace dv::platform::posix
