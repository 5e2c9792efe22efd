/*
 * Fills a settings record with the fixed macOS values, taking only the site's address and name
 * from the caller, so that controller tests can run against the macOS table.
 */
#include "mac_settings.h"

#include <utility>

namespace dv::testing {

app::AppSettings macSettings(std::string siteURL, std::string siteName) {
  app::AppSettings s;
  s.siteURL = std::move(siteURL);
  s.siteName = std::move(siteName);
  s.toolDirectories = {"~/.local/bin", "/opt/homebrew/bin", "/usr/local/bin"};
  // /usr/bin/python3 is left out: on macOS that path can be a stub that merely prompts for the
  // Command Line Tools.
  s.pythonLocations = {
      "/opt/homebrew/bin/python3",
      "/usr/local/bin/python3",
      "/Library/Developer/CommandLineTools/usr/bin/python3",
      "/Applications/Xcode.app/Contents/Developer/usr/bin/python3",
  };
  s.installerExecutable = "/usr/bin/xcode-select";
  s.installerArguments = {"--install"};
  s.upgradeTextBefore = "Installed via Homebrew? Run:\n    ";
  s.upgradeTextAfter =
      "\n\nOtherwise download the new app, then quit this one and replace it in your "
      "Applications folder.";
  // Order matters: the alert's answer is a position, counted from 1000.
  s.upgradeButtons = {"Download", "Copy brew command", "Cancel"};
  s.defaultUpgradeCommand = "brew upgrade --cask duruduze-vav";
  s.pythonOfferText =
      "Duruduze Vav reads your earnings with a small Python tool. Python comes with Apple's free "
      "Command Line Tools. Install it now? macOS shows Apple's installer (about a minute); "
      "earnings appear once it finishes.";
  s.pythonOfferButtons = {"Install", "Later"};
  return s;
}

}  // namespace dv::testing
