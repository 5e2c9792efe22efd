#include <algorithm>

#include "toolbridge/glimmet.h"

namespace dv::toolbridge {

std::string expandHome(const std::string& directory, const std::string& home) {
  if (directory == "~" || directory.starts_with("~/")) return home + directory.substr(1);
  return directory;
}

std::vector<std::string> installLocations(const std::string& home,
                                          const std::vector<std::string>& directories) {
  std::vector<std::string> locations;
  for (const std::string& directory : directories)
    locations.push_back(expandHome(directory, home) + "/glimmet");
  return locations;
}

std::string toolSearchPath(const std::string& home, const std::vector<std::string>& directories) {
  std::vector<std::string> entries;
  for (const std::string& directory : directories) entries.push_back(expandHome(directory, home));
  for (const char* system : {"/usr/bin", "/bin"}) entries.emplace_back(system);
  std::string path;
  std::vector<std::string> seen;
  for (const std::string& entry : entries) {
    if (std::find(seen.begin(), seen.end(), entry) != seen.end()) continue;
    seen.push_back(entry);
    if (!path.empty()) path += ':';
    path += entry;
  }
  return path;
}

std::vector<std::string> searchedPlaces(const ToolEnvironment& env) {
  std::vector<std::string> places = installLocations(env.process.homeDirectory(), env.directories);
  if (const auto resources = env.bundle.resourcesDirectory())
    places.push_back(*resources + "/glimmet");
  return places;
}

// Searched anew on every call: an install or removal takes effect at the next run. The user's
// own install comes first, the shipped copy only when nothing is installed.
std::optional<std::string> findGlimmet(const ToolEnvironment& env) {
  for (const std::string& place : searchedPlaces(env)) {
    if (env.files.isExecutableFile(place)) return place;
  }
  return std::nullopt;
}

std::string glimmetPath(const ToolEnvironment& env) {
  if (auto found = findGlimmet(env)) return std::move(*found);
  // Nothing anywhere: the run then fails to launch and says so.
  const std::string home = env.process.homeDirectory();
  if (env.directories.empty()) return home + "/.local/bin/glimmet";
  return installLocations(home, env.directories).front();
}

}  // namespace dv::toolbridge
