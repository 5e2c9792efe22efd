#pragma once

#include "platform/posix/file_system_extensions.h"

namespace dv::platform::kernel {

// Linux's: files written without a name (O_TMPFILE) and named through /proc/self/fd, and
// renameat2's RENAME_NOREPLACE and RENAME_EXCHANGE. Each still says "not offered" where the file
// system refuses it (tmpfs of old kernels, NFS, some FUSE file systems), and callers fall back.
const posix::FileSystemExtensions& linuxFileSystemExtensions();

}  // namespace dv::platform::kernel
