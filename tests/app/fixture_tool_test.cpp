// The controller against real stand-ins for the tool: small shell scripts run as child
// processes in a temporary home directory.

#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "controller_test.h"
#include "platform/linux/gio/linux_services.h"
#include "platform/linux/kernel/child_processes.h"
#include "platform/linux/kernel/subreaper.h"
#include "platform/posix/posix_platform.h"

namespace dv::testing {
namespace {

// The real service, keeping count of the runs it has not answered yet so that the test knows
// when they have all ended.
class CountedChildProcesses final : public platform::ChildProcesses {
 public:
  explicit CountedChildProcesses(std::unique_ptr<platform::ChildProcesses> real)
      : real_(std::move(real)) {}

  // The count sits behind a shared pointer, so this const class can change it from startCapture
  // and its callbacks can reach it without holding the object.
  std::size_t inFlight() const { return *inFlight_; }

  // A blocking run answers by returning, so it does not enter the count.
  platform::CaptureResult runAndCapture(const platform::CaptureRequest& request) const override {
    return real_->runAndCapture(request);
  }
  void startCapture(const platform::CaptureRequest& request, CaptureDone done) const override {
    // Counted before the real call: if the answer came from inside startCapture, the decrement
    // would otherwise take an unsigned zero down to its largest value and settle() would wait
    // until its deadline.
    ++*inFlight_;
    real_->startCapture(
        request, [inFlight = inFlight_, done = std::move(done)](platform::CaptureResult result) {
          --*inFlight;  // first: `done` may start the next run
          done(std::move(result));
        });
  }
  platform::Result launchDetached(const std::string& executable,
                                  const std::vector<std::string>& arguments) const override {
    return real_->launchDetached(executable, arguments);
  }
  void terminateAll() const override { real_->terminateAll(); }

 private:
  std::unique_ptr<platform::ChildProcesses> real_;
  // The callbacks hold their own share, so an answer that arrives after this object is destroyed
  // still has a counter to lower.
  std::shared_ptr<std::size_t> inFlight_ = std::make_shared<std::size_t>(0);
};

// Gives the controller real files, real child processes and a fresh home directory, while the
// screen side and the queues stay fake. Work therefore moves in two places, the GLib main loop and
// the fake queues, and settle() has to drive both.
class FixtureToolTest : public ControllerTest {
 public:
  FixtureToolTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dv-home-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X characters in place, so from here on the
    // pattern is the path of the new directory.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    home_ = pattern;
    fake.environment.home = home_.string();
    fake.environment.environment = platform::posix::makeProcessEnvironment()->variables();
    fake.useRealFiles(platform::posix::makeFileSystem());
    // As the program composes them.
    platform::kernel::becomeSubreaper();
    // The plain pointer is taken before ownership moves to the fake platform, and is valid for as
    // long as that platform keeps the service.
    auto processes = std::make_unique<CountedChildProcesses>(
        platform::kernel::makeChildProcesses(platform::gio::makeMainLoopEvents()));
    processes_ = processes.get();
    fake.useRealProcesses(std::move(processes));
  }
  ~FixtureToolTest() override {
    // The controller goes before the directory, so that it is no longer there to look for the tool
    // while its home is being removed. The error code overload keeps a failed removal from
    // throwing out of a destructor.
    delegate.reset();
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }

  // Installs `body` as the tool, a /bin/sh script, at the home install location.
  void installTool(const std::string& body) {
    // Calling this again replaces the script, which is how a test changes what the tool prints
    // between two refreshes: existing directories are accepted and the stream truncates the old
    // file.
    const std::filesystem::path bin = home_ / ".local/bin";
    std::filesystem::create_directories(bin);
    // The temporary stream closes at the end of this statement, so the whole script is written
    // before it is made executable and before a run can start it.
    std::ofstream(bin / "glimmet") << "#!/bin/sh\n" << body;
    std::filesystem::permissions(bin / "glimmet", std::filesystem::perms(0755));
  }

