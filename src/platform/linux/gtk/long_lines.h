#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dv::platform::gtk {

// The text view lays out a whole paragraph at once, so a report printed as one enormous line
// would freeze the main loop for seconds. Lines longer than `maxLineBytes` are broken: at the
// last space within the limit when there is one, else at the last character boundary, and the
// break is a line feed. The view wraps such lines at its width anyway, so what the user sees
// barely changes. `text` must be valid UTF-8; shorter lines stay exactly as they are.
inline constexpr std::size_t kMaxLineBytes = 4096;
std::string breakLongLines(std::string_view text, std::size_t maxLineBytes = kMaxLineBytes);

}  // namespace dv::platform::gtk

namespace dv::platform::gtk {

// A window shows at most this much of a report: more would take the text view seconds to lay
// out and hundreds of megabytes to hold, for text nobody scrolls through in a window.
inline constexpr std::size_t kMaxShownBytes = std::size_t{1} << 20;

// `text` when it fits in `maxBytes`; else its beginning up to the last line end that fits (or
// the last character boundary when no line ends near there) followed by a line that says how
// much of the report is shown, all of it within `maxBytes`. Applying it again changes nothing.
std::string cutLongText(std::string_view text, std::size_t maxBytes = kMaxShownBytes);

}  // namespace dv::platform::gtk
