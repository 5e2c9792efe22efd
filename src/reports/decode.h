#pragma once

#include <optional>
#include <string_view>

#include "reports/status.h"
#include "reports/update_info.h"

namespace dv::reports {

// Strict, all-or-nothing decoders of the tool's JSON documents. `bytes` is the complete output
// of one tool run. Nothing for anything that is not exactly one valid report (surrounding white
// space allowed). Pure; safe on any thread.
std::optional<Status> decodeStatus(std::string_view bytes);
std::optional<UpdateInfo> decodeUpdateInfo(std::string_view bytes);

}  // namespace dv::reports
