#pragma once

// Text that crosses into the platform is UTF-8; what the tool or the file system hands over need
// not be. The one lossy reading of such bytes, for every layer that needs one, is the text
// layer's (text/utf8.h); the platform's users name it from here.

#include "text/utf8.h"

namespace dv::platform {

using text::lossyUtf8;
using text::utf8SequenceAt;

}  // namespace dv::platform
