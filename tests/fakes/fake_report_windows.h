#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/journal.h"
#include "platform/report_window.h"

namespace dv::fakes {

// One presentation as the user sees it when the window is shown.
struct ShownReport {
  std::optional<std::string> title;  // absent while no title was ever set
  std::string text;
  bool scrolledToBeginning = false;  // scrolled to the top since the text was last set
  friend bool operator==(const ShownReport&, const ShownReport&) = default;
};

// What happened to the report windows made; shared with the windows so that it outlives them.
struct ReportWindowRecord {
  std::vector<platform::ReportWindowLayout> layouts;  // one per window made
  bool hasWindow = true;
  bool visible = false;
  std::optional<std::string> title;
  std::string text;
  bool scrolledToBeginning = false;
  std::vector<ShownReport> shown;  // at every showAndMakeKey
};

// Report windows recorded in memory. The windows made share one record: the controller is meant
// to make exactly one, which layouts().size() shows.
class FakeReportWindows : public platform::ReportWindows {
 public:
  explicit FakeReportWindows(Journal& journal) : journal_(journal) {}

  std::unique_ptr<platform::ReportWindow> makeReportWindow(
      const platform::ReportWindowLayout& layout) override;

  const std::vector<platform::ReportWindowLayout>& layouts() const { return record_->layouts; }
  // A window controller without a window: setTitle is then skipped by its contract.
  void setHasWindow(bool has) { record_->hasWindow = has; }
  bool visible() const { return record_->visible; }
  const std::optional<std::string>& title() const { return record_->title; }
  const std::string& text() const { return record_->text; }
  const std::vector<ShownReport>& shown() const { return record_->shown; }
  // The user closes the window: it is hidden, not destroyed.
  void close() { record_->visible = false; }

 private:
  Journal& journal_;
  std::shared_ptr<ReportWindowRecord> record_ = std::make_shared<ReportWindowRecord>();
};

}  // namespace dv::fakes
