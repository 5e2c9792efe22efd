/*
 * Builds a throwaway installation and user session under one temporary root, and reads back what
 * happened there. The constructor lays out the package prefix, home and XDG directories and
 * registers the fake browser; environment() then turns the stored paths and settings into the
 * variable list for a start. Setters change later calls of environment(), not a process already
 * running. The launch readers share readRecords(), which reads the directory anew at each call,
 * and the free functions at the end inspect single files.
 */
#include "desktop.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace dv::e2e {
namespace {

namespace fs = std::filesystem;
using dv::platform::testing::entries;
using dv::platform::testing::readFields;
using dv::platform::testing::readFile;
using dv::platform::testing::writeFile;

// A directory that already exists is no error here, so callers may ask for overlapping paths.
void makeDirectories(const std::string& path) {
  std::error_code error;
  fs::create_directories(path, error);
  if (error) throw std::runtime_error("cannot create " + path + ": " + error.message());
}

// The mode is set after the copy, so the result can be executed whatever mode the source file has.
// An existing target is overwritten, which lets a test install a tool twice at the same path.
void copyExecutable(const std::string& from, const std::string& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  ::chmod(to.c_str(), 0755);
}

// Desktop-entry quoting of one Exec argument: inside double quotes, the characters the format
// reserves are escaped with a backslash.
std::string quoteExec(const std::string& argument) {
  // Spaces and single quotes need no escape inside the double quotes. For example, /tmp/a b$c
  // becomes "/tmp/a b\$c".
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

Desktop::Desktop() {
  const std::string prefix = root() + "/opt/duruduze vav";
  executable_ = prefix + "/bin/duruduze-vav";
  windowHelper_ = prefix + "/libexec/duruduze-vav/duruduze-vav-windows";
  resources_ = prefix + "/share/duruduze-vav";
  home_ = root() + "/home of it's";
  configHome_ = root() + "/config home";
  dataHome_ = root() + "/data home";
  cacheHome_ = root() + "/cache home";
  fixture_ = root() + "/fixture";
  terminal_ = terminalPath();

  // The installed layout: <prefix>/bin/duruduze-vav, <prefix>/share/duruduze-vav/icons (menu
  // dots), <prefix>/share/icons (the icon theme) and the window helper under <prefix>/libexec.
  // A copy, not a link: the application finds its resources from its own resolved path.
  makeDirectories(prefix + "/bin");
  // The recursive copies below create their own target directory but not its parents, so this must
  // come first; it also makes <prefix>/share, which the icon theme and the translations are copied
  // into.
  makeDirectories(resources_);
  copyExecutable(DV_APP_EXECUTABLE, executable_);
  // Its window helper where an installed one lives: <prefix>/libexec/duruduze-vav/.
  makeDirectories(prefix + "/libexec/duruduze-vav");
  copyExecutable(DV_APP_WINDOW_HELPER, windowHelper_);
  fs::copy(std::string(DV_APP_RESOURCES) + "/icons", resources_ + "/icons",
           fs::copy_options::recursive);
  fs::copy(std::string(DV_APP_RESOURCES) + "/../icons", prefix + "/share/icons",
           fs::copy_options::recursive);
  // The translations, where an install puts them: <prefix>/share/locale.
  fs::copy(std::string(DV_APP_RESOURCES) + "/../locale", prefix + "/share/locale",
           fs::copy_options::recursive);

  // Parents are made along the way, so the applications entry also creates the data home. The
  // root's bin directory must exist before the fake programs are copied into it.
  for (const std::string& dir :
       {home_, configHome_, dataHome_ + "/applications", cacheHome_, fixture_, root() + "/bin"}) {
    makeDirectories(dir);
  }
  const std::string browser = root() + "/bin/fake-browser";
  copyExecutable(std::string(DV_E2E_FIXTURES) + "/fake-browser", browser);
  copyExecutable(std::string(DV_E2E_FIXTURES) + "/fake-terminal", terminalPath());
  copyExecutable(std::string(DV_E2E_FIXTURES) + "/fake-shell", root() + "/bin/fake-shell");

  // The browser is the default handler of web links, the way a desktop records that choice.
  writeFile(dataHome_ + "/applications/dv-fake-browser.desktop",
            "[Desktop Entry]\nType=Application\nName=Fake browser\nExec=" + quoteExec(browser) +
                " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
  writeFile(configHome_ + "/mimeapps.list",
            "[Default Applications]\nx-scheme-handler/https=dv-fake-browser.desktop\n"
            "x-scheme-handler/http=dv-fake-browser.desktop\n");
}

void Desktop::installTool(const std::string& path) const {
  makeDirectories(fs::path(path).parent_path().string());
  copyExecutable(std::string(DV_E2E_FIXTURES) + "/glimmet", path);
}

std::vector<std::string> Desktop::environment() const {
  std::vector<std::string> result;
  // Inherited values of these names are dropped first, so that a name does not appear twice with
  // the inherited value ahead of the test's. The LC_ names are not set again: LC_ALL and the
  // category variables take precedence over LANG and would defeat the C.UTF-8 set below.
  const std::vector<std::string> replaced = {
      "HOME",        "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "PATH",
      "TERMINAL",    "DV_E2E_FIXTURE",  kMarkerName,     "LANGUAGE",       "LC_ALL",
      "LC_MESSAGES", "LC_TIME",         "LANG"};
  // The inherited bus address is dropped only when a test has set its own; otherwise the
  // application shares this process's session bus.
  const bool ownBus = sessionBus_.has_value();
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string variable = *entry;
    std::string name = variable.substr(0, variable.find('='));
    if (std::find(replaced.begin(), replaced.end(), name) == replaced.end() &&
        !(ownBus && name == "DBUS_SESSION_BUS_ADDRESS")) {
      result.push_back(variable);
    }
  }
  result.push_back("HOME=" + home_);
  result.push_back("XDG_CONFIG_HOME=" + configHome_);
  result.push_back("XDG_DATA_HOME=" + dataHome_);
  result.push_back("XDG_CACHE_HOME=" + cacheHome_);
  result.push_back("PATH=" + path_);
  // With no value the variable is absent rather than empty, because the inherited one was filtered
  // out above.
  if (terminal_) result.push_back("TERMINAL=" + *terminal_);
  result.push_back("DV_E2E_FIXTURE=" + fixture_);
  result.push_back(std::string(kMarkerName) + "=" + kMarkerValue);
  if (ownBus) result.push_back("DBUS_SESSION_BUS_ADDRESS=" + *sessionBus_);
  // The locale every machine has; the language only when a test asks for one, so the texts are
  // the English ones whatever this machine's own settings.
  result.push_back("LANG=C.UTF-8");
  if (language_) result.push_back("LANGUAGE=" + *language_);
  for (const std::string& variable : extra_) result.push_back(variable);
  return result;
}

std::vector<std::vector<std::string>> Desktop::browserLaunches() const {
  return readRecords(fixture_ + "/browser");
}

std::vector<std::vector<std::string>> Desktop::terminalLaunches() const {
  return readRecords(fixture_ + "/terminal");
}

std::vector<std::vector<std::string>> Desktop::shellStarts() const {
  return readRecords(fixture_ + "/shell");
}

std::vector<std::vector<std::string>> readRecords(const std::string& directory) {
  std::vector<std::vector<std::string>> records;
  for (const std::string& name : entries(directory)) {
    // A dot name may be a record still being written, as the alert recorder does before its
    // rename, so it is passed over until it has its final name.
    if (name[0] != '.') records.push_back(readFields(directory + "/" + name));
  }
  return records;
}

std::optional<std::string> readText(const std::string& path) {
  return readFile(path);
}

// Follows symbolic links, so a link reports its target's mode. The mask removes the file type and
// keeps the set-id and sticky bits: 0100755 gives 0755. The -1 for a failed stat can't collide
// with a masked mode.
int modeOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return -1;
  return static_cast<int>(info.st_mode & 07777);
}

// Uses lstat, so a dangling symbolic link counts as existing.
bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// A failed stat gives the all-zero identity, so two looks at a missing file compare equal; check
// exists() where that matters. Seconds and nanoseconds are joined into one number: 2 s and 5 ns
// give 2000000005.
FileIdentity identityOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return {static_cast<long long>(info.st_ino),
          static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

}  // namespace dv::e2e
