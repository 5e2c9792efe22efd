#pragma once

#include <cstddef>
#include <string>

namespace dv::toolbridge {

// Above this size a run's output is worth handing memory back for.
inline constexpr std::size_t kLargeOutput = 1024 * 1024;

// Frees a run's output once it has been decoded. When it was larger than kLargeOutput, the
// memory that reading and decoding it took is handed back to the system as well: the allocator
// otherwise keeps freed memory for reuse, and a process that runs all day would keep the peak of
// one huge report for good. Safe on any thread.
void releaseOutput(std::string& output);

}  // namespace dv::toolbridge
