#include "entry/linux_settings.h"

#include <optional>
#include <string_view>
#include <utility>

#include "i18n/i18n.h"

namespace dv::entry {
namespace {

// The value of `key` in an os-release document: shell-style assignments, one a line, values
// optionally in single or double quotes (backslash escapes inside double quotes). Read without
// streams: this runs at every start, and the first stream costs the process its locale set-up.
std::string osReleaseValue(std::string_view text, std::string_view key) {
  std::string found;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != '=') {
      continue;
    }
    const std::string_view raw = line.substr(key.size() + 1);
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
  // ID_LIKE: words apart by white space, as the shell splits them.
  const std::string like = osReleaseValue(osRelease, "ID_LIKE");
  constexpr const char* kSpace = " \t\n\v\f\r";
  for (std::size_t word = like.find_first_not_of(kSpace); word != std::string::npos;) {
    const std::size_t end = like.find_first_of(kSpace, word);
    ids.push_back(like.substr(word, end - word));
    word = end == std::string::npos ? end : like.find_first_not_of(kSpace, end);
  }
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
