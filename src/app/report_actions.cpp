#include <utility>

#include "app/app_delegate.h"
#include "i18n/i18n.h"
#include "presentation/display_text.h"
#include "toolbridge/glimmet.h"
#include "toolbridge/tool_output.h"

namespace dv::app {

// The window shows the report asked for last. Each report command has one run in flight at a
// time (asking again meanwhile runs it once more afterwards); a result is shown only when it is
// of the report asked for last and no newer request for it is waiting, so a slow earlier report
// never replaces a later one.
void AppDelegate::openDetail(const std::string& title, std::vector<std::string> arguments) {
  std::string command;
  for (const std::string& a : arguments) command += (command.empty() ? "" : " ") + a;
  // TRANSLATORS: a report window's text while the tool runs; {0} is the tool's command line
  // ("earnings", "history"), which stays as it is.
  detail_.present("\u2026", i18n::fill(_("Running glimmet {0}\u2026"), {command}));

  latestReport_ = arguments;
  if (reportRuns_[arguments].request()) startReport(title, std::move(arguments));
}

void AppDelegate::startReport(const std::string& title, std::vector<std::string> arguments) {
  const std::weak_ptr<AppDelegate> weak = weak_from_this();
  const Background bg = background();
  // Cleaned off the main thread, whatever its size: a report may be tens of megabytes.
  auto clean = [weak, dispatch = &bg.dispatch, title, arguments](platform::CaptureResult result) {
    if (weak.expired()) return;
    dispatch->asyncGlobal([weak, dispatch, title, arguments, result = std::move(result)]() mutable {
      std::string text = presentation::withoutDirectionalOverrides(toolbridge::stripANSI(
          toolbridge::reportText(std::move(result), toolbridge::kDefaultTimeout)));
      dispatch->asyncMain([weak, title, arguments, text = std::move(text)]() mutable {
        if (auto self = weak.lock())
          self->finishReport(title, std::move(arguments), std::move(text));
      });
    });
  };
  toolbridge::startGlimmet(bg.tools, arguments, true, toolbridge::kDefaultTimeout,
                           std::move(clean));
}

void AppDelegate::finishReport(const std::string& title, std::vector<std::string> arguments,
                               std::string text) {
  RunGate& gate = reportRuns_[arguments];
  const bool current = !gate.followUpPending() && arguments == latestReport_;
  // A window the user closed while the report ran stays closed; its next opening shows it.
  if (current) detail_.update(title, text);
  // The window has its own copy now; a huge report's memory goes back to the system here.
  toolbridge::releaseOutput(text);
  if (gate.finish()) startReport(title, std::move(arguments));
}

void AppDelegate::showEarnings() {
  // TRANSLATORS: the names of the reports, shown in their window's title after "Zavorido — ".
  openDetail(_("earnings"), {"earnings"});
}
void AppDelegate::showHistory() {
  // TRANSLATORS: a report window's name: the ads shown so far.
  openDetail(_("ad history"), {"history"});
}
void AppDelegate::showDaily() {
  // TRANSLATORS: the chart reports' names, in their window's title after "Zavorido — ".
  openDetail(_("daily"), {"daily"});
}
void AppDelegate::showWeekly() {
  openDetail(_("weekly"), {"weekly"});
}
void AppDelegate::showMonthly() {
  openDetail(_("monthly"), {"monthly"});
}
void AppDelegate::showYearly() {
  openDetail(_("yearly"), {"yearly"});
}
void AppDelegate::showStatus() {
  // TRANSLATORS: a report window's name: the tool's state and its sign-in ("auth").
  openDetail(_("status & auth"), {"auth"});
}

}  // namespace dv::app
