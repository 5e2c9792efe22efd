#pragma once

namespace dv::platform {

// The fonts the application asks for by role. size 0 means "the role's default size".
enum class FontRole { system, menuBar, monospacedSystem };
enum class FontWeight { regular };

struct Font {
  FontRole role = FontRole::system;
  double size = 0;
  FontWeight weight = FontWeight::regular;
  friend bool operator==(const Font&, const Font&) = default;
};

}  // namespace dv::platform
