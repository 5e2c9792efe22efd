#pragma once

#include <optional>
#include <string>
#include <utility>

namespace dv::platform {

// What an operation that can fail answers: done, or failed with the words the user reads when
// there are any. It is asked with ok(), never converted to bool, so "returns on failure" and
// "returns on success" cannot be mixed up at a call site; and it cannot be dropped unread.
// Questions with a plain yes or no answer stay bool; a value that may be absent stays optional.
class [[nodiscard]] Result {
 public:
  static Result success() { return Result(true, std::nullopt); }
  static Result failure() { return Result(false, std::nullopt); }
  static Result failure(std::string message) { return Result(false, std::move(message)); }
  // success() or failure(), for the many operations whose failure has no words of its own.
  static Result of(bool done) { return Result(done, std::nullopt); }

  bool ok() const { return ok_; }
  // A readable description of the failure, when one is known; never set on success.
  const std::optional<std::string>& message() const { return message_; }

  friend bool operator==(const Result&, const Result&) = default;

 private:
  Result(bool ok, std::optional<std::string> message) : ok_(ok), message_(std::move(message)) {}

  bool ok_;
  std::optional<std::string> message_;
};

}  // namespace dv::platform
