/*
 * Looks up the bundle's version string, giving "0" when the dictionary or entry is missing or the
 * value isn't text.
 */
#include "toolbridge/glimmet.h"

namespace dv::toolbridge {

std::string appVersion(const platform::Bundle& bundle) {
  const auto info = bundle.infoDictionary();
  if (!info) return "0";
  const auto entry = info->find("CFBundleShortVersionString");
  if (entry == info->end()) return "0";
  if (const auto* version = std::get_if<std::string>(&entry->second)) return *version;
  return "0";
}

}  // namespace dv::toolbridge
