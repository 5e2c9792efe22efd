#pragma once

// What the Linux program entry knows of the system it runs on: the distribution's package
// manager, read from its os-release document, and the settings the controller is given.

#include <string>

#include "app/app_settings.h"

namespace dv::entry {

// The package managers whose commands the Linux settings know.
enum class PackageManager { apt, dnf };

// The package manager of the distribution an os-release document describes: its ID, then each
// word of its ID_LIKE, decides (Debian and its derivatives: apt; Fedora and its derivatives:
// dnf); apt when nothing matches. Pure.
PackageManager packageManagerFor(const std::string& osRelease);

// The values for Linux: the tool locations of a Linux install, the distribution's python3
// package, and the commands of `manager`.
app::AppSettings linuxSettings(std::string siteURL, std::string siteName,
                               PackageManager manager = PackageManager::apt);

}  // namespace dv::entry
