#include "entry/linux_settings.h"

#include <optional>
#include <sstream>
#include <utility>

#include "i18n/i18n.h"

namespace dv::entry {
namespace {

// The value of `key` in an os-release document: shell-style assignments, one a line, values
// optionally in single or double quotes (backslash escapes inside double quotes).
std::string osReleaseValue(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  std::string line;
  std::string found;
  while (std::getline(lines, line)) {
    if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 ||
        line[key.size()] != '=') {
      continue;
    }
    std::string raw = line.substr(key.size() + 1);
    std::string value;
    if (!raw.empty() && (raw.front() == '"' || raw.front() == '\'')) {
      const char quote = raw.front();
      for (std::size_t i = 1; i < raw.size() && raw[i] != quote; ++i) {
        if (quote == '"' && raw[i] == '\\' && i + 1 < raw.size()) ++i;
        value += raw[i];
      }
    } else {
      value = raw;
    }
    found = value;  // the last assignment wins, as a shell reading the file would have it
  }
  return found;
}

std::optional<PackageManager> managerOfId(const std::string& id) {
  if (id == "debian" || id == "ubuntu") return PackageManager::apt;
  if (id == "fedora" || id == "rhel") return PackageManager::dnf;
  return std::nullopt;
}

}  // namespace

PackageManager packageManagerFor(const std::string& osRelease) {
  std::vector<std::string> ids{osReleaseValue(osRelease, "ID")};
  std::istringstream like(osReleaseValue(osRelease, "ID_LIKE"));
  for (std::string word; like >> word;) ids.push_back(word);
  for (const std::string& id : ids) {
    if (const auto manager = managerOfId(id)) return *manager;
  }
  return PackageManager::apt;
}

// Python is installed by the distribution's packages: through the desktop's package service
// when one runs (it asks for the password itself), else by the package manager in a terminal.
app::AppSettings linuxSettings(std::string siteURL, std::string siteName, PackageManager manager) {
  app::AppSettings s;
  s.siteURL = std::move(siteURL);
  s.siteName = std::move(siteName);
  s.toolDirectories = {"~/.local/bin", "/usr/local/bin", "/usr/bin"};
  s.pythonLocations = {"/usr/bin/python3", "/usr/local/bin/python3"};
  s.pythonPackage = "python3";
  const bool dnf = manager == PackageManager::dnf;
  s.pythonInstallCommand = dnf ? "sudo dnf install python3" : "sudo apt install python3";
  s.upgradeTextBefore = _("Installed with a package manager? Run:\n    ");
  s.upgradeTextAfter =
      _("\n\nOtherwise download the new version from the website and install it over this one.");
  s.upgradeButtons = {_("Download"), _("Copy command"), _("Cancel")};
  s.defaultUpgradeCommand =
      dnf ? "sudo dnf upgrade duruduze-vav" : "sudo apt install --only-upgrade duruduze-vav";
  s.pythonOfferText =
      _("Duruduze Vav reads your earnings with a small Python tool, and Python 3 is not "
        "installed. Install it now? Your system will ask for your password; earnings appear "
        "once it finishes.");
  s.pythonOfferButtons = {_("Install"), _("Later")};
  return s;
}

}  // namespace dv::entry
