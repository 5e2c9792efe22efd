// Alerts, report windows and the clipboard through the proxies, served by the built window
// helper: what a person sees on the display and what the caller gets back, and the helper's
// life (started on first use, gone when idle or when its connection closes, replaced when it
// is killed).

#include "platform/linux/gio/window_helper.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/gio/window_proxies.h"
#include "support/desktop/desktop_support.h"
#include "support/desktop/x_desktop.h"

namespace dv::platform::gio {
namespace {

using namespace std::chrono_literals;
using testing::spinFor;
using testing::spinPending;
using testing::spinUntil;
using testing::TempDir;
using testing::writeFile;

// Gone from the process table: ended and reaped (a zombie still answers kill 0).
bool processGone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Ended: gone, or a zombie that only its parent has yet to collect (a process left behind by a
// helper belongs to whoever adopts orphans here, which may never reap it).
bool processEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const auto close = line.rfind(')');
  return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

// This process's open files.
std::size_t openFiles() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// Resumes a stopped process, if the test left one stopped, so that nothing stays stopped.
struct ResumeAtEnd {
  pid_t pid;
  ~ResumeAtEnd() { ::kill(pid, SIGCONT); }
};

// Runs runModal, and `during` from inside its wait; returns runModal's answer.
int runModalWhile(Alerts& alerts, const AlertSpec& alert, std::function<void()> during) {
  g_idle_add(
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      &during);
  return alerts.runModal(alert);
}

class WindowHelperTest : public ::testing::Test {
 protected:
  void TearDown() override { ::unsetenv("DV_WINDOW_HELPER_IDLE_SECONDS"); }

  // The helper leaves after `seconds` with no window shown (it reads this when it starts).
  // A few seconds, not one: a helper still busy starting on a loaded machine must not count
  // as idle before the calls that started it have reached it.
  static constexpr int kShortIdleSeconds = 3;
  static void idleAfter(int seconds) {
    ::setenv("DV_WINDOW_HELPER_IDLE_SECONDS", std::to_string(seconds).c_str(), 1);
  }

  std::optional<e2e::XWindow> present(ReportWindow& report, const std::string& title,
                                      const std::string& text) {
    report.setTitle(title);
    report.setText(text);
    report.scrollToBeginning();
    report.showAndMakeKey();
    if (!spinUntil([&] { return helper->pid() > 0; })) return std::nullopt;
    return e2e::waitForWindow(helper->pid(), title);
  }

  std::shared_ptr<WindowHelper> helper = std::make_shared<WindowHelper>(DV_WINDOW_HELPER);
  std::unique_ptr<Alerts> alerts = makeAlertsProxy(helper);
  std::unique_ptr<ReportWindows> windows = makeReportWindowsProxy(helper);
  std::unique_ptr<Pasteboard> pasteboard = makePasteboardProxy(helper);
  std::unique_ptr<ReportWindow> report = windows->makeReportWindow(ReportWindowLayout{});
};

TEST_F(WindowHelperTest, NothingStartsTheHelperBeforeItIsNeeded) {
  pasteboard->clearContents();
  spinFor(200ms);
  EXPECT_EQ(helper->pid(), -1);
}

TEST_F(WindowHelperTest, AlertAnswersTheButtonChosenWhileTheCallerKeepsServing) {
  struct Case {
    std::vector<std::string> buttons;
    std::string key;
    int expected;
  };
  const Case cases[] = {
      {{"Download", "Copy brew command", "Cancel"}, "Return", 1000},  // the default button
      {{"Install", "Later"}, "Escape", 1001},                         // closed: the last one
      {{}, "Return", 1000},                                           // the one OK
      {{}, "Escape", 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " with " + std::to_string(c.buttons.size()) + " buttons");
    int ticks = 0;
    guint ticker = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
          ++*static_cast<int*>(data);
          return G_SOURCE_CONTINUE;
        },
        &ticks);
    bool seen = false;
    int answer =
        runModalWhile(*alerts, {"Update Duruduze Vav → 2.0", "Run:\n  brew", c.buttons}, [&] {
          auto window = e2e::waitForWindow(helper->pid(), "Duruduze Vav");
          seen = window.has_value();
          if (window) e2e::pressKeys(*window, {c.key});
        });
    g_source_remove(ticker);
    EXPECT_TRUE(seen) << "no alert on the display";
    EXPECT_EQ(answer, c.expected);
    EXPECT_GT(ticks, 0) << "the caller's main loop stood still while the alert was up";
    EXPECT_TRUE(e2e::waitForNoWindow(helper->pid(), "Duruduze Vav"));
  }
}

TEST_F(WindowHelperTest, KilledHelperAnswersTheLastButtonAndTheNextReportStartsAnother) {
  for (const std::vector<std::string>& buttons :
       {std::vector<std::string>{"Download", "Copy brew command", "Cancel"},
        std::vector<std::string>{}}) {
    pid_t killed = -1;
    int answer = runModalWhile(*alerts, {"Update Duruduze Vav → 2.0", "", buttons}, [&] {
      if (!e2e::waitForWindow(helper->pid(), "Duruduze Vav")) return;
      killed = helper->pid();
      ::kill(killed, SIGKILL);
    });
    ASSERT_GT(killed, 0) << "no alert on the display";
    EXPECT_EQ(answer, 1000 + std::max<int>(0, static_cast<int>(buttons.size()) - 1));
    EXPECT_TRUE(spinUntil([&] { return processGone(killed); })) << "helper left unreaped";

    auto window = present(*report, "Zavorido — earnings", "Today  $1.23\n");
    ASSERT_TRUE(window) << "no report window from a fresh helper";
    EXPECT_NE(helper->pid(), killed);
    EXPECT_EQ(e2e::copyAllText(*window), "Today  $1.23\n");
  }
}

TEST_F(WindowHelperTest, ReportWindowShowsTitleAndTextAndIsReused) {
  auto window = present(*report, "Zavorido — earnings", "Today  $1.23\nLifetime  $45.60\n");
  ASSERT_TRUE(window);
  EXPECT_EQ(e2e::copyAllText(*window), "Today  $1.23\nLifetime  $45.60\n");

  ASSERT_TRUE(e2e::closeWindow(*window));
  EXPECT_TRUE(e2e::waitForNoWindow(helper->pid(), "Zavorido — earnings"));
  // Bytes that are not UTF-8 are shown, not dropped.
  auto again = present(*report, "Zavorido — daily",
                       std::string("ok \xff\xfe bytes\0nul", sizeof "ok \xff\xfe bytes\0nul" - 1));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->id, window->id);
  EXPECT_EQ(e2e::copyAllText(*again), "ok \xEF\xBF\xBD\xEF\xBF\xBD bytesnul");
}

