#include <chrono>
#include <cstdint>
#include <cstdio>

#include "toolbridge/glimmet.h"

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

bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (static_cast<std::size_t>(end - p) < length) return false;
    if (p[1] < low || p[1] > high) return false;
    for (std::size_t i = 2; i < length; ++i) {
      if (!isContinuation(p[i])) return false;
    }
    p += length;
  }
  return true;
}

// Output cut at the size limit may end inside a character; only that cut is undone.
void dropCutCharacter(std::string& text) {
  std::size_t start = text.size();
  std::size_t continuations = 0;
  while (start > 0 && continuations < 3 &&
         isContinuation(static_cast<unsigned char>(text[start - 1]))) {
    --start;
    ++continuations;
  }
  if (start == 0) return;
  const auto lead = static_cast<unsigned char>(text[start - 1]);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  if (length > continuations + 1) text.resize(start - 1);
}

// One line for --verbose: what ran, how it ended, how long it took and how much it printed.
std::string runDescription(const platform::CaptureRequest& request,
                           const platform::CaptureResult& result,
                           std::chrono::steady_clock::duration elapsed) {
  std::string line = "ran glimmet";
  for (const std::string& argument : request.arguments) line += " " + argument;
  if (!result.launched) return line + ": not started (" + result.launchError + ")";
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

}  // namespace

std::string runGlimmet(const ToolEnvironment& env, const std::vector<std::string>& arguments,
                       bool mergeStderr, std::chrono::duration<double> timeout) {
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
  if (!result.launched) return std::string(kLaunchFailurePrefix) + result.launchError;
  // Decoded only now that it is complete: a character split across reads is whole again.
  if (result.truncated) dropCutCharacter(result.output);
  if (!isValidUtf8(result.output)) return {};
  return std::move(result.output);
}

}  // namespace dv::toolbridge
