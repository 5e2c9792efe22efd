#include "toolbridge/tool_output.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace dv::toolbridge {

void releaseOutput(std::string& output) {
  const bool large = output.capacity() > kLargeOutput;
  std::string().swap(output);
  if (!large) return;
#if defined(__GLIBC__)
  // glibc returns free pages of every arena, not only the calling thread's; other allocators
  // give large blocks back by themselves.
  ::malloc_trim(0);
#endif
}

}  // namespace dv::toolbridge
