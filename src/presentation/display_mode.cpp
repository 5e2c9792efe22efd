#include "presentation/display_mode.h"

namespace dv::presentation {

std::optional<DisplayMode> DisplayMode::fromRawValue(std::string_view raw) {
  for (DisplayMode mode : allCases) {
    if (mode.rawValue() == raw) return mode;
  }
  return std::nullopt;
}

DisplayMode DisplayMode::fromStored(const std::optional<std::string>& stored) {
  if (!stored) return full;
  // Mis-cased or otherwise foreign values read as full; they are left in the preferences
  // untouched until the user picks a mode.
  return fromRawValue(*stored).value_or(full);
}

std::string_view DisplayMode::rawValue() const {
  switch (case_) {
    case Case::full:
      return "full";
    case Case::today:
      return "today";
    case Case::total:
      return "total";
    case Case::compact:
      return "compact";
  }
  return "full";
}

std::string_view DisplayMode::label() const {
  switch (case_) {
    case Case::full:
      return "Zavorido + today + total";
    case Case::today:
      return "Today only";
    case Case::total:
      return "Total only";
    case Case::compact:
      return "Today \u00B7 total (no label)";
  }
  return "Zavorido + today + total";
}

// The amounts are the tool's own display text: inserted verbatim, never parsed or rounded.
std::string DisplayMode::title(std::string_view today, std::string_view total) const {
  const std::string t(today);
  const std::string l(total);
  switch (case_) {
    case Case::full:
      return "Zavorido ($" + t + " today \u00B7 $" + l + ")";
    case Case::today:
      return "$" + t + " today";
    case Case::total:
      return "$" + l;
    case Case::compact:
      return "$" + t + " today \u00B7 $" + l;
  }
  return "Zavorido ($" + t + " today \u00B7 $" + l + ")";
}

}  // namespace dv::presentation
