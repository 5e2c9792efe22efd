#include "app/detail_window.h"

#include "i18n/i18n.h"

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
  // TRANSLATORS: a report window's title; {0} names the report ("earnings", "ad history").
  if (window_->hasWindow()) window_->setTitle(i18n::fill(_("Zavorido \u2014 {0}"), {title}));
  // Only truly empty text gets the placeholder; white space alone is shown as it is.
  // TRANSLATORS: a report window's text when the tool printed nothing.
  window_->setText(body.empty() ? _("(no output)") : body);
  window_->scrollToBeginning();
}

}  // namespace dv::app
