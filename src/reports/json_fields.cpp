#include "reports/json_fields.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <utility>
#include <vector>

namespace dv::reports {
namespace {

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
//
// What this reader adds on top of the parser's events:
// - Only known members are kept; the values of all others, however large or deep, are skipped
//   as they stream past, so a document costs little more memory than its own text.
// - A key that occurs twice in one object keeps its last value: each occurrence first clears the
//   field and forgets whether an earlier value had the wrong type.
// - Nesting deeper than kMaxNesting ends the parse at once.
class Reader {
 public:
  using json = nlohmann::json;

  explicit Reader(const RecordTarget& top) : top_(top) {}

  bool accepted() const { return accepted_; }

  bool null() {
    if (skipping_ > 0) return true;
    if (frames_.empty()) return false;
    pending_ = {};  // the key already cleared the field
    return true;
  }
  bool boolean(bool value) { return scalar(value); }
  bool number_integer(json::number_integer_t value) { return scalar(static_cast<double>(value)); }
  bool number_unsigned(json::number_unsigned_t value) { return scalar(static_cast<double>(value)); }
  bool number_float(json::number_float_t value, const json::string_t& /*text*/) {
    return scalar(value);
  }
  bool string(json::string_t& value) { return scalar(std::move(value)); }
  bool binary(json::binary_t& /*value*/) { return false; }  // never produced by JSON text

  bool start_object(std::size_t /*size*/) {
    if (!enter()) return false;
    if (skipping_ > 0) return skipDeeper();
    if (frames_.empty()) {
      if (started_) return false;
      started_ = true;
      frames_.push_back(Frame{top_, {}, {}});
      return true;
    }
    const KnownMember member = takePending();
    if (!member.known()) return skipValue();
    if (const auto* nested = std::get_if<NestedTarget>(&member.field)) {
      frames_.push_back(Frame{nested->begin(nested->field), {}, member.key});
      return true;
    }
    markInvalid(member.key);
    return skipValue();
  }

  bool end_object() {
    --depth_;
    if (skipping_ > 0) {
      --skipping_;
      return true;
    }
    const Frame done = std::move(frames_.back());
    frames_.pop_back();
    const bool valid = done.invalid.empty();
    if (frames_.empty()) {
      accepted_ = valid;
    } else if (!valid) {
      markInvalid(done.keyInParent);
    }
    return true;
  }

  bool start_array(std::size_t /*size*/) {
    if (!enter()) return false;
    if (skipping_ > 0) return skipDeeper();
    if (frames_.empty()) return false;  // only an object may stand at the top
    // No field takes an array.
    if (const KnownMember member = takePending(); member.known()) markInvalid(member.key);
    return skipValue();
  }

  bool end_array() {
    --depth_;
    --skipping_;
    return true;
  }

  bool key(json::string_t& name) {
    if (skipping_ > 0) return true;
    Frame& frame = frames_.back();
    pending_ = frame.target.member(name);
    if (!pending_.known()) return true;
    std::visit(Clear{}, pending_.field);
    std::erase(frame.invalid, pending_.key);
    return true;
  }

  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const nlohmann::detail::exception& /*error*/) {
    return false;
  }

 private:
  struct Frame {
    RecordTarget target;
    std::vector<std::string_view> invalid;  // known keys whose last value had the wrong type
    std::string_view keyInParent;
  };

  struct Clear {
    template <typename Field>
    void operator()(Field* field) const {
      field->reset();
    }
    void operator()(const NestedTarget& nested) const { nested.clear(nested.field); }
    void operator()(std::monostate) const {}
  };

  bool enter() { return ++depth_ <= kMaxNesting; }
  bool skipValue() {
    skipping_ = 1;
    return true;
  }
  bool skipDeeper() {
    ++skipping_;
    return true;
  }

  KnownMember takePending() { return std::exchange(pending_, KnownMember{}); }

  void markInvalid(std::string_view key) {
    std::vector<std::string_view>& invalid = frames_.back().invalid;
    if (std::find(invalid.begin(), invalid.end(), key) == invalid.end()) invalid.push_back(key);
  }

  // A string, number or boolean: stored when the member's field has that type, a type failure
  // when it has another, ignored for unknown members.
  template <typename Value>
  bool scalar(Value&& value) {
    if (skipping_ > 0) return true;
    if (frames_.empty()) return false;
    const KnownMember member = takePending();
    if (!member.known()) return true;
    using Field = std::optional<std::decay_t<Value>>*;
    if (const Field* field = std::get_if<Field>(&member.field)) {
      **field = std::forward<Value>(value);
    } else {
      markInvalid(member.key);
    }
    return true;
  }

  const RecordTarget& top_;
  std::vector<Frame> frames_;
  KnownMember pending_;
  int depth_ = 0;
  int skipping_ = 0;  // > 0 while inside a value nobody reads, its nesting depth
  bool started_ = false;
  bool accepted_ = false;
};

}  // namespace

bool readObject(std::string_view bytes, const RecordTarget& top) {
  if (bytes.find('\0') != std::string_view::npos) return false;
  Reader reader(top);
  // Iterators rather than a pointer: the whole view is the input, not a C string.
  const bool parsed = nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &reader);
  return parsed && reader.accepted();
}

}  // namespace dv::reports
