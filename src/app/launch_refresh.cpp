#include <memory>
#include <string>
#include <utility>

#include "app/app_delegate.h"
#include "app/run_output.h"
#include "i18n/i18n.h"
#include "presentation/bar_title.h"
#include "reports/decode.h"
#include "toolbridge/glimmet.h"
#include "toolbridge/tool_output.h"

namespace dv::app {

namespace {
constexpr platform::Seconds kRefreshInterval{60.0};
constexpr platform::Seconds kUpdateInterval{21600.0};
}  // namespace

void AppDelegate::applicationDidFinishLaunching() {
  // The shipped tool is in place before anything runs it.
  installBundledCLIIfNeeded();

  statusItem_ = platform_.statusBar.makeStatusItem();
  setTitle(_(presentation::kPlaceholderTitle), color(presentation::ColorRole::dim));

  // The status item belongs to the controller, so its callbacks must not keep it alive.
  const std::weak_ptr<AppDelegate> weak = weak_from_this();
  platform::MenuCallbacks callbacks;
  callbacks.needsUpdate = [weak] {
    if (auto self = weak.lock()) self->menuNeedsUpdate();
  };
  callbacks.willOpen = [weak] {
    if (auto self = weak.lock()) self->menuWillOpen();
  };
  callbacks.activate = [weak](const std::string& action,
                              const std::optional<std::string>& represented) {
    if (auto self = weak.lock()) self->perform(action, represented);
  };
  statusItem_->attachMenu(std::move(callbacks));
  rebuildMenu();

  refresh();
  timer_ = platform_.dispatch.scheduleRepeating(kRefreshInterval, [weak] {
    if (auto self = weak.lock()) self->refresh();
  });
  checkForUpdates();
  updateTimer_ = platform_.dispatch.scheduleRepeating(kUpdateInterval, [weak] {
    if (auto self = weak.lock()) self->checkForUpdates();
  });
  platform_.systemEvents.onResume([weak] {
    if (auto self = weak.lock()) self->resumed();
  });

  // The probe reads only the file system and never holds the controller, so the controller
  // can never end up destroyed on a background thread.
  const Background bg = background();
  auto probe = [weak, bg, locations = settings_.pythonLocations] {
    if (weak.expired()) return;
    if (hasWorkingPython(bg.tools.files, locations)) return;
    bg.dispatch.asyncMain([weak] {
      if (auto self = weak.lock()) self->offerPythonInstall();
    });
  };
  platform_.dispatch.asyncGlobal(std::move(probe));
}

// One status run at a time: a tick, an opening or "Refresh now" during a run asks for one
// follow-up, so a hung tool holds one run and one request, never a pile of them, and what the
// bar shows is never older than the last request. The run is driven by the main loop; what
// decodes its output works only on copies and never touches the controller.
void AppDelegate::refresh() {
  if (statusRuns_.request()) startRefresh();
}

namespace {

// The largest output kept beside the report decoded from it: every status document in
// practice, and little enough to hold all day.
constexpr std::size_t kKeptOutput = 64 * 1024;

struct RefreshOutcome {
  std::optional<reports::Status> status;
  std::shared_ptr<const std::string> output;  // what `status` came from, when kept
  bool sameAsHeld = false;                    // printed exactly the bytes held: not decoded
  bool missing = false;
  std::vector<std::string> searched;  // where the tool was looked for, when it is missing
  std::string noDescriptor;
};

// What a finished status run comes to. `found`: whether the tool was there when it started;
// `held`: the output of the report held when it started (may be null). Reads the file system
// only when the tool is missing; safe on any thread.
RefreshOutcome refreshOutcome(const toolbridge::ToolEnvironment& tools, bool found,
                              const std::shared_ptr<const std::string>& held,
                              platform::CaptureResult result) {
  RefreshOutcome outcome;
  std::string output = toolbridge::toolOutput(std::move(result));
  // A tool that is there but cannot start is as good as none, unless what was missing was a
  // descriptor of ours: that says nothing about the tool.
  if (toolbridge::isNoDescriptorFailure(output))
    outcome.noDescriptor = output.substr(toolbridge::kLaunchFailurePrefix.size());
  outcome.missing = !found || (outcome.noDescriptor.empty() &&
                               output.starts_with(toolbridge::kLaunchFailurePrefix));
  // Decoding is a function of the bytes alone: the same bytes stand for the same report.
  if (held && output == *held) {
    outcome.sameAsHeld = true;
  } else {
    outcome.status = reports::decodeStatus(output);
    // A copy: the run's buffer may hold far more room than its bytes.
    if (outcome.status && output.size() <= kKeptOutput)
      outcome.output = std::make_shared<const std::string>(output);
  }
  toolbridge::releaseOutput(output);
  if (outcome.missing) outcome.searched = toolbridge::searchedPlaces(tools);
  return outcome;
}

}  // namespace

void AppDelegate::startRefresh() {
  const std::weak_ptr<AppDelegate> weak = weak_from_this();
  const Background bg = background();
  // One look decides both whether the tool is there and which file runs.
  const std::optional<std::string> tool = toolbridge::findGlimmet(bg.tools);
  const bool found = tool.has_value();
  auto decode = [tools = bg.tools, found,
                 held = lastStatusOutput_](platform::CaptureResult result) {
    return refreshOutcome(tools, found, held, std::move(result));
  };
  auto apply = [weak](RefreshOutcome outcome) {
    if (auto self = weak.lock())
      self->applyRefresh(std::move(outcome.status), std::move(outcome.output), outcome.sameAsHeld,
                         outcome.missing, outcome.searched, outcome.noDescriptor);
  };
  toolbridge::startGlimmet(bg.tools, tool ? *tool : toolbridge::glimmetPath(bg.tools),
                           {"--json", "--no-log"}, false, toolbridge::kDefaultTimeout,
                           decodeThenApply(bg.dispatch, std::move(decode), std::move(apply)));
}

// A report that does not decode keeps the one held; the title is redrawn either way. Only a
// new report, or the tool going missing or coming back, changes what the menu shows, so only
// then is it rebuilt. The log hears of a missing tool once, when it goes missing, not at every
// refresh that finds it still missing; the same goes for runs that find no descriptor free.
void AppDelegate::applyRefresh(std::optional<reports::Status> status,
                               std::shared_ptr<const std::string> output, bool sameAsHeld,
                               bool toolMissing, const std::vector<std::string>& searched,
                               const std::string& noDescriptor) {
  // The same bytes as the report held: that report again.
  const bool accepted = status.has_value() || (sameAsHeld && lastStatus_);
  // The menu of an opening was built a moment ago from the report held then; the same report
  // again leaves nothing to redraw there.
  const bool changed = accepted && !(opening_ && (sameAsHeld || status == lastStatus_));
  if (status) {
    if (status != lastStatus_) ++statusRevision_;
    lastStatus_ = std::move(status);
    lastStatusOutput_ = std::move(output);
  }
  if (accepted) lastStatusTime_ = platform_.clock.now();
  const bool toolChanged = toolMissing != toolMissing_;
  toolMissing_ = toolMissing;
  if (toolChanged && toolMissing) {
    std::string places;
    for (const std::string& place : searched) places += (places.empty() ? "" : ", ") + place;
    // TRANSLATORS: a log line; {0} lists the places searched, separated by commas.
    platform_.log.line(
        i18n::fill(_("glimmet not found or cannot be started; looked in {0}"), {places}));
  }
  if (!noDescriptor.empty() && !outOfDescriptors_) {
    // TRANSLATORS: a log line; {0} is the reason, in the C library's words.
    platform_.log.line(i18n::fill(_("glimmet could not be started: {0}"), {noDescriptor}));
  }
  outOfDescriptors_ = !noDescriptor.empty();
  updateTitle();
  if (changed || toolChanged) rebuildMenu();
  opening_.reset();
  if (statusRuns_.finish()) startRefresh();
}

// The repeating check's timer does not count suspended time, so a machine that slept through
// the due time would wait hours more; the boot clock does count it.
void AppDelegate::resumed() {
  refresh();
  if (!lastUpdateCheck_ ||
      platform_.systemEvents.sinceBoot() - *lastUpdateCheck_ >= kUpdateInterval)
    checkForUpdates();
}

void AppDelegate::menuNeedsUpdate() {
  opening_.reset();
  opening_ = OpeningSettings{currentMode(), loginItemEnabled()};
  rebuildMenu();
}

void AppDelegate::menuWillOpen() {
  refresh();
}

void AppDelegate::refreshNow() {
  refresh();
}

// Nothing of ours outlives Quit: the runs in flight and what they started are ended first
// (within about a second), then the application goes.
void AppDelegate::quitApp() {
  platform_.processes.terminateAll();
  platform_.application.terminate();
}

}  // namespace dv::app
