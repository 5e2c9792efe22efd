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
