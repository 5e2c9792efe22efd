#pragma once

namespace dv::presentation {

// The colours the presentation chooses between; the controller maps them to platform colours
// (fg = label, dim = secondary label, ok = green, warn = yellow, err = red).
enum class ColorRole { fg, dim, ok, warn, err };

}  // namespace dv::presentation
