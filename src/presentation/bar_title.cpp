#include "presentation/bar_title.h"

namespace dv::presentation {

// Only the presence of the amounts is checked, not their content: an empty amount still gives
// an earnings title. Any earnings_error with content, even white space, means the figures are
// not live, so the bar says offline even when amounts are present.
BarTitle barTitle(const std::optional<reports::Status>& status, DisplayMode mode) {
  if (status && status->earnings && status->earnings->today_usd && status->earnings->lifetime_usd &&
      (!status->earnings_error || status->earnings_error->empty())) {
    return {mode.title(*status->earnings->today_usd, *status->earnings->lifetime_usd),
            ColorRole::fg};
  }
  return {kOfflineTitle, ColorRole::dim};
}

}  // namespace dv::presentation