TEST_F(WindowHelperTest, EscapeAndControlWCloseTheReportWindow) {
  for (const std::string key : {"Escape", "ctrl+w"}) {
    SCOPED_TRACE(key);
    auto window = present(*report, "Zavorido — weekly", "week\n");
    ASSERT_TRUE(window);
    ASSERT_TRUE(e2e::pressKeys(*window, {key}));
    EXPECT_TRUE(e2e::waitForNoWindow(helper->pid(), "Zavorido — weekly"));
  }
  // Other keys leave it open.
  auto window = present(*report, "Zavorido — weekly", "week\n");
  ASSERT_TRUE(window);
  ASSERT_TRUE(e2e::pressKeys(*window, {"w", "ctrl+a"}));
  // The copy's keys come after them: a window that answers the copy was not closed by them.
  EXPECT_TRUE(e2e::copyAllText(*window));
  EXPECT_EQ(e2e::waitForWindow(helper->pid(), "Zavorido — weekly")->id, window->id);
}

TEST_F(WindowHelperTest, HugeReportShowsItsFirstMebibyteAndSaysSo) {
  std::string line(99, 'x');
  line += '\n';
  std::string text;
  while (text.size() < (std::size_t{3} << 20)) text += line;
  auto window = present(*report, "Zavorido — ad history", text);
  ASSERT_TRUE(window);
  auto shown = e2e::copyAllText(*window);
  ASSERT_TRUE(shown);
  const std::string note = "\n— the window shows the first 1 MiB of this 3 MiB report\n";
  ASSERT_GT(shown->size(), note.size());
  EXPECT_LE(shown->size(), std::size_t{1} << 20);
  EXPECT_EQ(shown->substr(shown->size() - note.size()), note);
  const std::string body = shown->substr(0, shown->size() - note.size());
  EXPECT_EQ(body, text.substr(0, body.size()));
  EXPECT_EQ(body.back(), 'x');  // cut at a line end: whole lines only
  EXPECT_GT(body.size(), (std::size_t{1} << 20) - 200);
}

