/*
 * Reads whole files into optional bytes, with the caller's `told` string as the only memory
 * between calls.
 */
#include "platform/linux/gio/read_file.h"

#include "platform/linux/glib/app_identity.h"
#include "platform/posix/diagnostics.h"
#include "platform/posix/regular_file.h"

namespace dv::platform::gio {

std::optional<std::string> readFileOrTell(const std::string& path, std::string* told) {
  posix::FileContents read = posix::readRegularFile(path);
  // A missing file clears `told` just as a good read does, so a problem that returns after a
  // deletion is told again.
  if (read.ok() || read.problem == posix::FileProblem::missing) {
    if (told != nullptr) told->clear();
    if (read.ok()) return std::move(read.bytes);
    return std::nullopt;
  }
  if (told != nullptr && read.message != *told) {
    posix::writeDiagnosticLine(glib::kProgramName, read.message);
    *told = std::move(read.message);
  }
  return std::nullopt;
}

bool loadKeyFile(GKeyFile* file, const std::string& path, GKeyFileFlags flags, std::string* told) {
  const std::optional<std::string> bytes = readFileOrTell(path, told);
  // Tests presence, not length: an empty file still reaches the parser. A parse failure shows only
  // as false, with no line written.
  return bytes && g_key_file_load_from_data(file, bytes->data(), bytes->size(), flags, nullptr);
}

}  // namespace dv::platform::gio
