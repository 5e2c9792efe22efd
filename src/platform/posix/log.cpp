#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_platform.h"

namespace dv::platform::posix {
namespace {

class StandardErrorLog final : public Log {
 public:
  explicit StandardErrorLog(std::string program) : program_(std::move(program)) {}

  // One write per line, so lines from several threads never interleave (pipes keep writes of up
  // to PIPE_BUF bytes whole). A line that cannot be written is dropped: there is nowhere else to
  // say so.
  void line(const std::string& message) const override {
    const std::string text = program_ + ": " + message + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

 private:
  const std::string program_;
};

}  // namespace

std::unique_ptr<Log> makeStandardErrorLog(std::string program) {
  return std::make_unique<StandardErrorLog>(std::move(program));
}

}  // namespace dv::platform::posix
