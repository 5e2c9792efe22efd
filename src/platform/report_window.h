#pragma once

#include <memory>
#include <string>

namespace dv::platform {

// A grey level from 0 (black) to 1 (white), fully opaque.
struct Grey {
  double white = 0;
  friend bool operator==(const Grey&, const Grey&) = default;
};

// How the report window is built. The window is centred once, at creation.
struct ReportWindowLayout {
  double width = 680;
  double height = 480;
  bool titled = true, closable = true, resizable = true;
  bool hidesOnClose = true;  // closing hides it; the same window is shown again
  bool verticalScroller = true;
  bool horizontalScroller = false;
  Grey background{0.09};
  Grey text{0.88};
  bool monospaced = true;  // else the desktop's proportional font
  double fontSize = 12.5;  // in points; 0 or less means 12.5
  double insetHorizontal = 14;
  double insetVertical = 14;
  bool editable = false;
  bool wrapsAtViewWidth = true;  // long lines wrap at the visible width
  friend bool operator==(const ReportWindowLayout&, const ReportWindowLayout&) = default;
};

// One read-only scrolling text window. Main thread only. Hidden until shown.
class ReportWindow {
 public:
  virtual ~ReportWindow() = default;
  // False when the controller has no window; setTitle then does nothing.
  virtual bool hasWindow() const = 0;
  virtual void setTitle(const std::string& title) = 0;
  // Replaces the whole text.
  virtual void setText(const std::string& text) = 0;
  virtual void scrollToBeginning() = 0;
  // Shows the window (again, where the user left it), makes it key and orders it to the front.
  virtual void showAndMakeKey() = 0;
  // True from showAndMakeKey until the user closes the window; false before it is first shown.
  virtual bool isVisible() const = 0;
};

class ReportWindows {
 public:
  virtual ~ReportWindows() = default;
  // Builds a hidden window from `layout`. Never null. Main thread only.
  virtual std::unique_ptr<ReportWindow> makeReportWindow(const ReportWindowLayout& layout) = 0;
};

}  // namespace dv::platform
