// runGlimmet on a tool that exits at once, against the bare minimum of running a child and
// reading its output (posix_spawn + read + waitpid). Prints the ratio of the two.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "platform/linux/kernel/child_processes.h"
#include "platform/linux/kernel/subreaper.h"
#include "platform/posix/posix_platform.h"
#include "toolbridge/glimmet.h"

namespace {

// Times two ways to run the same trivial program with the same two arguments: through runGlimmet,
// and with a hand-written spawn, read and wait. BenchHome and NoBundle supply the surroundings
// runGlimmet is given, with a link to kTool in the temporary home. RatioReporter collects a time
// for each benchmark as results come in, and main divides the two once the runs are over.
constexpr const char* kTool = "/bin/true";

// A temporary home whose ~/.local/bin/glimmet is a link to kTool.
class BenchHome final : public dv::platform::ProcessEnvironment {
 public:
  BenchHome() {
    // mkdtemp overwrites the six X's in place, so it needs a writable string rather than a
    // literal.
    std::string pattern = (std::filesystem::temp_directory_path() / "dv-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    home_ = pattern;
    std::filesystem::create_directories(home_ + "/.local/bin");
    std::filesystem::create_symlink(kTool, home_ + "/.local/bin/glimmet");
  }
  // remove_all deletes the symlink itself and does not follow it, so kTool stays.
  ~BenchHome() override { std::filesystem::remove_all(home_); }
  std::string homeDirectory() const override { return home_; }
  std::vector<std::string> variables() const override { return inherited_->variables(); }

 private:
  std::string home_;
  std::unique_ptr<dv::platform::ProcessEnvironment> inherited_ =
      dv::platform::posix::makeProcessEnvironment();
};

class NoBundle final : public dv::platform::Bundle {
 public:
  std::optional<std::string> resourcesDirectory() const override { return std::nullopt; }
  std::string appVersion() const override { return "0"; }
};

void BM_RunGlimmet(benchmark::State& state) {
  BenchHome home;
  NoBundle bundle;
  const auto files = dv::platform::posix::makeFileSystem();
  dv::platform::kernel::becomeSubreaper();  // as the program runs it
  const auto children = dv::platform::kernel::makeChildProcesses();
  const dv::toolbridge::ToolEnvironment env{home, *files, bundle, *children};
  for (auto _ : state) {
    benchmark::DoNotOptimize(dv::toolbridge::runGlimmet(env, {"--json", "--no-log"}, false));
  }
}
// Wall time, because the child's work and the wait for it do not show in this thread's CPU time.
BENCHMARK(BM_RunGlimmet)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void BM_BareSpawn(benchmark::State& state) {
  char* const argv[] = {const_cast<char*>(kTool), const_cast<char*>("--json"),
                        const_cast<char*>("--no-log"), nullptr};
  for (auto _ : state) {
    int ends[2];
    // With O_CLOEXEC neither original descriptor survives into the child's program; the copy that
    // dup2 makes on stdout does.
    if (pipe2(ends, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    pid_t pid = -1;
    if (posix_spawn(&pid, kTool, &actions, nullptr, argv, environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to go before reading: while it is open, read never reports end of
    // file and the loop below would block for good.
    close(ends[1]);
    std::string output;
    char buffer[65536];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) output.append(buffer, got);
    close(ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    benchmark::DoNotOptimize(output);
  }
}
BENCHMARK(BM_BareSpawn)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// Remembers each benchmark's median time per iteration so that the ratio can be printed at the
// end (a single run, where repetitions are turned off on the command line).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      // With five repetitions the median aggregate is taken; with one there are no aggregates, so
      // the plain iteration run is. function_name leaves out suffixes such as /real_time, which
      // lets main look up the bare name.
      if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1))
        times[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto ours = reporter.times.find("BM_RunGlimmet");
  const auto bare = reporter.times.find("BM_BareSpawn");
  // No ratio is printed when either benchmark was filtered out or failed. Both times are in
  // microseconds, so 880 against 800 gives 1.100.
  if (ours != reporter.times.end() && bare != reporter.times.end() && bare->second > 0)
    std::cout << "runGlimmet / bare posix_spawn+read+waitpid: " << std::fixed
              << std::setprecision(3) << ours->second / bare->second << " (goal: at most 1.10)\n";
  return 0;
}
