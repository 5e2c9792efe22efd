#include "test_support.h"

#include <dirent.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace dv::platform::gtk::testing {

bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  auto end = std::chrono::steady_clock::now() + deadline;
  // A timeout source wakes the loop now and then, so the deadline is seen even when nothing
  // else happens.
  guint ticker = g_timeout_add(
      20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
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
  spinUntil([&] { return std::chrono::steady_clock::now() >= end; }, period * 2);
}

namespace {
void removeTree(const std::string& path) {
  GDir* dir = g_dir_open(path.c_str(), 0, nullptr);
  if (dir != nullptr) {
    while (const char* name = g_dir_read_name(dir)) {
      std::string child = path + "/" + name;
      if (g_file_test(child.c_str(), G_FILE_TEST_IS_DIR) &&
          !g_file_test(child.c_str(), G_FILE_TEST_IS_SYMLINK)) {
        g_chmod(child.c_str(), 0700);
        removeTree(child);
      } else {
        g_unlink(child.c_str());
      }
    }
    g_dir_close(dir);
  }
  g_rmdir(path.c_str());
}
}  // namespace

TempDir::TempDir() {
  gchar* made = g_dir_make_tmp("dv-test-XXXXXX", nullptr);
  if (made == nullptr) throw std::runtime_error("cannot create a temporary directory");
  path_ = made;
  g_free(made);
}

TempDir::~TempDir() {
  removeTree(path_);
}

void writeFile(const std::string& path, const std::string& contents, unsigned mode) {
  std::ofstream(path, std::ios::binary) << contents;
  ::chmod(path.c_str(), static_cast<mode_t>(mode));
}

std::vector<std::string> entries(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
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
    if (c == '\0') {
      fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  return fields;
}

}  // namespace dv::platform::gtk::testing
