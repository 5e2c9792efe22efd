#pragma once

#include <optional>
#include <string>

#include "fakes/journal.h"
#include "platform/login_item.h"

namespace dv::fakes {

// The application's login item. A successful register makes it enabled, a successful unregister
// not registered. A scripted failure answers the next call with its description and leaves the
// status as given (unchanged by default).
class FakeLoginItem : public platform::LoginItem {
 public:
  explicit FakeLoginItem(Journal& journal) : journal_(journal) {}

  platform::LoginItemStatus status() const override {
    ++statusReads;
    return status_;
  }
  platform::Result registerItem() override;
  platform::Result unregisterItem() override;

  void setStatus(platform::LoginItemStatus status) { status_ = status; }
  void failNext(std::string description,
                std::optional<platform::LoginItemStatus> statusAfter = std::nullopt);

  int registrations = 0;
  int unregistrations = 0;
  // Every status() call: each stands for one read of the entry.
  mutable int statusReads = 0;

 private:
  platform::Result answer(platform::LoginItemStatus onSuccess);

  Journal& journal_;
  platform::LoginItemStatus status_ = platform::LoginItemStatus::notRegistered;
  std::optional<std::string> failure_;
  std::optional<platform::LoginItemStatus> statusAfterFailure_;
};

}  // namespace dv::fakes
