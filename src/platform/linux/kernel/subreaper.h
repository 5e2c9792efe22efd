#pragma once

namespace dv::platform::kernel {

// Makes this process a child subreaper: a process that one of our children started and then
// abandoned (a `setsid` daemon, a background job whose parent exited) becomes our child instead
// of init's, so that what a tool run leaves behind can be found and ended. Process-wide and for
// the process's life, so it is switched on once, where the program is composed, and it obliges
// every part of the process that starts children (docs/architecture.md, "The subreaper").
// Idempotent; false where the kernel refuses.
bool becomeSubreaper();

}  // namespace dv::platform::kernel