TEST_F(WindowHelperTest, IdleHelperLeavesAndAFreshOneShowsTheNextReportWhereTheLastWasLeft) {
  idleAfter(kShortIdleSeconds);
  auto window = present(*report, "Zavorido — monthly", "month\n");
  ASSERT_TRUE(window);
  const pid_t first = helper->pid();
  spinFor(std::chrono::seconds(kShortIdleSeconds) + 1500ms);  // a window is shown: not idle
  EXPECT_EQ(helper->pid(), first);
  ASSERT_TRUE(e2e::waitForWindow(first, "Zavorido — monthly"));

  // Moved by the user, then closed: the next helper shows it there again.
  ASSERT_TRUE(e2e::moveWindow(*window, 123, 77));
  spinUntil([&] { return e2e::windowPosition(*window) == std::pair{123, 77}; });
  ASSERT_TRUE(e2e::closeWindow(*window));
  EXPECT_TRUE(spinUntil([&] { return processGone(first); })) << "the idle helper stayed";
  EXPECT_EQ(helper->pid(), -1);

  // The controller sets the text anew for every report; the title survives the helper.
  report->setText("month again\n");
  report->showAndMakeKey();
  ASSERT_TRUE(spinUntil([&] { return helper->pid() > 0; }));
  auto again = e2e::waitForWindow(helper->pid(), "Zavorido — monthly");
  ASSERT_TRUE(again);
  EXPECT_NE(helper->pid(), first);
  EXPECT_EQ(e2e::copyAllText(*again), "month again\n");
  EXPECT_EQ(e2e::windowPosition(*again), (std::pair{123, 77}));
}

// Sets `*seen` when the helper's Idle arrives on `connection`: on the connection's own thread,
// before the main loop has handled it.
void watchForIdle(GDBusConnection* connection, const std::shared_ptr<std::atomic<bool>>& seen) {
  using Flag = std::shared_ptr<std::atomic<bool>>;
  g_dbus_connection_add_filter(
      connection,
      [](GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) {
        if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_SIGNAL &&
            g_strcmp0(g_dbus_message_get_member(message), "Idle") == 0) {
          **static_cast<Flag*>(data) = true;
        }
        return message;
      },
      new Flag(seen), [](gpointer data) { delete static_cast<Flag*>(data); });
}

