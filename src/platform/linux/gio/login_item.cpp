// The login item is an XDG autostart entry: desktop sessions start every entry in
// $XDG_CONFIG_HOME/autostart that is not marked Hidden (GNOME and others also skip one whose
// X-GNOME-Autostart-enabled is false, the switch their settings dialogs flip). Registering
// writes the entry atomically; unregistering removes it.

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <system_error>

#include "desktop_entry_template.h"
#include "i18n/i18n.h"
#include "platform/linux/gio/desktop_entry.h"
#include "platform/linux/gio/linux_services.h"
#include "platform/linux/gio/read_file.h"
#include "platform/posix/atomic_file.h"
#include "platform/posix/diagnostics.h"
#include "platform/posix/file_basics.h"

namespace dv::platform::gio {
namespace {

constexpr const char* kGroup = G_KEY_FILE_DESKTOP_GROUP;

class AutostartLoginItem final : public LoginItem {
 public:
  AutostartLoginItem(std::string directory, std::string executable)
      : directory_(std::move(directory)),
        path_(directory_ + "/" + glib::kAppId + ".desktop"),
        executable_(std::move(executable)) {
    // What writes of a killed earlier run left next to the entry goes at start.
    posix::removeStaleTemporaries(path_);
    moveOldEntry();
  }

  // Enabled when the entry exists, parses, is not hidden and not switched off; an entry the
  // session could not read (or one that is not a regular file) would not start the application
  // either.
  LoginItemStatus status() const override {
    g_autoptr(GKeyFile) file = g_key_file_new();
    bool enabled = false;
    if (loadKeyFile(file, path_, G_KEY_FILE_KEEP_COMMENTS, &told_) &&
        g_key_file_has_group(file, kGroup)) {
      enabled = !booleanKey(file, G_KEY_FILE_DESKTOP_KEY_HIDDEN, false) &&
                booleanKey(file, "X-GNOME-Autostart-enabled", true);
    }
    return enabled ? LoginItemStatus::enabled : LoginItemStatus::notRegistered;
  }

  Result registerItem() override { return logged(writeEntry()); }

  Result unregisterItem() override { return logged(removeEntry()); }

 private:
  // A failed write also goes to standard error, one line naming the file and the reason, for
  // the user who looks there rather than at the alert.
  static Result logged(Result done) {
    if (!done.ok()) posix::writeDiagnosticLine(glib::kProgramName, *done.message());
    return done;
  }

  Result writeEntry() {
    if (Result made = posix::makeDirectories(directory_, 0700); !made.ok()) return made;
    // The installed desktop entry's keys, with this executable and the autostart switch on.
    g_autoptr(GKeyFile) file = g_key_file_new();
    if (!g_key_file_load_from_data(file, kDesktopEntryTemplate, static_cast<gsize>(-1),
                                   G_KEY_FILE_KEEP_TRANSLATIONS, nullptr)) {
      // TRANSLATORS: {0} is the path of the autostart entry.
      return Result::failure(
          i18n::fill(_("Cannot write {0}: the built-in desktop entry does not parse"), {path_}));
    }
    // GKeyFile adds the key-file escaping on top of the Exec quoting, as the format wants.
    g_key_file_set_string(file, kGroup, G_KEY_FILE_DESKTOP_KEY_EXEC,
                          quoteExecArgument(executable_).c_str());
    g_key_file_set_boolean(file, kGroup, "X-GNOME-Autostart-enabled", TRUE);
    gsize length = 0;
    g_autofree gchar* data = g_key_file_to_data(file, &length, nullptr);
    return posix::writeFileAtomically(path_, std::string_view(data, length));
  }

  Result removeEntry() {
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
      // TRANSLATORS: {0} is the path of the autostart entry, {1} the system's reason.
      return Result::failure(
          i18n::fill(_("Cannot remove {0}: {1}"), {path_, std::system_category().message(errno)}));
    }
    return Result::success();
  }

 private:
  // A missing or unreadable key counts as `fallback`.
  static bool booleanKey(GKeyFile* file, const char* key, bool fallback) {
    g_autoptr(GError) error = nullptr;
    const gboolean value = g_key_file_get_boolean(file, kGroup, key, &error);
    if (error != nullptr) return fallback;
    return value != FALSE;
  }

  // The entry keeps every key it had, and so its enabled state; it gains the icon. Written
  // under the new name before the old one goes, so a failure on the way loses nothing. An old
  // entry next to a new one is a leftover: the new one is what the user set last.
  //
  // This runs at every start, before the claim on the single instance, so it must never wait:
  // an old entry that is not a regular file (a FIFO would hold every start in open() for good)
  // is not read, and stays, said on standard error.
  void moveOldEntry() {
    const std::string old = directory_ + "/" + glib::kProgramName + ".desktop";
    if (!g_file_test(old.c_str(), G_FILE_TEST_EXISTS)) return;
    if (g_file_test(path_.c_str(), G_FILE_TEST_EXISTS)) {
      ::unlink(old.c_str());
      return;
    }
    std::string told;
    const std::optional<std::string> contents = readFileOrTell(old, &told);
    if (!contents) return;
    g_autoptr(GKeyFile) file = g_key_file_new();
    bool moved = false;
    if (g_key_file_load_from_data(
            file, contents->data(), contents->size(),
            static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS),
            nullptr)) {
      g_key_file_set_string(file, kGroup, G_KEY_FILE_DESKTOP_KEY_ICON, glib::kAppId);
      gsize length = 0;
      g_autofree gchar* data = g_key_file_to_data(file, &length, nullptr);
      moved = posix::writeFileAtomically(path_, std::string_view(data, length)).ok();
    }
    // One that does not parse, or could not be written anew, stays where it is for next time.
    if (moved) ::unlink(old.c_str());
  }

  const std::string directory_;
  const std::string path_;
  const std::string executable_;
  // What was last said about an entry that could not be read (see readFileOrTell).
  mutable std::string told_;
};

}  // namespace

std::unique_ptr<LoginItem> makeLoginItem(std::string autostartDirectory, std::string executable) {
  return std::make_unique<AutostartLoginItem>(std::move(autostartDirectory), std::move(executable));
}

}  // namespace dv::platform::gio
