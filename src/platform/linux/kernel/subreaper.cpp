/*
 * One prctl call sets the attribute; headers without its constant give false.
 */
#include "platform/linux/kernel/subreaper.h"

#include <sys/prctl.h>

namespace dv::platform::kernel {

bool becomeSubreaper() {
#ifdef PR_SET_CHILD_SUBREAPER
  return ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
#else
  return false;
#endif
}

}  // namespace dv::platform::kernel
