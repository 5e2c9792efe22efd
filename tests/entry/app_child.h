#pragma once

#include <glib.h>

#include <string>
#include <vector>

namespace dv::platform::testing {

// A glimmet in `home`/.local/bin that reports earnings of 1.23 today and 45.60 in total and no
// updates.
void installFixtureTool(const std::string& home);

// The real executable (DV_APP_EXECUTABLE) started as a child with HOME and XDG_CONFIG_HOME in
// `home` and `environment` ("NAME=value") set over the inherited environment; stderr goes to
// `stderrFile` when one is given.
// Killed at destruction unless it has exited.
class AppChild {
 public:
  explicit AppChild(const std::string& home, const std::string& stderrFile = "",
                    const std::vector<std::string>& environment = {});
  ~AppChild();
  AppChild(const AppChild&) = delete;
  AppChild& operator=(const AppChild&) = delete;

  bool exited();
  // The wait status, once exited.
  int status() const { return status_; }

 private:
  GPid pid_ = 0;
  bool started_ = false;
  bool done_ = false;
  int status_ = 0;
};

}  // namespace dv::platform::testing
