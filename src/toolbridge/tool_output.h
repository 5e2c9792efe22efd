#pragma once

#include <cstddef>
#include <string>

namespace dv::toolbridge {

// Above this size a run's output is worth handing memory back for.
inline constexpr std::size_t kLargeOutput = 1024 * 1024;

// Makes every allocation of kLargeOutput or more a mapping of its own, unmapped as soon as it is
// freed, whichever thread made or frees it. A huge output (a refused status document, a long
// report) and every copy of it made while decoding and cleaning it then leave nothing behind in
// the allocator. Without it glibc raises its mapping threshold after the first large block is
// freed, so the next ones come from the thread's arena, whose top a background thread's arena
// never gives back (malloc_trim returns only the main arena's). Once at start, before any run;
// process-wide. Output below the size is untouched.
void mapLargeAllocations();

// Frees a run's output once it has been decoded. When it was larger than kLargeOutput, free
// memory inside the arenas is handed back to the system as well (the blocks of its own that
// mapLargeAllocations gives a large output are unmapped by the free already). Safe on any thread.
void releaseOutput(std::string& output);

// Hands the free memory inside the allocator's arenas back to the system, where the allocator is
// glibc's (elsewhere nothing). Safe on any thread, and on several at once.
void returnFreeMemory();

}  // namespace dv::toolbridge
