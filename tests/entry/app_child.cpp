/*
 * Runs the real executable against a shell-script tool placed under a given home. The constructor
 * spawns the child with an adjusted environment; exited() then polls it without blocking, and the
 * destructor consults exited() before killing, so the child is reaped only once.
 */
#include "app_child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/desktop/desktop_support.h"

extern char** environ;

namespace dv::platform::testing {
namespace {

const char* kTool = R"(#!/bin/sh
case "$1" in
  --json) printf '%s\n' '{"verdict":"active","health":"ok","earnings":{"today_usd":"1.23","lifetime_usd":"45.60"}}' ;;
  update) printf '{}\n' ;;
  *) echo "fixture: $1" ;;
esac
)";

}  // namespace

void installFixtureTool(const std::string& home) {
  ::mkdir((home + "/.local").c_str(), 0755);
  ::mkdir((home + "/.local/bin").c_str(), 0755);
  writeFile(home + "/.local/bin/glimmet", kTool, 0755);
}

AppChild::AppChild(const std::string& home, const std::string& stderrFile,
                   const std::vector<std::string>& environment) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    // The name keeps its '=', so the prefix test below matches whole names: "HOME=" does not match
    // "HOMEPAGE=x".
    std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = name == "HOME=" || name == "XDG_CONFIG_HOME=";
    for (const std::string& extra : environment) replaced = replaced || extra.rfind(name, 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  env.push_back("HOME=" + home);
  env.push_back("XDG_CONFIG_HOME=" + home + "/.config");
  env.insert(env.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
  // These pointers borrow the strings in env, which must not change until the spawn returns.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = DV_APP_EXECUTABLE;
  char* argv[] = {exe.data(), nullptr};
  int errFd = -1;
  if (!stderrFile.empty()) {
    errFd = ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (errFd < 0) ADD_FAILURE() << "cannot create " << stderrFile;
  }
  GError* error = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD, GLib would detach the child and waitpid could not collect
  // its status.
  started_ = g_spawn_async_with_fds(nullptr, argv, envp.data(), G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                    nullptr, &pid_, -1, -1, errFd, &error);
  if (errFd >= 0) ::close(errFd);
  if (error != nullptr) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
  }
}

AppChild::~AppChild() {
  if (started_ && !exited()) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
  }
}

bool AppChild::exited() {
  // A child that never started counts as exited, with status_ still 0. After reaping, done_
  // prevents another waitpid on a pid the system may reuse.
  if (done_ || !started_) return true;
  if (::waitpid(pid_, &status_, WNOHANG) == pid_) done_ = true;
  return done_;
}

}  // namespace dv::platform::testing
