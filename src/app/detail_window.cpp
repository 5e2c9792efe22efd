#include "app/detail_window.h"

namespace dv::app {

// The layout's defaults are the report window's fixed look: 680 x 480, dark grey, monospaced
// 12.5 pt text with a 14 pt inset, wrapping at the visible width.
DetailWindowController::DetailWindowController(platform::ReportWindows& windows)
    : window_(windows.makeReportWindow(platform::ReportWindowLayout{})) {}

void DetailWindowController::present(const std::string& title, const std::string& body) {
  replace(title, body);
  window_->showAndMakeKey();
}

void DetailWindowController::update(const std::string& title, const std::string& body) {
  const bool visible = window_->isVisible();
  replace(title, body);
  if (visible) window_->showAndMakeKey();
}

void DetailWindowController::replace(const std::string& title, const std::string& body) {
  if (window_->hasWindow()) window_->setTitle("Zavorido \u2014 " + title);
  // Only truly empty text gets the placeholder; white space alone is shown as it is.
  window_->setText(body.empty() ? "(no output)" : body);
  window_->scrollToBeginning();
}

}  // namespace dv::app
