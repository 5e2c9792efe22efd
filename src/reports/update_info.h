#pragma once

#include <optional>
#include <string>

namespace dv::reports {

// Aggregates whose fields follow the JSON documents' order. The `{}` on each field lets a caller
// name only the fields it sets, UpdateInfo{.latest = "1.2"}, without a missing-initializer warning.

// The application's own update information, nested as `app` in an update report.
struct AppUpdate {
  std::optional<std::string> current{};
  std::optional<std::string> latest{};
  std::optional<bool> update_available{};
  std::optional<std::string> url{};
  std::optional<std::string> upgrade{};
  friend bool operator==(const AppUpdate&, const AppUpdate&) = default;
};

// The tool's update report (`glimmet update --check --json --app-version V`).
struct UpdateInfo {
  std::optional<std::string> current{};
  std::optional<std::string> latest{};
  std::optional<bool> update_available{};
  std::optional<std::string> method{};
  std::optional<AppUpdate> app{};
  friend bool operator==(const UpdateInfo&, const UpdateInfo&) = default;
};

}  // namespace dv::reports
