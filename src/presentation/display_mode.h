#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace dv::presentation {

// The four bar-title formats. Stored as its raw value under the preference "displayMode".
class DisplayMode {
 public:
  enum class Case { full, today, total, compact };

  static const DisplayMode full;
  static const DisplayMode today;
  static const DisplayMode total;
  static const DisplayMode compact;
  static const std::array<DisplayMode, 4> allCases;
  static constexpr std::string_view defaultsKey = "displayMode";

  constexpr explicit DisplayMode(Case c) : case_(c) {}

  // The case whose raw value is exactly `raw` (case-sensitive, no trimming).
  static std::optional<DisplayMode> fromRawValue(std::string_view raw);
  // The mode for a stored preference value: absent or unrecognised reads as `full`.
  static DisplayMode fromStored(const std::optional<std::string>& stored);

  constexpr Case value() const { return case_; }
  std::string_view rawValue() const;
  std::string_view label() const;
  std::string title(std::string_view today, std::string_view total) const;

  friend constexpr bool operator==(DisplayMode, DisplayMode) = default;

 private:
  Case case_;
};

inline constexpr DisplayMode DisplayMode::full{DisplayMode::Case::full};
inline constexpr DisplayMode DisplayMode::today{DisplayMode::Case::today};
inline constexpr DisplayMode DisplayMode::total{DisplayMode::Case::total};
inline constexpr DisplayMode DisplayMode::compact{DisplayMode::Case::compact};
inline constexpr std::array<DisplayMode, 4> DisplayMode::allCases{
    DisplayMode::full, DisplayMode::today, DisplayMode::total, DisplayMode::compact};

}  // namespace dv::presentation
