#pragma once

#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "toolbridge/tool_environment.h"

namespace dv::toolbridge {

inline constexpr std::string_view kLaunchFailurePrefix = "Couldn't run glimmet:\n";
inline constexpr std::string_view kToolPathSuffix = "/.local/bin/glimmet";
inline constexpr std::string_view kPathSuffix = "/.local/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin";
inline constexpr std::chrono::duration<double> kDefaultTimeout{20.0};

// The three install locations, in search order, for `home` (no trailing slash).
std::array<std::string, 3> installLocations(const std::string& home);

// The tool's executable: the first executable install location, else the shipped copy in the
// resources directory, else install location 1. Never fails. Searched anew on every call.
std::string glimmetPath(const ToolEnvironment& env);

// Runs the tool once and returns its output decoded as UTF-8 (empty for invalid UTF-8), or
// kLaunchFailurePrefix + a readable description when it cannot start. Blocks the calling
// (background) thread; never throws; the exit status is never consulted.
std::string runGlimmet(const ToolEnvironment& env, const std::vector<std::string>& arguments,
                       bool mergeStderr = true,
                       std::chrono::duration<double> timeout = kDefaultTimeout);

// Removes every ESC '[' [0-9;]* [A-Za-z] sequence; everything else stays.
std::string stripANSI(std::string_view text);

// The application's short version ("CFBundleShortVersionString"), or "0".
std::string appVersion(const platform::Bundle& bundle);

}  // namespace dv::toolbridge
