// The user's preferences: a GLib key file, group [Preferences]. Every read loads the file anew,
// so an edit made outside the application shows at the next read. A missing or unreadable file
// reads as empty and is left where it is; so does one that is not a regular file (a FIFO would
// otherwise hold the main loop in open() for good), which is also said once on standard error.
// A write loads what is there, sets the one key and
// replaces the file atomically; when the existing file cannot be parsed, the new file holds the
// new value alone (the broken file stays in place until the rename replaces it).

#include <glib.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/linux/gio/linux_services.h"
#include "platform/linux/gio/read_file.h"
#include "platform/posix/atomic_file.h"
#include "platform/posix/diagnostics.h"
#include "platform/posix/file_basics.h"

namespace dv::platform::gio {
namespace {

constexpr const char* kGroup = "Preferences";

struct KeyFileDeleter {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;

// The parsed file, or an empty key file when it is missing, not a regular file or cannot be
// parsed.
KeyFile load(const std::string& path, std::string* told) {
  KeyFile file(g_key_file_new());
  if (!loadKeyFile(file.get(), path, G_KEY_FILE_KEEP_COMMENTS, told)) file.reset(g_key_file_new());
  return file;
}

class KeyFilePreferences final : public Preferences {
 public:
  // Made once at start: what writes of a killed earlier run left next to the file goes now.
  explicit KeyFilePreferences(std::string path) : path_(std::move(path)) {
    posix::removeStaleTemporaries(path_);
  }

  std::optional<std::string> stringForKey(const std::string& key) const override {
    KeyFile file = load(path_, &told_);
    g_autoptr(GError) error = nullptr;
    g_autofree gchar* value = g_key_file_get_string(file.get(), kGroup, key.c_str(), &error);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }

  void setString(const std::string& key, const std::string& value) override {
    // Quiet here: what is not a regular file the write refuses, and says so; a regular file
    // that merely cannot be read or parsed is replaced by one holding the new value.
    KeyFile file = load(path_, nullptr);
    g_key_file_set_string(file.get(), kGroup, key.c_str(), value.c_str());
    gsize length = 0;
    g_autofree gchar* data = g_key_file_to_data(file.get(), &length, nullptr);
    std::string directory = path_.substr(0, path_.find_last_of('/'));
    // The contract has no failure path: a preference that cannot be stored is simply not there
    // at the next read. The user learns why from one line on standard error.
    Result written = posix::makeDirectories(directory, 0700);
    if (written.ok()) written = posix::writeFileAtomically(path_, std::string_view(data, length));
    if (!written.ok()) posix::writeDiagnosticLine(glib::kProgramName, *written.message());
  }

 private:
  const std::string path_;
  // What was last said about a file that could not be read (see readFileOrTell).
  mutable std::string told_;
};

}  // namespace

std::unique_ptr<Preferences> makePreferences(std::string path) {
  return std::make_unique<KeyFilePreferences>(std::move(path));
}

}  // namespace dv::platform::gio
