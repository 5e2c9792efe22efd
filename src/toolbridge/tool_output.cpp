#include "toolbridge/tool_output.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace dv::toolbridge {

void mapLargeAllocations() {
#if defined(__GLIBC__)
  // A threshold set by hand stays put (glibc no longer moves it up when a mapped block is
  // freed), and it keeps the arenas' trim threshold at its default, so a background thread's
  // arena gives its free top back too. Other allocators map large blocks by themselves.
  ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeOutput));
#endif
}

void releaseOutput(std::string& output) {
  const bool large = output.capacity() > kLargeOutput;
  std::string().swap(output);
  if (!large) return;
#if defined(__GLIBC__)
  // What the growing and copying left in the arenas' free lists (pieces below the mapping
  // threshold) goes back in every arena; only the main arena's top is trimmed here, the other
  // arenas trim their tops as blocks are freed.
  ::malloc_trim(0);
#endif
}

}  // namespace dv::toolbridge
