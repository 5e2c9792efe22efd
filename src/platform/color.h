#pragma once

namespace dv::platform {

// The platform's dynamic system colours. A backend resolves them when it draws, so they follow
// the light or dark appearance by themselves.
enum class SystemColor { label, secondaryLabel, green, yellow, red };

struct Color {
  SystemColor system = SystemColor::label;
  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace dv::platform
