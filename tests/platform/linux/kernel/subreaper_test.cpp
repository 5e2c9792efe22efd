// The subreaper is the program's choice, made once where it is composed: building the
// child-process service does not make it.

#include "platform/linux/kernel/subreaper.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/linux/kernel/child_processes.h"

namespace dv::platform::kernel {
namespace {

int isSubreaper() {
  int on = 0;
  return ::prctl(PR_GET_CHILD_SUBREAPER, &on) == 0 ? on : -1;
}

// In a forked child, so that this test process stays as it was: 0 when the service left the
// subreaper off and becomeSubreaper then turned it on.
TEST(Subreaper, IsSwitchedOnOnlyByBecomeSubreaper) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (isSubreaper() != 0) ::_exit(10);
    {
      auto children = makeChildProcesses();
      auto polling = makePollingChildProcesses();
      if (isSubreaper() != 0) ::_exit(11);
    }
    if (!becomeSubreaper() || isSubreaper() != 1) ::_exit(12);
    if (!becomeSubreaper() || isSubreaper() != 1) ::_exit(13);  // idempotent
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: on from the start, 11: the service switched it on, "
                                       "12: becomeSubreaper failed, 13: not idempotent";
}

}  // namespace
}  // namespace dv::platform::kernel
