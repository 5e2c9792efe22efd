// The colours are roles, not values: whoever draws resolves them (the status item picks its
// icon by role, the menu its coloured dot), so they follow the desktop's theme by themselves.

#include "platform/linux/linux_services.h"

namespace dv::platform::gtk {
namespace {

class RoleColors final : public Colors {
 public:
  Color labelColor() const override { return {SystemColor::label}; }
  Color secondaryLabelColor() const override { return {SystemColor::secondaryLabel}; }
  Color systemGreenColor() const override { return {SystemColor::green}; }
  Color systemYellowColor() const override { return {SystemColor::yellow}; }
  Color systemRedColor() const override { return {SystemColor::red}; }
};

}  // namespace

std::unique_ptr<Colors> makeColors() {
  return std::make_unique<RoleColors>();
}

}  // namespace dv::platform::gtk
