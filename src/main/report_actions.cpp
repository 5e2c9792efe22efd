#include <utility>

#include "main/app_delegate.h"
#include "toolbridge/glimmet.h"

namespace dv::app {

// Each request runs on its own; results are presented in the order the runs finish, so a quick
// second report can be overwritten by a slow first one. That is accepted: the window then shows
// a complete report under that report's own title.
void AppDelegate::openDetail(const std::string& title, std::vector<std::string> arguments) {
  std::string command;
  for (const std::string& a : arguments) command += (command.empty() ? "" : " ") + a;
  detail_.present("\u2026", "Running glimmet " + command + "\u2026");

  const std::weak_ptr<AppDelegate> weak = weak_from_this();
  const Background bg = background();
  platform_.dispatch.asyncGlobal(
      platform::QueuePriority::userInitiated, [weak, bg, title, arguments = std::move(arguments)] {
        std::string text = toolbridge::stripANSI(
            toolbridge::runGlimmet(bg.tools, arguments, true, toolbridge::kDefaultTimeout));
        bg.dispatch.asyncMain([weak, title, text = std::move(text)] {
          if (auto self = weak.lock()) self->detail_.present(title, text);
        });
      });
}

void AppDelegate::showEarnings() {
  openDetail("earnings", {"earnings"});
}
void AppDelegate::showHistory() {
  openDetail("ad history", {"history"});
}
void AppDelegate::showDaily() {
  openDetail("daily", {"daily"});
}
void AppDelegate::showWeekly() {
  openDetail("weekly", {"weekly"});
}
void AppDelegate::showMonthly() {
  openDetail("monthly", {"monthly"});
}
void AppDelegate::showYearly() {
  openDetail("yearly", {"yearly"});
}
void AppDelegate::showStatus() {
  openDetail("status & auth", {"auth"});
}

}  // namespace dv::app
