/*
 * Answers where home is and which variables the process has, reading both afresh on each call.
 * Home is taken from HOME, then the password database, then the root directory, so the result is
 * always absolute.
 */
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/posix/posix_platform.h"

namespace dv::platform::posix {
namespace {

// "/home/me/" -> "/home/me"; "/" stays "/".
std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string homeFromPasswordDatabase() {
  // sysconf gives -1 when it has no suggestion, hence the 4096.
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    // A buffer too small for the entry is doubled, from 4096 to 1 MiB in eight steps; ERANGE at
    // that size ends as an empty result.
    if (error == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error == EINTR) continue;
    // A user without an entry gives error 0 and a null found.
    if (error != 0 || found == nullptr || found->pw_dir == nullptr) return {};
    // pw_dir points into buffer, so the returned string must copy it before buffer goes.
    return found->pw_dir;
  }
}

class PosixProcessEnvironment final : public ProcessEnvironment {
 public:
  std::string homeDirectory() const override {
    // Only an absolute $HOME: every path built from it must be absolute.
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return withoutTrailingSlash(home);
    std::string fromDatabase = homeFromPasswordDatabase();
    if (!fromDatabase.empty() && fromDatabase[0] == '/')
      return withoutTrailingSlash(std::move(fromDatabase));
    return "/";
  }

  std::vector<std::string> variables() const override {
    std::vector<std::string> result;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
      result.emplace_back(*entry);
    return result;
  }
};

}  // namespace

std::unique_ptr<ProcessEnvironment> makeProcessEnvironment() {
  return std::make_unique<PosixProcessEnvironment>();
}

}  // namespace dv::platform::posix