TEST_F(WindowHelperTest, AlertAskedForAsTheIdleHelperSaysSoIsShownByIt) {
  idleAfter(kShortIdleSeconds);
  auto saidIdle = std::make_shared<std::atomic<bool>>(false);
  bool watching = false;
  helper->withConnection([&](DvWindowHelper1* proxy, unsigned) {
    if (proxy != nullptr) watchForIdle(g_dbus_proxy_get_connection(G_DBUS_PROXY(proxy)), saidIdle);
    watching = proxy != nullptr;
  });
  ASSERT_TRUE(spinUntil([&] { return watching; })) << "no helper";
  const pid_t pid = helper->pid();

  // The main loop stands still until the helper has said it is idle: the signal waits there
  // while the alert is asked for, exactly as if the two had crossed.
  const auto deadline = std::chrono::steady_clock::now() + testing::kDeadline;
  while (!*saidIdle && std::chrono::steady_clock::now() < deadline) g_usleep(10'000);
  ASSERT_TRUE(*saidIdle) << "the helper never said it was idle";

  bool seen = false;
  const int answer = runModalWhile(*alerts, {"Finish setup", "", {"Install", "Later"}}, [&] {
    auto window = e2e::waitForWindow(pid, "Duruduze Vav");
    seen = window.has_value();
    if (window) e2e::pressKeys(*window, {"Return"});
  });
  EXPECT_TRUE(seen) << "the idle helper did not show the alert";
  EXPECT_EQ(answer, 1000) << "answered as if the alert had been lost";
  // Idle again once the alert is gone: now it is let go.
  EXPECT_TRUE(spinUntil([&] { return processGone(pid); })) << "the idle helper stayed";
  EXPECT_EQ(helper->pid(), -1);
}

TEST_F(WindowHelperTest, HelperLeavesAtOnceWhenItsConnectionCloses) {
  ASSERT_TRUE(present(*report, "Zavorido — yearly", "year\n"));  // a window up: not idle
  const pid_t pid = helper->pid();
  report.reset();
  alerts.reset();
  windows.reset();
  pasteboard.reset();
  helper.reset();
  EXPECT_TRUE(spinUntil([&] { return processGone(pid); }, 10s));
}

// A stopped helper reads nothing: what is sent to it waits, and every report window text holds a
// file. However often a report is opened meanwhile, what waits stays bounded, and the newest
// text is the one the helper shows once it reads again.
TEST_F(WindowHelperTest, StoppedHelperAndManyOpeningsKeepOpenFilesBounded) {
  ASSERT_TRUE(present(*report, "Zavorido — earnings", "first\n"));
  const pid_t pid = helper->pid();
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  ResumeAtEnd resume{pid};
  spinFor(200ms);
  const std::size_t before = openFiles();
  for (int i = 0; i < 500; ++i) {
    report->setTitle("Zavorido — earnings");
    report->setText("report " + std::to_string(i) + "\n");
    report->scrollToBeginning();
    report->showAndMakeKey();
    spinPending();
  }
  spinFor(500ms);  // whatever the connection could write, it has written
  EXPECT_LE(openFiles(), before + 8);

  ::kill(pid, SIGCONT);
  auto window = e2e::waitForWindow(pid, "Zavorido — earnings");
  ASSERT_TRUE(window);
  EXPECT_TRUE(spinUntil([&] { return e2e::copyAllText(*window) == "report 499\n"; }));
}

// A helper that stops answering (here: stopped) is ended within the answer deadline, and what
// was asked of it meanwhile is shown by a fresh one.
TEST_F(WindowHelperTest, HelperThatNeverAnswersIsEndedAndAFreshOneShowsTheReport) {
  ASSERT_TRUE(present(*report, "Zavorido — earnings", "first\n"));
  const pid_t stopped = helper->pid();
  ASSERT_EQ(::kill(stopped, SIGSTOP), 0);
  ResumeAtEnd resume{stopped};
  ::testing::internal::CaptureStderr();
  report->setText("second\n");
  report->showAndMakeKey();
  // Twice the default answer deadline: one tick to notice a call waiting, one for the ping.
  const bool ended = spinUntil([&] { return processEnded(stopped); }, 60s);
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ended) << "the helper that never answered was kept";
  EXPECT_NE(said.find("the window helper did not answer"), std::string::npos) << said;

  ASSERT_TRUE(spinUntil([&] { return helper->pid() > 0 && helper->pid() != stopped; }));
  auto window = e2e::waitForWindow(helper->pid(), "Zavorido — earnings");
  ASSERT_TRUE(window) << "the report asked of the stopped helper was not shown by the next";
  EXPECT_EQ(e2e::copyAllText(*window), "second\n");
}

// Silence is what ends a helper, not a long wait: an alert the user leaves up for several answer
// deadlines keeps its helper, whose connection answers the pings meanwhile. The deadline is short
// for the test's sake, yet long enough for a helper built with the sanitizers on a busy machine
// to answer a ping; the alert stays up for more than three of them.
TEST(WindowHelperDeadlines, AnAlertLeftUpLongKeepsItsHelper) {
  auto helper = std::make_shared<WindowHelper>(
      DV_WINDOW_HELPER, WindowHelper::Deadlines{.answer = std::chrono::seconds(5)});
  auto alerts = makeAlertsProxy(helper);
  pid_t shown = -1;
  const int answer = runModalWhile(*alerts, {"Finish setup", "", {"Install", "Later"}}, [&] {
    auto window = e2e::waitForWindow(helper->pid(), "Duruduze Vav");
    if (!window) return;
    shown = helper->pid();
    spinFor(16s);
    e2e::pressKeys(*window, {"Return"});
  });
  ASSERT_GT(shown, 0) << "no alert on the display";
  EXPECT_EQ(answer, 1000) << "the alert was lost";
  EXPECT_EQ(helper->pid(), shown);
}

// The copy travels to the helper without a reply: another application sees it a moment later.
bool clipboardBecomes(const std::optional<std::string>& text) {
  return spinUntil([&] {
    if (e2e::clipboardText() == text) return true;
    spinFor(50ms);
    return false;
  });
}

