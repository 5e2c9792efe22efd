#pragma once

#include <string>
#include <string_view>

namespace dv::toolbridge {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

// Output cut at the size limit may end inside a character; only that cut is undone.
void dropCutCharacter(std::string& text);

}  // namespace dv::toolbridge
