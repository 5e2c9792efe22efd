#include "reports/json_fields.h"

namespace dv::reports {

// What nlohmann/json (3.11) decides for us, and what we add:
// - It rejects empty input, trailing text, comments, and invalid UTF-8 or lone surrogate escapes
//   inside strings, and skips one UTF-8 byte order mark at the very start of the input (as other
//   platforms' JSON decoders do).
// - It stops at a NUL byte as if the input ended there, so "{}\0anything" would pass. A raw NUL
//   can never be part of valid JSON text (inside strings it must be escaped), so any input that
//   holds one is refused before parsing.
// - A number whose nearest double is infinite (1e999, or an integer of hundreds of digits) fails
//   the parse, wherever it stands, even in a member we would ignore: the document is refused
//   rather than carrying an infinity nobody asked for. Underflow rounds to zero or a subnormal,
//   like any other rounding to the nearest double. Integers beyond 64 bits that are in range
//   become the nearest double.
// - A key that occurs twice in one object keeps its last value; the earlier one is never seen,
//   so it cannot fail the document either.
std::optional<nlohmann::json> parseObject(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
  // Iterators rather than a pointer: the whole view is the input, not a C string.
  nlohmann::json value = nlohmann::json::parse(bytes.begin(), bytes.end(), /*cb=*/nullptr,
                                               /*allow_exceptions=*/false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

const nlohmann::json* FieldReader::member(std::string_view key) const {
  if (!ok_) return nullptr;
  const auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) return nullptr;
  return &*it;
}

void FieldReader::read(std::string_view key, std::optional<std::string>& field) {
  const nlohmann::json* value = member(key);
  if (value == nullptr) return;
  if (!value->is_string()) {
    ok_ = false;
    return;
  }
  field = value->get_ref<const std::string&>();
}

void FieldReader::read(std::string_view key, std::optional<double>& field) {
  const nlohmann::json* value = member(key);
  if (value == nullptr) return;
  // is_number() covers the integer, unsigned and floating kinds alike.
  if (!value->is_number()) {
    ok_ = false;
    return;
  }
  field = value->get<double>();
}

void FieldReader::read(std::string_view key, std::optional<bool>& field) {
  const nlohmann::json* value = member(key);
  if (value == nullptr) return;
  if (!value->is_boolean()) {
    ok_ = false;
    return;
  }
  field = value->get<bool>();
}

}  // namespace dv::reports
