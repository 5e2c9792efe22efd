#pragma once

// The type rules both report decoders follow, kept in one place so that the status and the update
// report cannot come to disagree. Internal to this library: nothing outside src/reports/ sees
// nlohmann/json.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace dv::reports {

struct RecordTarget;

// Where a nested record member goes: `begin(field)` makes the field a present, empty record and
// returns the target for its members; `clear(field)` makes it absent again.
struct NestedTarget {
  void* field;
  RecordTarget (*begin)(void* field);
  void (*clear)(void* field);
};

// The field one known member is read into. The rule is chosen by the field's type: text takes
// only a JSON string, number any JSON number (integer, unsigned or floating, converted to double),
// boolean only true or false, a nested record only a JSON object. JSON null leaves it absent.
// std::monostate: a member the record does not use.
using FieldTarget = std::variant<std::monostate, std::optional<std::string>*,
                                 std::optional<double>*, std::optional<bool>*, NestedTarget>;

struct KnownMember {
  std::string_view key;  // the record's own spelling; outlives the parse
  FieldTarget field;
  bool known() const { return !std::holds_alternative<std::monostate>(field); }
};

// One record being filled from a JSON object: the field for a member key, or an unknown member
// for keys the record does not use (their values are skipped unread).
struct RecordTarget {
  std::function<KnownMember(std::string_view key)> member;
};

// Finds the member for one key among a record's fields, listed once per record:
//   Lookup in(key); in.member("verdict", status.verdict); ...; return in.found();
// The key must match exactly (case-sensitive, no conversion between naming styles).
class Lookup {
 public:
  explicit Lookup(std::string_view key) : key_(key) {}

  template <typename Scalar>
  void member(std::string_view name, std::optional<Scalar>& field) {
    if (!found_.known() && key_ == name) found_ = KnownMember{name, &field};
  }

  // A nested record, whose members `Target` names: in.member<&earningsTarget>("earnings", ...).
  template <auto Target, typename Record>
  void member(std::string_view name, std::optional<Record>& field) {
    if (found_.known() || key_ != name) return;
    using Field = std::optional<Record>;
    found_ = KnownMember{
        name,
        NestedTarget{&field, [](void* f) { return Target(static_cast<Field*>(f)->emplace()); },
                     [](void* f) { static_cast<Field*>(f)->reset(); }}};
  }

  KnownMember found() const { return found_; }

 private:
  std::string_view key_;
  KnownMember found_;
};

// The deepest nesting of arrays and objects a document may have, the top-level object counting
// as one. Deeper documents are refused however they are otherwise formed.
inline constexpr int kMaxNesting = 512;

// Reads `bytes`, one complete tool output, into `top` as it is parsed, keeping nothing of members
// that `top` does not use. True when `bytes` is exactly one JSON object (JSON white space around
// it allowed) whose known members all have their field's type at every level; then every field
// of the record holds its member's value or is absent. On false the fields hold no meaning.
// May throw std::bad_alloc; decodeDocument() catches it.
bool readObject(std::string_view bytes, const RecordTarget& top);

// Fills a fresh record from a complete tool output. Never throws: whatever goes wrong, including
// running out of memory, is no record. `target(record)` names the record's known members.
template <typename Record>
std::optional<Record> decodeDocument(std::string_view bytes,
                                     RecordTarget (*target)(Record& record)) noexcept {
  try {
    Record record;
    if (!readObject(bytes, target(record))) return std::nullopt;
    return record;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace dv::reports
