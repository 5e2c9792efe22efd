/*
 * Answers register and unregister from a single failure slot: a filled slot is used up by the next
 * call, which fails, and otherwise the call sets the status it asks for. Both journal and count
 * before answering, so failed attempts are counted too.
 */
#include "fakes/fake_login_item.h"

#include <utility>

namespace dv::fakes {

// Calling this again before the failure is used replaces it, status included.
void FakeLoginItem::failNext(std::string description,
                             std::optional<platform::LoginItemStatus> statusAfter) {
  failure_ = std::move(description);
  statusAfterFailure_ = statusAfter;
}

platform::Result FakeLoginItem::registerItem() {
  journal_.record("loginItem.register");
  ++registrations;
  return answer(platform::LoginItemStatus::enabled);
}

platform::Result FakeLoginItem::unregisterItem() {
  journal_.record("loginItem.unregister");
  ++unregistrations;
  return answer(platform::LoginItemStatus::notRegistered);
}

platform::Result FakeLoginItem::answer(platform::LoginItemStatus onSuccess) {
  if (!failure_) {
    status_ = onSuccess;
    return platform::Result::success();
  }
  std::string failure = *std::exchange(failure_, std::nullopt);
  if (statusAfterFailure_) status_ = *std::exchange(statusAfterFailure_, std::nullopt);
  return platform::Result::failure(std::move(failure));
}

}  // namespace dv::fakes
