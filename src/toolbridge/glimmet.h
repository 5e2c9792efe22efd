#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_process.h"
#include "toolbridge/tool_environment.h"

namespace dv::toolbridge {

inline constexpr std::string_view kLaunchFailurePrefix = "Couldn't run glimmet:\n";
// What follows kLaunchFailurePrefix when the tool could not be started for want of a file
// descriptor of this process or the system (the system's own words follow in parentheses): the
// tool itself may be fine, so this is never taken for a missing tool.
inline constexpr std::string_view kNoDescriptorFailure = "no file descriptor was free to start it";
// How long one run of the tool may take before it is stopped; every run the controller starts
// uses it, and the report's closing line names it.
inline constexpr std::chrono::duration<double> kDefaultTimeout{20.0};

// `directory` with a leading "~" replaced by `home` (no trailing slash).
std::string expandHome(const std::string& directory, const std::string& home);

// The install locations (each directory followed by "/glimmet"), in search order.
std::vector<std::string> installLocations(const std::string& home,
                                          const std::vector<std::string>& directories);

// The tool's PATH: the install directories, then /usr/bin and /bin, each once, in that order.
std::string toolSearchPath(const std::string& home, const std::vector<std::string>& directories);

// The first executable install location, else the shipped copy in the resources directory when
// it is executable; nothing when neither exists. Searched anew on every call.
std::optional<std::string> findGlimmet(const ToolEnvironment& env);

// Every place findGlimmet looks, in order (the shipped copy last, when there are resources).
std::vector<std::string> searchedPlaces(const ToolEnvironment& env);

// The tool's executable: findGlimmet's answer, else install location 1. Never fails.
std::string glimmetPath(const ToolEnvironment& env);

// Starts one run of the tool from the main thread and returns at once (see
// ChildProcesses::startCapture): `done` gets what it captured, on the main thread, after the
// --verbose line was written and a character the size limit cut in two was dropped. Hand the
// result to toolOutput or reportText for what runGlimmet or runGlimmetReport would return.
void startGlimmet(const ToolEnvironment& env, const std::vector<std::string>& arguments,
                  bool mergeStderr, std::chrono::duration<double> timeout,
                  platform::ChildProcesses::CaptureDone done);
// The same with the executable given: what glimmetPath answered, or findGlimmet, for a caller
// that looked for the tool already and would otherwise search twice.
void startGlimmet(const ToolEnvironment& env, const std::string& executable,
                  const std::vector<std::string>& arguments, bool mergeStderr,
                  std::chrono::duration<double> timeout,
                  platform::ChildProcesses::CaptureDone done);

// A finished run's output decoded as UTF-8 (empty for invalid UTF-8), or kLaunchFailurePrefix +
// a readable description when it did not start (kNoDescriptorFailure and the system's words when
// no descriptor was free). The exit status is never consulted. Any thread.
std::string toolOutput(platform::CaptureResult result);

// Runs the tool once and returns toolOutput of the run. Blocks the calling (background) thread;
// never throws.
std::string runGlimmet(const ToolEnvironment& env, const std::vector<std::string>& arguments,
                       bool mergeStderr = true,
                       std::chrono::duration<double> timeout = kDefaultTimeout);

// Whether `output` of runGlimmet says the tool could not be started for want of a descriptor.
bool isNoDescriptorFailure(std::string_view output);

// Removes terminal control sequences as a terminal would consume them: CSI sequences (private
// parameters included), OSC and the other control strings up to BEL or ST, other escape
// sequences, and every C0 control but tab and line feed (CR LF and a lone CR become one line
// feed). Everything else, invalid UTF-8 included, stays byte for byte.
std::string stripANSI(std::string_view text);

// `bytes` as UTF-8 with each invalid sequence (its longest well-formed start, or one byte)
// replaced by U+FFFD. Valid input comes back unchanged.
std::string decodeUtf8Lossy(std::string_view bytes);

// A finished report run as text: its output decoded lossily, and ended by a line saying so when
// it was cut at the size limit or the tool did not finish within `timeout` (the run's own). A
// launch failure reads as for toolOutput. Any thread.
std::string reportText(platform::CaptureResult result, std::chrono::duration<double> timeout);

// Runs a text report (standard error interleaved with standard output) and returns reportText
// of the run. Blocks the calling (background) thread.
std::string runGlimmetReport(const ToolEnvironment& env, const std::vector<std::string>& arguments,
                             std::chrono::duration<double> timeout = kDefaultTimeout);

// The closing lines of a report that was cut or timed out: "— the report was cut at 32 MiB",
// "— glimmet did not finish within 20 s".
std::string reportCutNote(std::size_t limitBytes);
std::string reportTimeoutNote(std::chrono::duration<double> timeout);

}  // namespace dv::toolbridge
