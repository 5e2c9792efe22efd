#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>

namespace dv::platform {

// A value of the application's information dictionary.
using InfoValue = std::variant<std::string, double, bool>;
using InfoDictionary = std::map<std::string, InfoValue>;

// The application package. Thread-safe.
class Bundle {
 public:
  virtual ~Bundle() = default;
  // The resources directory, without a trailing slash; may be absent.
  virtual std::optional<std::string> resourcesDirectory() const = 0;
  // The information dictionary; may be absent.
  virtual std::optional<InfoDictionary> infoDictionary() const = 0;
};

}  // namespace dv::platform
