#include "presentation/bar_title.h"

#include "presentation/display_text.h"

namespace dv::presentation {

// Only the presence of the amounts is checked, not their content: an empty amount still gives
// an earnings title. Any earnings_error with content, even white space, means the figures are
// not live, so the bar says offline even when amounts are present.
//
// The amounts are the tool's text: each is cleaned and cut to what the bar can show before it is
// put into the title, and the title as a whole is cut again, so however large the amounts are,
// the work and the result stay small.
BarTitle barTitle(const std::optional<reports::Status>& status, DisplayMode mode) {
  if (status && status->earnings && status->earnings->today_usd && status->earnings->lifetime_usd &&
      (!status->earnings_error || status->earnings_error->empty())) {
    const std::string today = cleanToolText(*status->earnings->today_usd, kTitleCharacters);
    const std::string total = cleanToolText(*status->earnings->lifetime_usd, kTitleCharacters);
    return {capText(mode.title(today, total), kTitleCharacters), ColorRole::fg};
  }
  return {_(kOfflineTitle), ColorRole::dim};
}

}  // namespace dv::presentation
