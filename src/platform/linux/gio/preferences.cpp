// The user's preferences: a GLib key file, group [Preferences]. Every read looks at the file
// anew, so an edit made outside the application shows at the next read. What was read is kept
// only while the file provably has not changed since (see FileIdentity). A missing or unreadable
// file reads as empty and is left where it is; so does one that is not a regular file (a FIFO would
// otherwise hold the main loop in open() for good), which is also said once on standard error.
// A write loads what is there, sets the one key and
// replaces the file atomically; when the existing file cannot be parsed, the new file holds the
// new value alone (the broken file stays in place until the rename replaces it).

#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <map>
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
// parsed; `loaded` (when given) says which.
KeyFile load(const std::string& path, std::string* told, bool* loaded = nullptr) {
  KeyFile file(g_key_file_new());
  const bool parsed = loadKeyFile(file.get(), path, G_KEY_FILE_KEEP_COMMENTS, told);
  if (!parsed) file.reset(g_key_file_new());
  if (loaded != nullptr) *loaded = parsed;
  return file;
}

// Which file a path led to, and the state it was in. Any write to a file sets its change time
// (ctime) to the current time, and no program can set it back; a replacement is another inode.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
};

bool operator==(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}
bool operator==(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified == b.modified && a.changed == b.changed;
}

// Nothing for what is not a regular file; `missing` says whether nothing is there at all.
std::optional<FileIdentity> identityOf(const std::string& path, bool* missing = nullptr) {
  struct stat info {};
  const bool found = ::stat(path.c_str(), &info) == 0;
  if (missing != nullptr) *missing = !found && (errno == ENOENT || errno == ENOTDIR);
  if (!found || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

// A file's times are kept in coarse ticks (a few milliseconds; a second on some file systems),
// so a write made in the tick of a read can leave every field as it was. A file last changed
// well before it was read cannot be written again with the same change time.
bool settled(const FileIdentity& identity, int seconds) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return identity.changed.tv_sec + seconds < now.tv_sec;
}

class KeyFilePreferences final : public Preferences {
 public:
  // Made once at start: what writes of a killed earlier run left next to the file goes now.
  KeyFilePreferences(std::string path, int settled) : path_(std::move(path)), settled_(settled) {
    posix::removeStaleTemporaries(path_);
  }

  std::optional<std::string> stringForKey(const std::string& key) const override {
    bool missing = false;
    const std::optional<FileIdentity> before = identityOf(path_, &missing);
    if (missing) {
      // As a read would find it, without the second look: nothing to tell either.
      snapshot_.reset();
      told_.clear();
      return std::nullopt;
    }
    if (!snapshot_ || !before || !(snapshot_->identity == *before)) {
      snapshot_.reset();
      bool loaded = false;
      KeyFile file = load(path_, &told_, &loaded);
      // Kept only when it was read and parsed, the file stood still meanwhile, and it had
      // settled before: a file that failed is read again at the next use.
      const std::optional<FileIdentity> after = identityOf(path_);
      std::map<std::string, std::string> values = valuesOf(file.get());
      if (loaded && before && after && *before == *after && settled(*before, settled_)) {
        snapshot_ = Snapshot{*before, std::move(values)};
      } else {
        return lookUp(values, key);
      }
    }
    return lookUp(snapshot_->values, key);
  }

  void setString(const std::string& key, const std::string& value) override {
    snapshot_.reset();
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
  // The group's string values as a read gives them; keys whose value is not a string left out.
  static std::map<std::string, std::string> valuesOf(GKeyFile* file) {
    std::map<std::string, std::string> values;
    gsize count = 0;
    g_auto(GStrv) keys = g_key_file_get_keys(file, kGroup, &count, nullptr);
    for (gsize i = 0; keys != nullptr && i < count; ++i) {
      g_autofree gchar* value = g_key_file_get_string(file, kGroup, keys[i], nullptr);
      if (value != nullptr) values.emplace(keys[i], value);
    }
    return values;
  }

  static std::optional<std::string> lookUp(const std::map<std::string, std::string>& values,
                                           const std::string& key) {
    const auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }

  // What the file held when it was last read, and the file as it was then.
  struct Snapshot {
    FileIdentity identity;
    std::map<std::string, std::string> values;
  };

  const std::string path_;
  const int settled_;
  // What was last said about a file that could not be read (see readFileOrTell).
  mutable std::string told_;
  mutable std::optional<Snapshot> snapshot_;
};

}  // namespace

std::unique_ptr<Preferences> makePreferences(std::string path, int settled) {
  return std::make_unique<KeyFilePreferences>(std::move(path), settled);
}

}  // namespace dv::platform::gio
