#pragma once

#include <memory>
#include <string>

#include "platform/report_window.h"

namespace dv::app {

// The one report window, built hidden at construction and reused for every report.
// Main thread only.
class DetailWindowController {
 public:
  explicit DetailWindowController(platform::ReportWindows& windows);

  // Shows `body` ("(no output)" when empty) under "Zavorido — " + `title`, scrolled to the top,
  // in front of every other application's windows.
  void present(const std::string& title, const std::string& body);
  // The same, but shown only while the window is on screen: a window the user closed stays
  // closed, with the new text in it.
  void update(const std::string& title, const std::string& body);

 private:
  void replace(const std::string& title, const std::string& body);

  std::unique_ptr<platform::ReportWindow> window_;
};

}  // namespace dv::app
