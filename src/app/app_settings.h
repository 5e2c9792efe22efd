#pragma once

#include <string>
#include <vector>

namespace dv::app {

// The words and places the controller needs that depend on the operating system it runs on or
// on how the application was built; the controller reads them, never changes them.
struct AppSettings {
  std::string siteURL;   // the product website
  std::string siteName;  // shown after "Open "
  // Where the tool is installed, in search order; a leading "~" stands for the home directory.
  // The tool's PATH is built from the same directories.
  std::vector<std::string> toolDirectories;
  // Where a python3 interpreter is looked for, in order.
  std::vector<std::string> pythonLocations;
  // The interpreter installer started from the offer, when no package service takes the
  // request (an empty executable: none).
  std::string installerExecutable;
  std::vector<std::string> installerArguments;
  // The package a package service is asked for, and the command line run in a terminal when
  // no such service runs (empty: none).
  std::string pythonPackage;
  std::string pythonInstallCommand;

  // The application-update offer: the informative text around the command, the three buttons
  // and the command shown when the report names none.
  std::string upgradeTextBefore;
  std::string upgradeTextAfter;
  std::vector<std::string> upgradeButtons;
  std::string defaultUpgradeCommand;

  // The Python offer: informative text and the two buttons (install first).
  std::string pythonOfferText;
  std::vector<std::string> pythonOfferButtons;

  // One line per tool run on the log (arguments, exit status, duration, bytes read).
  bool verbose = false;
};

}  // namespace dv::app
