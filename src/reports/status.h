#pragma once

#include <optional>
#include <string>

namespace dv::reports {

// Aggregates whose fields follow the JSON documents' order. The `{}` on each field lets a caller
// name only the fields it sets, Status{.verdict = "idle"}, without a missing-initializer warning.

// Earnings figures of a status report. Field names are the JSON keys.
struct Earnings {
  std::optional<std::string> lifetime_usd{};  // display text without a currency sign
  std::optional<std::string> today_usd{};
  std::optional<double> lifetime_micros{};
  std::optional<double> today_micros{};
  std::optional<double> cap{};
  std::optional<bool> blocked{};
  friend bool operator==(const Earnings&, const Earnings&) = default;
};

// The tool's status report (`glimmet --json --no-log`). Every field is optional.
struct Status {
  std::optional<std::string> verdict{};
  std::optional<std::string> health{};
  std::optional<std::string> cc_version{};
  std::optional<std::string> ad_text{};
  std::optional<std::string> ad_url{};
  std::optional<bool> ad_fresh{};
  std::optional<bool> spinner_on{};
  std::optional<bool> statusline_on{};
  std::optional<Earnings> earnings{};
  std::optional<std::string> earnings_error{};
  std::optional<std::string> token_source{};
  friend bool operator==(const Status&, const Status&) = default;
};

}  // namespace dv::reports
