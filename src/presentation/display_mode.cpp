#include "presentation/display_mode.h"

#include "i18n/i18n.h"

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
      // TRANSLATORS: the rows of the "Display" submenu, how the panel shows the earnings.
      // "Zavorido" is the product's name and stays; "total" is the lifetime amount.
      return _("Zavorido + today + total");
    case Case::today:
      return _("Today only");
    case Case::total:
      return _("Total only");
    case Case::compact:
      return _("Today \u00B7 total (no label)");
  }
  return _("Zavorido + today + total");
}

// The amounts are the tool's own display text: inserted verbatim, never parsed or rounded.
std::string DisplayMode::title(std::string_view today, std::string_view total) const {
  const std::string t(today);
  const std::string l(total);
  // TRANSLATORS: the panel's title. {0} is today's amount and {1} the lifetime amount, as the
  // tool printed them; "$" goes right before each. "Zavorido" is the product's name.
  const char* full = N_("Zavorido (${0} today \u00B7 ${1})");
  switch (case_) {
    case Case::full:
      return i18n::fill(_(full), {t, l});
    case Case::today:
      // TRANSLATORS: the panel's title; {0} is today's amount as the tool printed it.
      return i18n::fill(_("${0} today"), {t});
    case Case::total:
      return "$" + l;
    case Case::compact:
      // TRANSLATORS: the panel's title; {0} is today's amount, {1} the lifetime amount.
      return i18n::fill(_("${0} today \u00B7 ${1}"), {t, l});
  }
  return i18n::fill(_(full), {t, l});
}

}  // namespace dv::presentation
