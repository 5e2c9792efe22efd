#include "platform/linux/gtk/app_icon.h"

#include <gtk/gtk.h>

#include <vector>

#include "build_info.h"
#include "platform/linux/glib/app_identity.h"

namespace dv::platform::gtk {
namespace {

// "a/b/c" -> "../../..": from the helper's directory back to the prefix. Empty for an absolute
// helper directory, which says nothing about where the prefix is.
std::string upToPrefix(const std::string& helperDir) {
  if (helperDir.empty() || helperDir.front() == '/') return {};
  std::string up;
  std::size_t start = 0;
  while (start < helperDir.size()) {
    std::size_t end = helperDir.find('/', start);
    if (end == std::string::npos) end = helperDir.size();
    if (end > start && helperDir.compare(start, end - start, ".") != 0) {
      up += up.empty() ? ".." : "/..";
    }
    start = end + 1;
  }
  return up;
}

}  // namespace

std::optional<std::string> useApplicationIcon(const std::string& executable) {
  gtk_window_set_default_icon_name(glib::kAppId);
  gchar* dir = g_path_get_dirname(executable.c_str());
  // The icon theme is the resources' ../icons, in the build tree as in an install.
  std::vector<std::string> candidates{std::string(dir) + "/" + build::kResourceDir + "/../icons"};
  if (const std::string up = upToPrefix(build::kHelperDir); !up.empty()) {
    candidates.push_back(std::string(dir) + "/" + up + "/" + build::kResourceDir + "/../icons");
  }
  g_free(dir);
  for (const std::string& candidate : candidates) {
    gchar* theme = g_canonicalize_filename(candidate.c_str(), nullptr);
    const std::string path = theme;
    g_free(theme);
    if (!g_file_test((path + "/hicolor").c_str(), G_FILE_TEST_IS_DIR)) continue;
    gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), path.c_str());
    return path;
  }
  return std::nullopt;
}

}  // namespace dv::platform::gtk
