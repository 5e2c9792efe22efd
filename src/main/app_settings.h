#pragma once

#include <string>
#include <vector>

namespace dv::app {

// Fixed values that differ by platform or by build.
struct AppSettings {
  std::string siteURL;   // the product website
  std::string siteName;  // shown after "Open "
  // Where a python3 interpreter is looked for, in order.
  std::vector<std::string> pythonLocations;
  // The interpreter installer started from the offer.
  std::string installerExecutable;
  std::vector<std::string> installerArguments;
};

// The macOS table, exactly as specified.
AppSettings macSettings(std::string siteURL, std::string siteName);
// The macOS table plus where Linux distributions install python3.
AppSettings linuxSettings(std::string siteURL, std::string siteName);

}  // namespace dv::app
