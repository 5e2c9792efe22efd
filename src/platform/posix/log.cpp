/*
 * Keeps the program name given at construction and passes it with each message to
 * writeDiagnosticLine, which formats and writes the line; a failed write is not reported to the
 * caller.
 */
#include "platform/posix/diagnostics.h"
#include "platform/posix/posix_platform.h"

namespace dv::platform::posix {
namespace {

class StandardErrorLog final : public Log {
 public:
  explicit StandardErrorLog(std::string program) : program_(std::move(program)) {}

  void line(const std::string& message) const override { writeDiagnosticLine(program_, message); }

 private:
  const std::string program_;
};

}  // namespace

std::unique_ptr<Log> makeStandardErrorLog(std::string program) {
  return std::make_unique<StandardErrorLog>(std::move(program));
}

}  // namespace dv::platform::posix
