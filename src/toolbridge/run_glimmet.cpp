#include <chrono>
#include <cstdint>
#include <cstdio>

#include "toolbridge/glimmet.h"
#include "toolbridge/utf8.h"

namespace dv::toolbridge {
namespace {

bool hasName(const std::string& entry, std::string_view name) {
  return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
         entry[name.size()] == '=';
}

// The inherited environment with PATH and HOME replaced (every inherited copy of them dropped,
// environ may hold duplicates); every other entry passes unchanged.
std::vector<std::string> toolVariables(std::vector<std::string> inherited, const std::string& home,
                                       const std::string& path) {
  std::erase_if(inherited, [](const std::string& entry) {
    return hasName(entry, "PATH") || hasName(entry, "HOME");
  });
  inherited.push_back("PATH=" + path);
  inherited.push_back("HOME=" + home);
  return inherited;
}

// One line for --verbose: what ran, how it ended, how long it took and how much it printed.
std::string runDescription(const platform::CaptureRequest& request,
                           const platform::CaptureResult& result,
                           std::chrono::steady_clock::duration elapsed) {
  std::string line = "ran glimmet";
  for (const std::string& argument : request.arguments) line += " " + argument;
  if (result.launchError) return line + ": not started (" + *result.launchError + ")";
  line += ": ";
  if (result.exitStatus) {
    line += "exit status " + std::to_string(*result.exitStatus);
  } else if (result.terminatingSignal) {
    line += "stopped by signal " + std::to_string(*result.terminatingSignal);
  } else {
    line += "exit status unknown";
  }
  if (result.timedOut) line += " after the timeout";
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f s", std::chrono::duration<double>(elapsed).count());
  line += ", ";
  line += seconds;
  line += ", " + std::to_string(result.output.size()) + " bytes read";
  return line;
}

platform::CaptureResult capture(const ToolEnvironment& env,
                                const std::vector<std::string>& arguments, bool mergeStderr,
                                std::chrono::duration<double> timeout) {
  platform::CaptureRequest request;
  request.executable = glimmetPath(env);
  request.arguments = arguments;
  const std::string home = env.process.homeDirectory();
  request.environment =
      toolVariables(env.process.variables(), home, toolSearchPath(home, env.directories));
  request.mergeStderr = mergeStderr;
  request.timeout = timeout;

  const auto started = std::chrono::steady_clock::now();
  platform::CaptureResult result = env.children.runAndCapture(request);
  if (env.verboseLog != nullptr) {
    env.verboseLog->line(
        runDescription(request, result, std::chrono::steady_clock::now() - started));
  }
  if (!result.launchError && result.truncated) dropCutCharacter(result.output);
  return result;
}

std::string launchFailure(const platform::CaptureResult& result) {
  const std::string description = result.launchError.value_or("");
  if (result.outOfDescriptors) {
    return std::string(kLaunchFailurePrefix) + std::string(kNoDescriptorFailure) + " (" +
           description + ")";
  }
  return std::string(kLaunchFailurePrefix) + description;
}

// "20", "0.5", "1.25": no trailing zeros, no exponent for any timeout that makes sense.
std::string secondsText(double seconds) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.3f", seconds);
  std::string text = buffer;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

std::string reportCutNote(std::size_t limitBytes) {
  constexpr std::size_t kKiB = 1024;
  std::string size;
  if (limitBytes >= kKiB * kKiB && limitBytes % (kKiB * kKiB) == 0)
    size = std::to_string(limitBytes / (kKiB * kKiB)) + " MiB";
  else if (limitBytes >= kKiB && limitBytes % kKiB == 0)
    size = std::to_string(limitBytes / kKiB) + " KiB";
  else
    size = std::to_string(limitBytes) + " bytes";
  return "\u2014 the report was cut at " + size;
}

std::string reportTimeoutNote(std::chrono::duration<double> timeout) {
  return "\u2014 glimmet did not finish within " + secondsText(timeout.count()) + " s";
}

bool isNoDescriptorFailure(std::string_view output) {
  return output.starts_with(kLaunchFailurePrefix) &&
         output.substr(kLaunchFailurePrefix.size()).starts_with(kNoDescriptorFailure);
}

std::string runGlimmet(const ToolEnvironment& env, const std::vector<std::string>& arguments,
                       bool mergeStderr, std::chrono::duration<double> timeout) {
  platform::CaptureResult result = capture(env, arguments, mergeStderr, timeout);
  if (result.launchError) return launchFailure(result);
  // Decoded only now that it is complete: a character split across reads is whole again.
  if (!isValidUtf8(result.output)) return {};
  return std::move(result.output);
}

std::string runGlimmetReport(const ToolEnvironment& env, const std::vector<std::string>& arguments,
                             std::chrono::duration<double> timeout) {
  const platform::CaptureRequest limits;
  const platform::CaptureResult result = capture(env, arguments, true, timeout);
  if (result.launchError) return launchFailure(result);
  std::string text = decodeUtf8Lossy(result.output);
  // A report that went on past its end says so on lines of its own.
  auto addLine = [&text](const std::string& line) {
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += line;
  };
  if (result.truncated) addLine(reportCutNote(limits.maxOutputBytes));
  if (result.timedOut) addLine(reportTimeoutNote(timeout));
  return text;
}

}  // namespace dv::toolbridge
