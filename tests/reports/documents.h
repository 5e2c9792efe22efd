#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace dv::reports::testing {

// `document` with the one occurrence of `from` replaced by `to`. Aborts when `from` is not there
// exactly once, so that a typo in a table cannot turn a case into an unrelated rejection.
inline std::string replaced(std::string document, std::string_view from, std::string_view to) {
  const std::size_t at = document.find(from);
  if (at == std::string::npos || document.find(from, at + 1) != std::string::npos) {
    std::fprintf(stderr, "test table: \"%.*s\" must occur exactly once\n",
                 static_cast<int>(from.size()), from.data());
    std::abort();
  }
  return document.replace(at, from.size(), to);
}

}  // namespace dv::reports::testing
