/*
 * Gives the Linux tests main loop waits, scratch files and a message bus of their own. The waits
 * iterate GLib's default main context on the calling thread, so callbacks run inside them, and
 * spinFor is spinUntil with a clock as its condition. File helpers report an unreadable path
 * through their result instead of throwing. PrivateBus keeps the daemon's pid from its constructor
 * until stop(), which ends and reaps it.
 */
#include "test_support.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace dv::platform::gtk::testing {

namespace fs = std::filesystem;

bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  auto end = std::chrono::steady_clock::now() + deadline;
  // A timeout source wakes the loop now and then, so the deadline is seen even when nothing
  // else happens.
  guint ticker = g_timeout_add(
      20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  // Checked before the first iteration, so a condition that already holds returns without
  // dispatching anything.
  bool result = done();
  while (!result && std::chrono::steady_clock::now() < end) {
    g_main_context_iteration(nullptr, TRUE);
    result = done();
  }
  g_source_remove(ticker);
  return result;
}

void spinPending() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

void spinFor(std::chrono::milliseconds period) {
  auto end = std::chrono::steady_clock::now() + period;
  // The limit is twice the period so that the condition ends the wait: 100 ms stops at about 100,
  // well before the limit of 200.
  spinUntil([&] { return std::chrono::steady_clock::now() >= end; }, period * 2);
}

TempDir::TempDir() {
  gchar* made = g_dir_make_tmp("dv-test-XXXXXX", nullptr);
  if (made == nullptr) throw std::runtime_error("cannot create a temporary directory");
  path_ = made;
  g_free(made);
}

TempDir::~TempDir() {
  // Errors go into this code because an exception must not leave a destructor.
  std::error_code ignored;
  // A test may leave a directory unreadable or unwritable; removing what is inside needs both.
  // A directory is opened up when it is reached, before the listing goes into it.
  for (fs::recursive_directory_iterator it(path_, ignored), end; it != end; it.increment(ignored)) {
    // is_directory follows links, and so does the permission change. Without the link check, a
    // link to a directory elsewhere would have its target's mode altered.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

void writeFile(const std::string& path, const std::string& contents, unsigned mode) {
  // The temporary stream closes at the end of this statement, so the contents are written before
  // the mode can take write permission away.
  std::ofstream(path, std::ios::binary) << contents;
  ::chmod(path.c_str(), static_cast<mode_t>(mode));
}

std::vector<std::string> entries(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order, and sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

std::vector<std::string> readFields(const std::string& path) {
  std::vector<std::string> fields;
  auto contents = readFile(path);
  if (!contents) return fields;
  std::string field;
  for (char c : *contents) {
    // A field counts only once its NUL arrives: "a", NUL, NUL, "b" yields "a" and an empty field,
    // and the unfinished "b" is dropped.
    if (c == '\0') {
      fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  return fields;
}

PrivateBus::PrivateBus() {
  // Without forking, the spawned pid stays the daemon's own, which stop() relies on. The address
  // goes to descriptor 1, the pipe read below.
  const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
  gint out = -1;
  GError* error = nullptr;
  if (!g_spawn_async_with_pipes(
          nullptr, const_cast<char**>(argv), nullptr,
          static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
          nullptr, &pid_, nullptr, &out, nullptr, &error)) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return;
  }
  char c = 0;
  while (::read(out, &c, 1) == 1 && c != '\n') address_ += c;
  ::close(out);
}

void PrivateBus::stop() {
  // The destructor calls this again after an explicit stop(). A pid of 0 must not reach kill,
  // which would signal the test's own process group.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
  pid_ = 0;
}

// The caller owns the returned reference. Errors are not reported, so null is the only sign of
// failure.
GDBusConnection* PrivateBus::connect() const {
  return g_dbus_connection_new_for_address_sync(
      address_.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

}  // namespace dv::platform::gtk::testing
