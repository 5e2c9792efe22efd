#include "toolbridge/glimmet.h"

namespace dv::toolbridge {

std::array<std::string, 3> installLocations(const std::string& home) {
  return {home + std::string(kToolPathSuffix), "/opt/homebrew/bin/glimmet",
          "/usr/local/bin/glimmet"};
}

std::string glimmetPath(const ToolEnvironment& env) {
  // Searched anew on every call: an install or removal takes effect at the next run.
  const auto locations = installLocations(env.process.homeDirectory());
  for (const auto& location : locations) {
    if (env.files.isExecutableFile(location)) return location;
  }
  if (const auto resources = env.bundle.resourcesDirectory()) {
    std::string shipped = *resources + "/glimmet";
    if (env.files.isExecutableFile(shipped)) return shipped;
  }
  // Nothing anywhere: the run then fails to launch and says so.
  return locations[0];
}

}  // namespace dv::toolbridge
