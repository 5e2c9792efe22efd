#pragma once

#include <memory>
#include <string>

#include "platform/application.h"
#include "platform/report_window.h"

namespace dv::app {

// The one report window, built hidden at construction and reused for every report.
// Main thread only. `application` outlives the controller.
class DetailWindowController {
 public:
  DetailWindowController(platform::ReportWindows& windows, platform::Application& application);

  // Shows `body` ("(no output)" when empty) under "Zavorido — " + `title`, scrolled to the top,
  // in front of every other application's windows.
  void present(const std::string& title, const std::string& body);

 private:
  platform::Application& application_;
  std::unique_ptr<platform::ReportWindow> window_;
};

}  // namespace dv::app
