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
inline constexpr std::string_view kPathSuffix =
    "/.local/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin";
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

// Removes terminal control sequences as a terminal would consume them: CSI sequences (private
// parameters included), OSC and the other control strings up to BEL or ST, other escape
// sequences, and every C0 control but tab and line feed (CR LF and a lone CR become one line
// feed). Everything else, invalid UTF-8 included, stays byte for byte.
std::string stripANSI(std::string_view text);

// `bytes` as UTF-8 with each invalid sequence (its longest well-formed start, or one byte)
// replaced by U+FFFD. Valid input comes back unchanged.
std::string decodeUtf8Lossy(std::string_view bytes);

// Runs a text report: standard error interleaved with standard output, decoded lossily, and
// ended by a line saying so when the output was cut at the size limit or the tool did not
// finish within `timeout`. A launch failure reads as for runGlimmet.
std::string runGlimmetReport(const ToolEnvironment& env, const std::vector<std::string>& arguments,
                             std::chrono::duration<double> timeout = kDefaultTimeout);

// The closing lines of a report that was cut or timed out: "— the report was cut at 32 MiB",
// "— glimmet did not finish within 20 s".
std::string reportCutNote(std::size_t limitBytes);
std::string reportTimeoutNote(std::chrono::duration<double> timeout);

// The application's short version ("CFBundleShortVersionString"), or "0".
std::string appVersion(const platform::Bundle& bundle);

}  // namespace dv::toolbridge
