#pragma once

// One user's desktop for one test: a package prefix holding a copy of the application, an
// empty home directory, XDG directories of its own, a default web browser and a terminal
// emulator that only record how they were started, and the environment the application is
// started with. The fixture scripts keep their records in fixtureDirectory(), outside the home
// directory, so that the home directory holds only what the application puts there.
//
// Paths hold spaces and a single quote on purpose: everything the application builds from them
// (the tool's path, the terminal command line, the autostart entry) must keep them intact.

#include <optional>
#include <string>
#include <vector>

#include "support/desktop/desktop_support.h"

namespace dv::e2e {

class Desktop {
 public:
  // Copies the built executable and its resources (icons only: no shipped tool) into a fresh
  // prefix, and writes the fake browser and terminal with their registrations.
  Desktop();

  const std::string& root() const { return root_.path(); }
  const std::string& executable() const { return executable_; }
  // The window helper, where an installed one lives: <prefix>/libexec/duruduze-vav/.
  const std::string& windowHelper() const { return windowHelper_; }
  const std::string& resources() const { return resources_; }
  const std::string& home() const { return home_; }
  const std::string& configHome() const { return configHome_; }
  const std::string& fixtureDirectory() const { return fixture_; }

  // Where the application looks first, and where first-run setup installs the shipped tool.
  std::string toolPath() const { return home_ + "/.local/bin/glimmet"; }
  // Installs the fixture tool (tests/e2e/fixtures/glimmet) at `path`, mode 0755.
  void installTool(const std::string& path) const;
  void installTool() const { installTool(toolPath()); }
  // Puts the fixture tool into the package as its shipped tool.
  void shipTool() const { installTool(resources_ + "/glimmet"); }

  // PATH as the application inherits it: deliberately not the one the tool must be given.
  static constexpr const char* kInheritedPath = "/usr/bin:/bin:/nonexistent/dv-e2e";
  // A variable of no meaning to the application, which the tool must see unchanged.
  static constexpr const char* kMarkerName = "DV_E2E_MARKER";
  static constexpr const char* kMarkerValue = "passes through = unchanged";

  // This process's environment with HOME, the XDG directories, PATH, TERMINAL, the fixture
  // directory, the marker and the locale (LANG, LANGUAGE) set for the application (TERMINAL
  // dropped when it is unset), and the variables added.
  std::vector<std::string> environment() const;
  // TERMINAL for the next start (the fake terminal unless changed); nullopt unsets it.
  void setTerminal(std::optional<std::string> terminal) { terminal_ = std::move(terminal); }
  // PATH for the next start (kInheritedPath unless changed).
  void setPath(std::string path) { path_ = std::move(path); }
  // The session bus for the next start (this process's own unless changed).
  void setSessionBus(std::string address) { sessionBus_ = std::move(address); }
  // LANGUAGE for the next start ("de"); unset unless changed. LANG is C.UTF-8 either way.
  void setLanguage(std::string language) { language_ = std::move(language); }
  // One more variable ("NAME=value") for the next start.
  void addVariable(std::string variable) { extra_.push_back(std::move(variable)); }

  std::string autostartEntry() const {
    return configHome_ + "/autostart/app.zavorido.DuruduzeVav.desktop";
  }
  std::string preferencesFile() const { return configHome_ + "/duruduze-vav/preferences.ini"; }

  // Each start of the fake browser: its arguments. Each start of the fake terminal: its
  // arguments after its own name.
  std::vector<std::vector<std::string>> browserLaunches() const;
  std::vector<std::vector<std::string>> terminalLaunches() const;
  // Each start of the shell that the fake terminal names as the user's shell.
  std::vector<std::vector<std::string>> shellStarts() const;
  std::string terminalPath() const { return root() + "/bin/fake-terminal"; }

 private:
  dv::platform::testing::TempDir root_;
  std::string executable_;
  std::string windowHelper_;
  std::string resources_;
  std::string home_;
  std::string configHome_;
  std::string dataHome_;
  std::string cacheHome_;
  std::string fixture_;
  std::optional<std::string> terminal_;
  std::string path_ = kInheritedPath;
  std::optional<std::string> sessionBus_;
  std::optional<std::string> language_;
  std::vector<std::string> extra_;
};

// Records written by the fixture scripts: every regular file in `directory` not starting with a
// dot, each read as NUL-separated fields, in name order.
std::vector<std::vector<std::string>> readRecords(const std::string& directory);

// Reads a whole file; nothing when it cannot be read.
std::optional<std::string> readText(const std::string& path);
// POSIX mode bits of `path` (permission bits only), or -1.
int modeOf(const std::string& path);
bool exists(const std::string& path);
// Modification time in nanoseconds and inode, to tell an untouched file from a rewritten one.
struct FileIdentity {
  long long inode = 0;
  long long modifiedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity identityOf(const std::string& path);

}  // namespace dv::e2e
