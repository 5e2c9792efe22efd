#include <cstdio>
#include <string>

#include "platform/linux/session_services.h"

namespace dv::platform::gtk {
namespace {

class StderrLog final : public Log {
 public:
  // One fwrite of the whole line: stdio locks the stream for the call, so lines written from
  // several threads never mix.
  void line(const std::string& text) const override {
    const std::string whole = "duruduze-vav: " + text + "\n";
    std::fwrite(whole.data(), 1, whole.size(), stderr);
    std::fflush(stderr);
  }
};

}  // namespace

std::unique_ptr<Log> makeStderrLog() {
  return std::make_unique<StderrLog>();
}

}  // namespace dv::platform::gtk
