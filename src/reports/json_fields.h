#pragma once

// The type rules both report decoders follow, kept in one place so that the status and the update
// report cannot come to disagree. Internal to this library: nothing outside src/reports/ sees
// nlohmann/json.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace dv::reports {

// Exactly one JSON object with nothing but JSON white space around it; nothing for anything else
// (empty input, invalid JSON or UTF-8, further text before or after, a non-object at the top).
// May throw only std::bad_alloc; decodeDocument() catches it.
std::optional<nlohmann::json> parseObject(std::string_view bytes);

// Reads the members of one JSON object into optional fields. The rule is chosen by the field's
// type: text takes only a JSON string, number any JSON number (integer, unsigned or floating,
// converted to double), boolean only true or false, a nested record only a JSON object. The key
// must match exactly; a missing member or JSON null leaves the field absent; other members are
// never looked at. A member of the wrong JSON type fails the whole object, and failure is
// sticky: later reads change nothing and finish() yields nothing.
class FieldReader {
 public:
  explicit FieldReader(const nlohmann::json& object) : object_(object) {}

  void read(std::string_view key, std::optional<std::string>& field);
  void read(std::string_view key, std::optional<double>& field);
  void read(std::string_view key, std::optional<bool>& field);

  // `decode` turns a JSON object into the nested record by these same rules.
  template <typename Record>
  void read(std::string_view key, std::optional<Record>& field,
            std::optional<Record> (*decode)(const nlohmann::json& object)) {
    const nlohmann::json* value = member(key);
    if (value == nullptr) return;
    if (!value->is_object()) {
      ok_ = false;
      return;
    }
    field = decode(*value);
    if (!field) ok_ = false;
  }

  // The record when every member read so far was acceptable; nothing otherwise.
  template <typename Record>
  std::optional<Record> finish(Record record) const {
    if (!ok_) return std::nullopt;
    return record;
  }

 private:
  // The member's value, or nullptr when it is missing or null or an earlier read failed.
  const nlohmann::json* member(std::string_view key) const;

  const nlohmann::json& object_;
  bool ok_ = true;
};

// Parses a complete tool output and decodes its top-level object with `decode`. Never throws:
// whatever goes wrong, including running out of memory, is no record.
template <typename Record>
std::optional<Record> decodeDocument(
    std::string_view bytes,
    std::optional<Record> (*decode)(const nlohmann::json& object)) noexcept {
  try {
    const std::optional<nlohmann::json> object = parseObject(bytes);
    if (!object) return std::nullopt;
    return decode(*object);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace dv::reports