TEST_F(WindowHelperTest, CopiedTextReachesOtherApplications) {
  pasteboard->clearContents();
  pasteboard->setString("brew upgrade --cask duruduze-vav");
  EXPECT_TRUE(clipboardBecomes("brew upgrade --cask duruduze-vav"));
  pasteboard->clearContents();
  pasteboard->setString("Zavorido · $1.23 → ⬆");
  EXPECT_TRUE(clipboardBecomes("Zavorido · $1.23 → ⬆"));
  pasteboard->clearContents();
  EXPECT_TRUE(clipboardBecomes(std::nullopt));
}

// A copy over a copy replaces the text without giving the clipboard up in between: a paste that
// reached the helper in that gap would never be answered, and the pasting application would wait
// out its whole selection timeout.
TEST_F(WindowHelperTest, ACopyOverACopyNeverLeavesTheClipboardWithoutAnOwner) {
  pasteboard->clearContents();
  pasteboard->setString("first");
  ASSERT_TRUE(clipboardBecomes("first"));
  int ownerless = 0;
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  const gulong handler = g_signal_connect(
      clipboard, "owner-change", G_CALLBACK(+[](GtkClipboard*, GdkEvent* event, gpointer count) {
        if (event->owner_change.owner == nullptr) ++*static_cast<int*>(count);
      }),
      &ownerless);
  pasteboard->clearContents();
  pasteboard->setString("second");
  // The owner changes reach this process in order with the answer that brings the new text.
  EXPECT_TRUE(clipboardBecomes("second"));
  EXPECT_EQ(ownerless, 0);
  // A clear on its own still gives the text up.
  pasteboard->clearContents();
  EXPECT_TRUE(clipboardBecomes(std::nullopt));
  EXPECT_GT(ownerless, 0);
  g_signal_handler_disconnect(clipboard, handler);
}

TEST_F(WindowHelperTest, IdleHelperStaysWhileItHoldsTheOnlyCopyOfTheClipboard) {
  idleAfter(kShortIdleSeconds);
  pasteboard->setString("brew upgrade --cask duruduze-vav");
  ASSERT_TRUE(spinUntil([&] { return helper->pid() > 0; }));
  const pid_t pid = helper->pid();
  ASSERT_TRUE(clipboardBecomes("brew upgrade --cask duruduze-vav"));
  // No clipboard manager runs: the helper is the only one holding the text, past its idle time.
  spinFor(std::chrono::seconds(kShortIdleSeconds) + 2s);
  EXPECT_FALSE(processGone(pid));
  EXPECT_EQ(e2e::clipboardText(), "brew upgrade --cask duruduze-vav");

  e2e::claimClipboard("another application's text");
  EXPECT_TRUE(spinUntil([&] { return processGone(pid); })) << "stayed with nothing to serve";
}

// Helpers that never serve: none found, one that ends at once, one that never answers.
TEST(WindowHelperMissing, AlertsAnswerAsEscapeAndWindowsStayUnshown) {
  TempDir dir;
  writeFile(dir.path() + "/ends", "#!/bin/sh\nexit 3\n", 0755);
  writeFile(dir.path() + "/hangs", "#!/bin/sh\nexec sleep 60\n", 0755);
  for (const std::optional<std::string>& executable :
       {std::optional<std::string>(), std::optional(dir.path() + "/ends"),
        std::optional(dir.path() + "/hangs")}) {
    SCOPED_TRACE(executable.value_or("none"));
    auto helper = std::make_shared<WindowHelper>(executable);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(makeAlertsProxy(helper)->runModal({"Finish setup", "", {"Install", "Later"}}), 1001);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("duruduze-vav: cannot start the window helper"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;  // one line

    // The next uses try again, and say nothing new about the same reason.
    ::testing::internal::CaptureStderr();
    auto windows = makeReportWindowsProxy(helper);
    auto report = windows->makeReportWindow(ReportWindowLayout{});
    report->setTitle("Zavorido — earnings");
    report->showAndMakeKey();
    makePasteboardProxy(helper)->setString("text");
    EXPECT_TRUE(spinUntil([&] { return helper->pid() == -1; }));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }
}

// A helper that forks a child holding its end of the socket never completes the handshake; the
// deadline ends the child too, not only the process that was started.
TEST(WindowHelperMissing, HandshakeDeadlineEndsWhatTheHelperStarted) {
  TempDir dir;
  writeFile(dir.path() + "/forks",
            "#!/bin/sh\nsleep 600 &\necho $! > '" + dir.path() + "/child'\nexec sleep 600\n", 0755);
  auto helper = std::make_shared<WindowHelper>(dir.path() + "/forks");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(makeAlertsProxy(helper)->runModal({"Finish setup", "", {"Install", "Later"}}), 1001);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("did not answer within"), std::string::npos) << said;
  const auto child = testing::readFile(dir.path() + "/child");
  ASSERT_TRUE(child) << "the helper never forked";
  const pid_t pid = std::stoi(*child);
  const bool ended = spinUntil([&] { return processEnded(pid); });
  if (!ended) ::kill(pid, SIGKILL);
  EXPECT_TRUE(ended) << "the helper's child outlived the handshake deadline";
}

