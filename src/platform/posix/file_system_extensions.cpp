/*
 * Keeps one process-wide pointer to the extensions in use, starting at a portable object whose
 * every answer is a refusal; useFileSystemExtensions swaps the pointer and fileSystemExtensions
 * reads it.
 */
#include "platform/posix/file_system_extensions.h"

#include <atomic>
#include <cerrno>

namespace dv::platform::posix {
namespace {

const FileSystemExtensions kPortable;
std::atomic<const FileSystemExtensions*> current{&kPortable};

}  // namespace

FileDescriptor FileSystemExtensions::openUnnamed(const std::string&, unsigned) const {
  errno = EOPNOTSUPP;
  return FileDescriptor();
}

bool FileSystemExtensions::nameUnnamed(int, const std::string&) const {
  errno = EOPNOTSUPP;
  return false;
}

int FileSystemExtensions::renameNoReplace(const std::string&, const std::string&) const {
  return EINVAL;
}

int FileSystemExtensions::renameExchange(const std::string&, const std::string&) const {
  return EINVAL;
}

const FileSystemExtensions& fileSystemExtensions() {
  return *current.load(std::memory_order_acquire);
}

void useFileSystemExtensions(const FileSystemExtensions& extensions) {
  // Release pairs with the acquire load above: a thread that sees the new pointer also sees the
  // object behind it fully built.
  current.store(&extensions, std::memory_order_release);
}

}  // namespace dv::platform::posix
