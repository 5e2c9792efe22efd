#pragma once

#include <string>

namespace dv::testing {

// A fresh directory under the system's temporary directory ($TMPDIR), removed with everything
// in it at destruction, whatever permissions a test left on what is inside.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace dv::testing
