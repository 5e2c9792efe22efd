// The package layout: the executable in <prefix>/bin, its resources in
// <prefix>/share/duruduze-vav and its window helper in <prefix>/libexec/duruduze-vav, as
// installed; the build tree mirrors that with the executable at build/duruduze-vav, the helper
// beside it and the resources at build/share/duruduze-vav, the translations' catalogues at
// ../locale of the resources in both. All are looked up from the executable's own location, once,
// at start.

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/linux/gio/linux_services.h"
#include "platform/posix/file_basics.h"

namespace dv::platform::gio {
namespace {

using posix::isDirectory;
using posix::isExecutableFile;

std::optional<std::string> canonical(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
  return std::string(resolved);
}

std::optional<std::string> findResources(const std::string& executable) {
  auto exe = canonical(executable);
  if (!exe) return std::nullopt;
  std::string dir = exe->substr(0, exe->find_last_of('/'));
  for (const std::string& candidate :
       {dir + "/../" + build::kResourceDir, dir + "/" + build::kResourceDir}) {
    if (isDirectory(candidate)) return canonical(candidate);
  }
  return std::nullopt;
}

class PackageBundle final : public Bundle {
 public:
  PackageBundle(std::optional<std::string> resources, std::string version)
      : resources_(std::move(resources)), version_(std::move(version)) {}
  std::optional<std::string> resourcesDirectory() const override { return resources_; }
  std::string appVersion() const override { return version_; }

 private:
  const std::optional<std::string> resources_;
  const std::string version_;
};

}  // namespace

std::optional<std::string> findWindowHelper(const std::string& executable) {
  auto exe = canonical(executable);
  if (!exe) return std::nullopt;
  std::string dir = exe->substr(0, exe->find_last_of('/'));
  const std::string helperDir = build::kHelperDir;
  const std::string installed =
      (helperDir.starts_with("/") ? helperDir : dir + "/../" + helperDir) + "/" + kWindowHelperName;
  for (const std::string& candidate : {dir + "/" + kWindowHelperName, installed}) {
    if (isExecutableFile(candidate)) return canonical(candidate);
  }
  return std::nullopt;
}

std::optional<std::string> findLocaleDirectory(const std::string& executable) {
  const std::optional<std::string> resources = findResources(executable);
  if (!resources) return std::nullopt;
  const std::string locale = resources->substr(0, resources->find_last_of('/')) + "/locale";
  if (!isDirectory(locale)) return std::nullopt;
  return locale;
}

std::unique_ptr<Bundle> makeBundle(const std::string& executable, std::string version) {
  return std::make_unique<PackageBundle>(findResources(executable), std::move(version));
}

}  // namespace dv::platform::gio