  // Runs the main loop and the queues until every run started has ended and nothing is queued.
  void settle() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The three counts must be zero at the same moment. A run that ends may queue work, and queued
    // work may start another run, so one of them being empty proves nothing alone.
    while (processes_->inFlight() > 0 || fake.dispatch.pendingBackground() > 0 ||
           fake.dispatch.pendingMain() > 0) {
      // A failed ASSERT leaves settle() but not the test that called it, so the checks after the
      // call still run and may fail as well.
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the runs did not end";
      fake.dispatch.runUntilIdle();
      // FALSE makes the iteration return at once when no event is ready. The short sleep then
      // keeps the loop from spinning while a child is still working.
      if (!g_main_context_iteration(nullptr, FALSE))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Launches and lets the first refresh (and the first update check) finish.
  void launchAndRefresh() {
    launch();
    settle();
  }

  std::filesystem::path home_;
  // Not owned: the object belongs to the fake platform, and this pointer is here for its count.
  CountedChildProcesses* processes_ = nullptr;
};

// Holds no single quote, so the scripts can put it between single quotes in the shell unchanged.
const char* kStatus =
    R"({"verdict":"active","health":"ok","earnings":{"today_usd":"1.23","lifetime_usd":"45.60"}})";

TEST_F(FixtureToolTest, ValidStatusFromAFailingExitStillUpdatesTheBar) {
  // The doubled backslash leaves \n for the shell's printf to turn into a newline. Exit code 3
  // comes after a complete document, so the output decides and not the code.
  installTool(std::string("printf '%s\\n' '") + kStatus + "'\nexit 3\n");
  launchAndRefresh();
  EXPECT_EQ(fake.statusBar.lastTitle(),
            (fakes::TitleDraw{"Zavorido ($1.23 today \u00B7 $45.60)", kLabel}));
}

TEST_F(FixtureToolTest, WarningsOnStandardErrorDoNotSpoilTheStatus) {
  // Warnings come both before and after the document. If the two streams were captured together,
  // the text would no longer be one JSON document.
  installTool(std::string("echo 'warning: cache is old' >&2\nprintf '%s' '") + kStatus +
              "'\necho 'warning: again' >&2\n");
  launchAndRefresh();
  ASSERT_TRUE(delegate->lastStatus());
  EXPECT_EQ(fake.statusBar.lastTitle().title, "Zavorido ($1.23 today \u00B7 $45.60)");
}

TEST_F(FixtureToolTest, BannerBeforeTheDocumentKeepsTheHeldReport) {
  installTool(std::string("printf '%s' '") + kStatus + "'\n");
  launchAndRefresh();
  ASSERT_TRUE(delegate->lastStatus());
  // A copy, since the refresh below could replace what the controller holds.
  const std::optional<reports::Status> held = delegate->lastStatus();

  // The document after the banner is valid and has different figures, 9 and 9. Had it been picked
  // out from behind the banner, the title would show them instead of 1.23 and 45.60.
  installTool(std::string("echo 'glimmet 2.0 starting'\nprintf '%s' '") +
              R"({"verdict":"active","earnings":{"today_usd":"9","lifetime_usd":"9"}})" + "'\n");
  delegate->refreshNow();
  settle();
  EXPECT_EQ(delegate->lastStatus(), held);
  EXPECT_EQ(fake.statusBar.lastTitle().title, "Zavorido ($1.23 today \u00B7 $45.60)");
}

TEST_F(FixtureToolTest, NoToolAnywhereTurnsTheBarOffline) {
  // No script is installed first, so the fresh home has no tool to find.
  launchAndRefresh();
  EXPECT_FALSE(delegate->lastStatus());
  EXPECT_EQ(fake.statusBar.lastTitle(), (fakes::TitleDraw{"Zavorido (offline)", kSecondary}));
}

TEST_F(FixtureToolTest, ReportShowsInterleavedErrorOutputWithoutColourCodes) {
  // The script prints nothing unless its first argument is history, so the status run at launch
  // yields no report and the text checked below comes from the history run.
  installTool(
      "if [ \"$1\" = history ]; then\n"
      "  printf '\\033[1;32mad one\\033[0m\\n'\n"
      "  echo 'rate limited' >&2\n"
      "  printf 'ad two\\n'\n"
      "fi\n");
  launchAndRefresh();
  delegate->showHistory();
  settle();
  EXPECT_EQ(fake.reportWindows.title(), "Zavorido \u2014 ad history");
  // The error line stands between the two ordinary ones, in the order written, and the sequences
  // that set and reset the colour are gone.
  EXPECT_EQ(fake.reportWindows.text(), "ad one\nrate limited\nad two\n");
}

TEST_F(FixtureToolTest, ToolSeesTheHomeAndPathItIsGiven) {
  // The script sends its own environment back through two text fields of the report, where the
  // test can read what the child really received.
  installTool("printf '{\"verdict\":\"%s\",\"health\":\"%s\"}' \"$HOME\" \"$PATH\"\n");
  launchAndRefresh();
  ASSERT_TRUE(delegate->lastStatus());
  EXPECT_EQ(delegate->lastStatus()->verdict, home_.string());
  // The whole list is compared, with the home's own directory first, so a PATH merely passed on
  // from the test process would show up here.
  EXPECT_EQ(delegate->lastStatus()->health,
            home_.string() + "/.local/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin");
}

}  // namespace
}  // namespace dv::testing
