#include "toolbridge/tool_output.h"

#include "platform/glibc_malloc.h"

#if DV_GLIBC_MALLOC
#include <malloc.h>
#endif

namespace dv::toolbridge {

void mapLargeAllocations() {
#if DV_GLIBC_MALLOC
  // A threshold set by hand stays put (glibc no longer moves it up when a mapped block is
  // freed), and it keeps the arenas' trim threshold at its default, so a background thread's
  // arena gives its free top back too. Other allocators map large blocks by themselves.
  ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeOutput));
#endif
}

void releaseOutput(std::string& output) {
  const bool large = output.capacity() > kLargeOutput;
  std::string().swap(output);
  // What the growing and copying left in the arenas' free lists (pieces below the mapping
  // threshold) goes back in every arena; only the main arena's top is trimmed here, the other
  // arenas trim their tops as blocks are freed.
  if (large) returnFreeMemory();
}

void returnFreeMemory() {
#if DV_GLIBC_MALLOC
  ::malloc_trim(0);
#endif
}

}  // namespace dv::toolbridge
