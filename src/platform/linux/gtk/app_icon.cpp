#include "platform/linux/gtk/app_icon.h"

#include <gtk/gtk.h>

#include <vector>

#include "build_info.h"
#include "i18n/i18n.h"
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

// The first of the resources' ../`sibling` beside `executable` (the build tree) and under the
// prefix it is installed in that holds `inside`.
std::optional<std::string> findBesideResources(const std::string& executable,
                                               const std::string& sibling,
                                               const std::string& inside) {
  g_autofree gchar* dir = g_path_get_dirname(executable.c_str());
  std::vector<std::string> candidates{std::string(dir) + "/" + build::kResourceDir + "/../" +
                                      sibling};
  if (const std::string up = upToPrefix(build::kHelperDir); !up.empty()) {
    candidates.push_back(std::string(dir) + "/" + up + "/" + build::kResourceDir + "/../" +
                         sibling);
  }
  for (const std::string& candidate : candidates) {
    g_autofree gchar* canonical = g_canonicalize_filename(candidate.c_str(), nullptr);
    const std::string path = canonical;
    if (g_file_test((path + "/" + inside).c_str(), G_FILE_TEST_IS_DIR)) return path;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> useApplicationIcon(const std::string& executable) {
  gtk_window_set_default_icon_name(glib::kAppId);
  // The icon theme is the resources' ../icons, in the build tree as in an install.
  const std::optional<std::string> theme = findBesideResources(executable, "icons", "hicolor");
  if (theme) gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), theme->c_str());
  return theme;
}

std::optional<std::string> useTranslations(const std::string& executable) {
  // The catalogues are the resources' ../locale, as the resident process finds them.
  const std::optional<std::string> catalogues = findBesideResources(executable, "locale", ".");
  i18n::bindCatalogues(catalogues ? catalogues->c_str() : nullptr);
  return catalogues;
}

}  // namespace dv::platform::gtk
