// The report window through the window helper, as the controller drives it: from the call that
// shows a report to the window mapped on the X display, for a helper started by that call
// (first) and for one already running with the window hidden (reused); medians of 20. Also the
// helper's resident memory with a window shown, and how long handing a 100 MiB report over
// holds the calling main loop. Needs a display: without one it runs itself under
// tests/support/desktop/run-under-xvfb.sh.

#include <X11/Xlib.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/gio/window_helper.h"
#include "platform/linux/gio/window_proxies.h"
#include "platform/linux/gtk/window_services.h"

namespace {

using dv::platform::ReportWindow;
using dv::platform::ReportWindowLayout;
using dv::platform::gio::WindowHelper;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 20;

// Runs the GLib main context and the X event queue until a window is mapped (or, with
// `unmapped`, unmapped) on the display; the window, or 0 after 10 s.
Window waitFor(Display* display, int type) {
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == type && type == MapNotify && !event.xmap.override_redirect) {
        return event.xmap.window;
      }
      if (event.type == type && type == UnmapNotify) return event.xunmap.window;
    }
    g_usleep(200);
  }
  return 0;
}

void present(ReportWindow& report, const std::string& text) {
  report.setTitle("Zavorido — earnings");
  report.setText(text);
  report.scrollToBeginning();
  report.showAndMakeKey();
}

void close(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double ms(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

long rssKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
  }
  return -1;
}

void waitGone(pid_t pid) {
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < end && ::kill(pid, 0) == 0) g_main_context_iteration(nullptr, FALSE);
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("DISPLAY") == nullptr || std::getenv("DV_BENCH_UNDER_XVFB") == nullptr) {
    ::setenv("DV_BENCH_UNDER_XVFB", "1", 1);
    std::vector<char*> args{const_cast<char*>(DV_XVFB), argv[0]};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    ::execv(DV_XVFB, args.data());
    std::perror("bench_window_helper: " DV_XVFB);
    return 1;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  const std::string text = "Today  $1.23\nLifetime  $45.60\n";

  std::vector<double> first;
  long rss = -1;
  for (int i = 0; i < kRuns; ++i) {
    auto helper = std::make_shared<WindowHelper>(DV_WINDOW_HELPER);
    auto windows = dv::platform::gio::makeReportWindowsProxy(helper);
    auto report = windows->makeReportWindow(ReportWindowLayout{});
    const auto start = Clock::now();
    present(*report, text);
    if (waitFor(display, MapNotify) == 0) return 1;
    first.push_back(ms(Clock::now() - start));
    const pid_t pid = helper->pid();
    if (i == 0) {
      g_usleep(500'000);  // settled: fonts loaded, window drawn
      rss = rssKiB(pid);
    }
    report.reset();
    windows.reset();
    helper.reset();
    waitGone(pid);
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
    }
  }

  auto helper = std::make_shared<WindowHelper>(DV_WINDOW_HELPER);
  auto windows = dv::platform::gio::makeReportWindowsProxy(helper);
  auto report = windows->makeReportWindow(ReportWindowLayout{});
  present(*report, text);
  Window window = waitFor(display, MapNotify);
  std::vector<double> reused;
  for (int i = 0; i < kRuns && window != 0; ++i) {
    close(display, window);
    if (waitFor(display, UnmapNotify) == 0) return 1;
    const auto start = Clock::now();
    present(*report, text);
    window = waitFor(display, MapNotify);
    reused.push_back(ms(Clock::now() - start));
  }

  // A 100 MiB report: the caller's part (the text into a memfd) and the time to the window.
  std::string huge;
  const std::string line = std::string(99, 'x') + "\n";
  while (huge.size() < (std::size_t{100} << 20)) huge += line;
  close(display, window);
  waitFor(display, UnmapNotify);
  const auto start = Clock::now();
  report->setText(huge);
  const double handOver = ms(Clock::now() - start);
  report->showAndMakeKey();
  window = waitFor(display, MapNotify);
  const double hugeShown = ms(Clock::now() - start);

  // The same window built and shown in this process, as the application did before the helper.
  report.reset();
  windows.reset();
  helper.reset();
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  std::vector<double> inProcessFirst, inProcessReused;
  auto local = dv::platform::gtk::makeReportWindows();
  for (int i = 0; i < kRuns; ++i) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
    }
    const auto begin = Clock::now();
    auto own = local->makeReportWindow(ReportWindowLayout{});
    present(*own, text);
    Window shown = waitFor(display, MapNotify);
    if (shown == 0) return 1;
    inProcessFirst.push_back(ms(Clock::now() - begin));
    close(display, shown);
    if (waitFor(display, UnmapNotify) == 0) return 1;
    const auto again = Clock::now();
    present(*own, text);
    if (waitFor(display, MapNotify) == 0) return 1;
    inProcessReused.push_back(ms(Clock::now() - again));
  }

  std::printf("window helper: click to window mapped, median of %d\n", kRuns);
  std::printf("  in this process, as before: first %.1f ms, reused %.1f ms\n",
              median(inProcessFirst), median(inProcessReused));
  std::printf("  first (helper started)   %7.1f ms\n", median(first));
  std::printf("  reused (window hidden)   %7.1f ms\n", median(reused));
  std::printf("  helper RSS, window shown %7.1f MiB\n", static_cast<double>(rss) / 1024);
  std::printf("  100 MiB report: caller busy %.1f ms, window mapped after %.1f ms\n", handOver,
              hugeShown);
  return 0;
}
