// Writes without end until it is killed: the preferences file (`killed_writer preferences PATH`)
// or the first-run copy of a tool (`killed_writer install SOURCE DIRECTORY`), exactly as the
// application does them. For the tests of what a kill -9 leaves behind.

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/linux/gio/linux_services.h"
#include "platform/linux/kernel/file_system_extensions.h"
#include "platform/posix/file_system_extensions.h"
#include "platform/posix/posix_platform.h"

int main(int argc, char** argv) {
  dv::platform::posix::useFileSystemExtensions(
      dv::platform::kernel::linuxFileSystemExtensions());  // as the application writes
  if (argc == 3 && std::strcmp(argv[1], "preferences") == 0) {
    auto preferences = dv::platform::gio::makePreferences(argv[2]);
    for (unsigned i = 0;; ++i) preferences->setString("displayMode", i % 2 ? "total" : "today");
  }
  if (argc == 4 && std::strcmp(argv[1], "install") == 0) {
    auto files = dv::platform::posix::makeFileSystem();
    const std::string target = std::string(argv[3]) + "/glimmet";
    for (;;) {
      const std::optional<std::string> copy = files->copyToTemporary(argv[2], argv[3]);
      if (!copy) continue;
      if (!files->setPermissions(*copy, 0755).ok() || !files->rename(*copy, target).ok())
        (void)files->remove(*copy);
    }
  }
  std::fprintf(stderr, "usage: killed_writer preferences PATH | install SOURCE DIRECTORY\n");
  return 2;
}
