/*
 * Runs the application as a child process and tracks its end. The constructor spawns it with the
 * desktop's environment and sends its output to a log; running() polls, and waitForExit() and
 * stop() loop on running(). The exit status is stored once, by reap(), and its presence marks the
 * process as ended.
 */
#include "app_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "support/desktop/desktop_support.h"

namespace dv::e2e {
namespace {

using dv::platform::testing::spinUntil;

int startCount = 0;

}  // namespace

AppProcess::AppProcess(const Desktop& desktop)
    : logPath_(desktop.root() + "/app-" + std::to_string(++startCount) + ".log") {
  std::vector<std::string> environment = desktop.environment();
  std::vector<char*> envp;
  // The pointers lead into the strings of environment, so that vector must stay unchanged until
  // posix_spawn returns.
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string program = desktop.executable();
  char* argv[] = {program.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, logPath_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // The home directory as working directory, as a session starts applications.
  posix_spawn_file_actions_addchdir_np(&actions, desktop.home().c_str());
  int error = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0)
    throw std::runtime_error("cannot start the application: " + std::string(std::strerror(error)));
}

AppProcess::~AppProcess() {
  stop();
}

void AppProcess::reap(int options) {
  // Once reaped, a pid may be given to another process, so it is not waited for again.
  if (status_ || pid_ <= 0) return;
  int status = 0;
  pid_t got;
  do {
    got = ::waitpid(pid_, &status, options);
  } while (got < 0 && errno == EINTR);
  if (got == pid_) {
    // A normal exit keeps its code; death by SIGTERM (15) becomes 128 + 15 = 143.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
}

bool AppProcess::running() {
  reap(WNOHANG);
  return !status_;
}

std::optional<int> AppProcess::waitForExit() {
  spinUntil([&] { return !running(); });
  return status_;
}

void AppProcess::stop() {
  // A child not yet reaped keeps its pid, so the signals below can't reach an unrelated process.
  if (!running()) return;
  ::kill(pid_, SIGTERM);
  if (!spinUntil([&] { return !running(); }, std::chrono::seconds(10))) {
    ::kill(pid_, SIGKILL);
    reap(0);
  }
}

std::string AppProcess::log() const {
  return readText(logPath_).value_or("");
}

}  // namespace dv::e2e
