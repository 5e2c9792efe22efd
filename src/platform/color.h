#pragma once

namespace dv::platform {

// The platform's dynamic system colours. A backend resolves them when it draws, so they follow
// the light or dark appearance by themselves.
enum class SystemColor { label, secondaryLabel, green, yellow, red };

struct Color {
  SystemColor system = SystemColor::label;
  friend bool operator==(const Color&, const Color&) = default;
};

// Thread-safe; values are plain copies.
class Colors {
 public:
  virtual ~Colors() = default;
  virtual Color labelColor() const = 0;
  virtual Color secondaryLabelColor() const = 0;
  virtual Color systemGreenColor() const = 0;
  virtual Color systemYellowColor() const = 0;
  virtual Color systemRedColor() const = 0;
};

}  // namespace dv::platform
