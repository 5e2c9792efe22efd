// Terminal scripts on Linux: there is no Terminal application to drive, so the runner reads the
// command line back out of the script and opens the user's terminal emulator on it. The script
// names Terminal; the window it gets is whichever terminal the user has.

#include <glib.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "i18n/i18n.h"
#include "platform/linux/gio/linux_services.h"
#include "platform/linux/gio/terminal_command.h"

namespace dv::platform::gio {
namespace {

constexpr const char* kNoTerminal =
    // TRANSLATORS: an alert's text; "$TERMINAL" is an environment variable and stays as it is.
    N_("No terminal emulator found. Set $TERMINAL to your terminal, or install one such as xterm.");

// The first terminal that is there: $TERMINAL (a program name or path), then the usual ones.
std::optional<std::string> findTerminal() {
  std::vector<std::string> names;
  if (const char* preferred = std::getenv("TERMINAL"); preferred != nullptr && *preferred != 0) {
    names.emplace_back(preferred);
  }
  for (const char* name : kTerminalCandidates) names.emplace_back(name);
  for (const std::string& name : names) {
    if (g_autofree gchar* found = g_find_program_in_path(name.c_str())) return std::string(found);
  }
  return std::nullopt;
}

class TerminalScript final : public Script {
 public:
  explicit TerminalScript(std::string commandLine) : commandLine_(std::move(commandLine)) {}

  Result execute() override {
    auto terminal = findTerminal();
    if (!terminal) return Result::failure(_(kNoTerminal));
    const passwd* user = ::getpwuid(::getuid());
    std::vector<std::string> arguments = terminalArguments(
        *terminal, loginShell(std::getenv("SHELL"), user != nullptr ? user->pw_shell : nullptr));
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // This process's environment with the command line added for the window's shell.
    g_auto(GStrv) envp =
        g_environ_setenv(g_get_environ(), kTerminalCommandVariable, commandLine_.c_str(), TRUE);
    // The shell starts in the home directory, as a new terminal window would.
    const char* home = std::getenv("HOME");
    if (home != nullptr && !g_file_test(home, G_FILE_TEST_IS_DIR)) home = nullptr;
    g_autoptr(GError) error = nullptr;
    // Started as its own process, not waited for: the window lives on after we quit.
    const bool started =
        g_spawn_async(home, argv.data(), envp, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error);
    // TRANSLATORS: an alert's text; {0} is the terminal program, {1} the system's reason.
    if (!started) {
      return Result::failure(i18n::fill(_("Couldn't start {0}: {1}"), {*terminal, error->message}));
    }
    return Result::success();
  }

 private:
  const std::string commandLine_;
};

class TerminalScriptRunner final : public ScriptRunner {
 public:
  std::unique_ptr<Script> makeScript(const std::string& source) override {
    auto commandLine = commandLineFromScript(source);
    if (!commandLine) return nullptr;
    return std::make_unique<TerminalScript>(std::move(*commandLine));
  }
};

}  // namespace

std::unique_ptr<ScriptRunner> makeScriptRunner() {
  return std::make_unique<TerminalScriptRunner>();
}

}  // namespace dv::platform::gio
