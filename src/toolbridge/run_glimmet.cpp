#include <chrono>
#include <cstdint>
#include <cstdio>

#include "i18n/i18n.h"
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
std::string runDescription(const std::vector<std::string>& arguments,
                           const platform::CaptureResult& result,
                           std::chrono::steady_clock::duration elapsed) {
  std::string command = "glimmet";
  for (const std::string& argument : arguments) command += " " + argument;
  if (result.launchError) {
    // TRANSLATORS: a --verbose line; {0} is the command line, {1} why it did not start.
    return i18n::fill(_("ran {0}: not started ({1})"), {command, *result.launchError});
  }
  std::string ending;
  if (result.exitStatus) {
    // TRANSLATORS: how a run of the tool ended, in a --verbose line; {0} is a number.
    ending = i18n::fill(_("exit status {0}"), {std::to_string(*result.exitStatus)});
  } else if (result.terminatingSignal) {
    ending = i18n::fill(_("stopped by signal {0}"), {std::to_string(*result.terminatingSignal)});
  } else {
    ending = _("exit status unknown");
  }
  if (result.timedOut) ending += _(" after the timeout");
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", std::chrono::duration<double>(elapsed).count());
  const std::size_t bytes = result.output.size();
  // TRANSLATORS: a --verbose line: {0} the command line, {1} how it ended, {2} seconds taken,
  // {3} the number of bytes it printed.
  return i18n::fill(_n("ran {0}: {1}, {2} s, {3} byte read", "ran {0}: {1}, {2} s, {3} bytes read",
                       static_cast<unsigned long>(bytes)),
                    {command, ending, seconds, std::to_string(bytes)});
}

platform::CaptureRequest toolRequest(const ToolEnvironment& env, std::string executable,
                                     const std::vector<std::string>& arguments, bool mergeStderr,
                                     std::chrono::duration<double> timeout) {
  platform::CaptureRequest request;
  request.executable = std::move(executable);
  request.arguments = arguments;
  const std::string home = env.process.homeDirectory();
  request.environment =
      toolVariables(env.process.variables(), home, toolSearchPath(home, env.directories));
  request.mergeStderr = mergeStderr;
  request.timeout = timeout;
  return request;
}

// What every run goes through once it has ended, however it was waited for.
void afterRun(const platform::Log* verboseLog, const std::vector<std::string>& arguments,
              std::chrono::steady_clock::time_point started, platform::CaptureResult& result) {
  if (verboseLog != nullptr) {
    verboseLog->line(runDescription(arguments, result, std::chrono::steady_clock::now() - started));
  }
  if (!result.launchError && result.truncated) dropCutCharacter(result.output);
}

platform::CaptureResult capture(const ToolEnvironment& env,
                                const std::vector<std::string>& arguments, bool mergeStderr,
                                std::chrono::duration<double> timeout) {
  const platform::CaptureRequest request =
      toolRequest(env, glimmetPath(env), arguments, mergeStderr, timeout);
  const auto started = std::chrono::steady_clock::now();
  platform::CaptureResult result = env.children.runAndCapture(request);
  afterRun(env.verboseLog, arguments, started, result);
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
    size = i18n::fill(_n("{0} byte", "{0} bytes", static_cast<unsigned long>(limitBytes)),
                      {std::to_string(limitBytes)});
  // TRANSLATORS: the last line of a report the tool printed too much of; {0} is a size.
  return "\u2014 " + i18n::fill(_("the report was cut at {0}"), {size});
}

std::string reportTimeoutNote(std::chrono::duration<double> timeout) {
  // TRANSLATORS: the last line of a report the tool took too long for; {0} is in seconds.
  return "\u2014 " +
         i18n::fill(_("glimmet did not finish within {0} s"), {secondsText(timeout.count())});
}

bool isNoDescriptorFailure(std::string_view output) {
  return output.starts_with(kLaunchFailurePrefix) &&
         output.substr(kLaunchFailurePrefix.size()).starts_with(kNoDescriptorFailure);
}

void startGlimmet(const ToolEnvironment& env, const std::vector<std::string>& arguments,
                  bool mergeStderr, std::chrono::duration<double> timeout,
                  platform::ChildProcesses::CaptureDone done) {
  startGlimmet(env, glimmetPath(env), arguments, mergeStderr, timeout, std::move(done));
}

void startGlimmet(const ToolEnvironment& env, const std::string& executable,
                  const std::vector<std::string>& arguments, bool mergeStderr,
                  std::chrono::duration<double> timeout,
                  platform::ChildProcesses::CaptureDone done) {
  const platform::CaptureRequest request =
      toolRequest(env, executable, arguments, mergeStderr, timeout);
  // Only the log's own line needs the arguments again.
  std::vector<std::string> described;
  if (env.verboseLog != nullptr) described = arguments;
  env.children.startCapture(request, [verboseLog = env.verboseLog, described = std::move(described),
                                      started = std::chrono::steady_clock::now(),
                                      done = std::move(done)](platform::CaptureResult result) {
    afterRun(verboseLog, described, started, result);
    done(std::move(result));
  });
}

std::string toolOutput(platform::CaptureResult result) {
  if (result.launchError) return launchFailure(result);
  // Decoded only now that it is complete: a character split across reads is whole again.
  if (!isValidUtf8(result.output)) return {};
  return std::move(result.output);
}

std::string reportText(platform::CaptureResult result, std::chrono::duration<double> timeout) {
  const platform::CaptureRequest limits;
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

std::string runGlimmet(const ToolEnvironment& env, const std::vector<std::string>& arguments,
                       bool mergeStderr, std::chrono::duration<double> timeout) {
  return toolOutput(capture(env, arguments, mergeStderr, timeout));
}

std::string runGlimmetReport(const ToolEnvironment& env, const std::vector<std::string>& arguments,
                             std::chrono::duration<double> timeout) {
  return reportText(capture(env, arguments, true, timeout), timeout);
}

}  // namespace dv::toolbridge