// A helper that answers every call with an error (refusing_helper.cpp): no error passes unseen,
// whether the caller waits for the answer or not. Each says one line, with the helper's words,
// and the caller's fallback follows: the alert answers as Escape would, and nothing is left on
// its way (the helper, which keeps saying it is idle, is let go).
TEST(WindowHelperRefusing, EveryErrorAnsweredIsSaidAndTheCallerCarriesOn) {
  struct Case {
    std::string name;
    std::function<void(const std::shared_ptr<WindowHelper>&)> use;
    std::vector<std::string> said;  // how each line on stderr begins, in order
  };
  const Case cases[] = {
      {"a copy",
       [](const std::shared_ptr<WindowHelper>& helper) {
         makePasteboardProxy(helper)->setString("brew upgrade --cask duruduze-vav");
       },
       {"duruduze-vav: cannot copy to the clipboard: "}},
      {"a copy, then a clear",
       [](const std::shared_ptr<WindowHelper>& helper) {
         auto pasteboard = makePasteboardProxy(helper);
         pasteboard->setString("brew upgrade --cask duruduze-vav");
         pasteboard->clearContents();
         spinPending();  // the clear goes once this turn is over
       },
       {"duruduze-vav: cannot copy to the clipboard: ",
        "duruduze-vav: cannot clear the clipboard: "}},
      {"a report shown, then discarded",
       [](const std::shared_ptr<WindowHelper>& helper) {
         auto windows = makeReportWindowsProxy(helper);
         auto report = windows->makeReportWindow(ReportWindowLayout{});
         report->setTitle("Zavorido — earnings");
         report->setText("Today  $1.23\n");
         report->scrollToBeginning();
         report->showAndMakeKey();
         spinPending();  // the requests go as one batch, waiting for the helper
         // Discarded the moment the helper has the window, before it can be let go.
         helper->withConnection([&](DvWindowHelper1*, unsigned) { report.reset(); });
         EXPECT_TRUE(spinUntil([&] { return !report; }));
       },
       // One line for the batch, however many of its calls were refused.
       {"duruduze-vav: cannot update the report window: ",
        "duruduze-vav: cannot discard a report window: "}},
      {"an alert",
       [](const std::shared_ptr<WindowHelper>& helper) {
         EXPECT_EQ(makeAlertsProxy(helper)->runModal({"Finish setup", "", {"Install", "Later"}}),
                   1001);
       },
       {"duruduze-vav: the alert was lost: "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto helper = std::make_shared<WindowHelper>(DV_REFUSING_HELPER);
    ::testing::internal::CaptureStderr();
    c.use(helper);
    // Let go only once every call is answered and its answer handled.
    const bool letGo = spinUntil([&] { return helper->pid() == -1; });
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(letGo) << "a call stayed on its way";
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = said.find('\n', at)) != std::string::npos; at = end + 1) {
      lines.push_back(said.substr(at, end - at));
    }
    EXPECT_EQ(lines.size(), c.said.size()) << said;
    for (std::size_t i = 0; i < std::min(lines.size(), c.said.size()); ++i) {
      EXPECT_TRUE(lines[i].starts_with(c.said[i])) << lines[i];
      EXPECT_NE(lines[i].find("is not implemented"), std::string::npos) << lines[i];
    }
  }
}

}  // namespace
}  // namespace dv::platform::gio
