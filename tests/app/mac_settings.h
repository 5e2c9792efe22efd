#pragma once

#include <string>

#include "app/app_settings.h"

namespace dv::testing {

// The values for macOS: Homebrew's and the user's tool locations, the command-line tools
// installer for Python, the Homebrew upgrade command. The controller tests run on these.
app::AppSettings macSettings(std::string siteURL, std::string siteName);

}  // namespace dv::testing
