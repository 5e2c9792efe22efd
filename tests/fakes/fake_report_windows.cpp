/*
 * Makes windows that write to the journal and to a record shared with their maker, so a test can
 * still read the state after a window is destroyed. Showing a window appends a copy of title, text
 * and scroll state, which later changes leave alone.
 */
#include "fakes/fake_report_windows.h"

#include <utility>

namespace dv::fakes {
namespace {

class FakeReportWindow : public platform::ReportWindow {
 public:
  FakeReportWindow(Journal& journal, std::shared_ptr<ReportWindowRecord> record)
      : journal_(journal), record_(std::move(record)) {}

  bool hasWindow() const override { return record_->hasWindow; }

  void setTitle(const std::string& title) override {
    journal_.record("reportWindow.setTitle " + title);
    // Without a window the call is still journaled, but the recorded title stays as it was.
    if (record_->hasWindow) record_->title = title;
  }

  void setText(const std::string& text) override {
    journal_.record("reportWindow.setText");
    record_->text = text;
    // New text clears the mark, so a snapshot carries it only when scrollToBeginning came after
    // the last setText.
    record_->scrolledToBeginning = false;
  }

  void scrollToBeginning() override {
    journal_.record("reportWindow.scrollToBeginning");
    record_->scrolledToBeginning = true;
  }

  bool isVisible() const override { return record_->visible; }

  void showAndMakeKey() override {
    journal_.record("reportWindow.showAndMakeKey");
    record_->visible = true;
    record_->shown.push_back({record_->title, record_->text, record_->scrolledToBeginning});
  }

 private:
  Journal& journal_;
  std::shared_ptr<ReportWindowRecord> record_;
};

}  // namespace

std::unique_ptr<platform::ReportWindow> FakeReportWindows::makeReportWindow(
    const platform::ReportWindowLayout& layout) {
  journal_.record("reportWindows.makeReportWindow");
  record_->layouts.push_back(layout);
  return std::make_unique<FakeReportWindow>(journal_, record_);
}

}  // namespace dv::fakes
