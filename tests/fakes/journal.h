#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dv::fakes {

// One ordered record of what every fake service was asked to do, so a test can check the order
// of operations across services ("the tool was installed before the status item existed").
class Journal {
 public:
  void record(std::string entry) { entries_.push_back(std::move(entry)); }
  const std::vector<std::string>& entries() const { return entries_; }
  // The entries that start with `prefix`, in order.
  std::vector<std::string> withPrefix(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const std::string& e : entries_) {
      if (e.starts_with(prefix)) out.push_back(e);
    }
    return out;
  }
  void clear() { entries_.clear(); }

 private:
  std::vector<std::string> entries_;
};

}  // namespace dv::fakes
