#include "main/app_settings.h"

#include <utility>

namespace dv::app {

AppSettings macSettings(std::string siteURL, std::string siteName) {
  AppSettings s;
  s.siteURL = std::move(siteURL);
  s.siteName = std::move(siteName);
  s.pythonLocations = {
      "/opt/homebrew/bin/python3",
      "/usr/local/bin/python3",
      "/Library/Developer/CommandLineTools/usr/bin/python3",
      "/Applications/Xcode.app/Contents/Developer/usr/bin/python3",
  };
  s.installerExecutable = "/usr/bin/xcode-select";
  s.installerArguments = {"--install"};
  return s;
}

// Distributions install the system interpreter as /usr/bin/python3. The installer stays Apple's:
// it does not exist here, so choosing "Install" starts nothing, which is the quiet outcome for an
// installer that cannot be started. With /usr/bin/python3 listed the offer is not made on a
// machine that has Python.
AppSettings linuxSettings(std::string siteURL, std::string siteName) {
  AppSettings s = macSettings(std::move(siteURL), std::move(siteName));
  s.pythonLocations.push_back("/usr/bin/python3");
  return s;
}

}  // namespace dv::app
