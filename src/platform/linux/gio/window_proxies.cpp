// Calls go out in the order made and are never waited for, except for an alert's answer (in a
// nested main loop). Each still asks for its reply: until that comes it is on its way, and the
// helper is not let go meanwhile (WindowHelper::CallInFlight); an error in it is never dropped.
// The calls are the typed ones generated from the interface, which also check the replies
// against it. Report texts go as
// a sealed memfd: one small message whatever the size, and the helper maps only what it shows.
// Strings are cleaned to UTF-8 here: D-Bus carries nothing else.

#include "platform/linux/gio/window_proxies.h"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "build_info.h"
#include "i18n/i18n.h"
#include "platform/linux/gio/window_helper.h"
#include "platform/linux/glib/gobject_ptr.h"
#include "platform/linux/glib/valid_utf8.h"
#include "platform/linux/glib/weak_ref.h"
#include "platform/linux/glib/window_layout.h"
#include "platform/posix/diagnostics.h"
#include "platform/posix/spawn_setup.h"
#include "window_helper_protocol.h"

namespace dv::platform::gio {
namespace {

using posix::FileDescriptor;

constexpr int kFirstButton = kFirstAlertButton;

// A call's end as the caller sees it: null when it succeeded, else why it did not.
using Answer = std::function<void(const GError* error)>;

// A call on its way, from when it is made until `answer` has run, however the call ends.
struct Pending {
  WindowHelper::CallInFlight inFlight;
  Answer answer;
};

gpointer pending(WindowHelper& helper, Answer answer) {
  return new Pending{helper.callInFlight(), std::move(answer)};
}

// The end of a call that answers nothing (a generated dv_window_helper1_call_*_finish).
using Finish = gboolean (*)(DvWindowHelper1* proxy, GAsyncResult* result, GError** error);

template <Finish finish>
void onAnswer(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  g_autoptr(GError) error = nullptr;
  finish(DV_WINDOW_HELPER1(source), result, &error);
  pending->answer(error);
}

gboolean finishSetReportText(DvWindowHelper1* proxy, GAsyncResult* result, GError** error) {
  return dv_window_helper1_call_set_report_text_finish(proxy, nullptr, result, error);
}

// The helper went (crashed, killed, or ended by this side) before it answered: its launcher says
// so once, and the caller's fallback for a lost helper applies.
bool helperWent(const GError* error) {
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED);
}

// One line: `what` did not happen, and why, in the words of whoever said so (a D-Bus error's
// name left out).
void sayFailed(const char* what, const GError* error) {
  g_autoptr(GError) plain = g_error_copy(error);
  g_dbus_error_strip_remote_error(plain);
  posix::writeDiagnosticLine(build::kProgramName, std::string(what) + ": " + plain->message);
}

// For a call whose caller waits for nothing: its answer is only the sign that the call has
// arrived, and an error the helper answers with is said, in one line: `what` did not happen.
Answer unlessFailed(const char* what) {
  return [what](const GError* error) {
    if (error != nullptr && !helperWent(error)) sayFailed(what, error);
  };
}

// Calls go with the connection's default timeout, as they are answered at once; an alert's
// answer waits for the user.
constexpr GDBusCallFlags kCall = G_DBUS_CALL_FLAGS_NONE;
constexpr gint kDefaultTimeout = -1;

class AlertsProxy final : public Alerts {
 public:
  explicit AlertsProxy(std::shared_ptr<WindowHelper> helper) : helper_(std::move(helper)) {}

  int runModal(const AlertSpec& alert) override {
    const int buttons = std::max<int>(1, static_cast<int>(alert.buttons.size()));
    // Without an answer from the helper: what Escape answers.
    const int escape = kFirstButton + buttons - 1;
    // One alert at a time. The menu keeps answering while one is up, so another can be asked
    // for (a second click, a flood of them); each would nest one more main loop inside this
    // one, until the stack ran out. It is answered as Escape would answer it, unseen.
    if (open_) return escape;
    open_ = true;
    const struct Closed {
      bool& open;
      ~Closed() { open = false; }
    } closed{open_};
    struct Wait {
      GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
      std::optional<int> answer;
      ~Wait() { g_main_loop_unref(loop); }
    };
    auto wait = std::make_shared<Wait>();
    std::vector<std::string> labels;
    for (const std::string& label : alert.buttons) labels.push_back(glib::validUtf8(label));
    const std::string message = glib::validUtf8(alert.messageText);
    const std::string informative = glib::validUtf8(alert.informativeText);

    helper_->withConnection([=, helper = helper_.get()](DvWindowHelper1* proxy, unsigned) {
      if (proxy == nullptr) {
        wait->answer = escape;
        g_main_loop_quit(wait->loop);
        return;
      }
      std::vector<const char*> list;
      for (const std::string& label : labels) list.push_back(label.c_str());
      list.push_back(nullptr);
      struct Call {
        WindowHelper::CallInFlight inFlight;
        std::shared_ptr<Wait> wait;
      };
      dv_window_helper1_call_run_alert(
          proxy, message.c_str(), informative.c_str(), list.data(), kCall, G_MAXINT, nullptr,
          [](GObject* source, GAsyncResult* result, gpointer data) {
            const std::unique_ptr<Call> call(static_cast<Call*>(data));
            g_autoptr(GError) error = nullptr;
            gint response = 0;
            if (dv_window_helper1_call_run_alert_finish(DV_WINDOW_HELPER1(source), &response,
                                                        result, &error)) {
              call->wait->answer = response;
            } else {
              // The helper went while the alert was up (it crashed or was killed), or
              // refused it.
              sayFailed(_("the alert was lost"), error);
              call->wait->answer = -1;
            }
            g_main_loop_quit(call->wait->loop);
          },
          new Call{helper->callInFlight(), wait});
    });
    if (!wait->answer) g_main_loop_run(wait->loop);
    const int answer = *wait->answer;
    return answer >= kFirstButton && answer <= escape ? answer : escape;
  }

 private:
  std::shared_ptr<WindowHelper> helper_;
  bool open_ = false;  // an alert is up: runModal is waiting for its answer
};

// The text in a sealed memfd, read from its start; invalid when it cannot be made.
FileDescriptor textFile(const std::string& text) {
  const std::string name = std::string(build::kProgramName) + " report";
  FileDescriptor fd(::memfd_create(name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!fd.valid()) return fd;
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd.get(), text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return FileDescriptor();
    written += static_cast<std::size_t>(n);
  }
  ::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  return fd;
}

// A window in the helper, known there by `id`. A fresh helper knows no window: the first call
// that reaches one builds it again from the layout and the last title.
//
// What the controller asks of a window goes to the helper in batches, one at a time, each made
// of what one turn of the main loop asked for: while a batch is on its way, further requests
// wait here, a newer text replacing an older one. So a
// helper that does not read holds at most one batch per window and this side at most one text
// more, however often a report is opened meanwhile.
class ReportWindowProxy final : public ReportWindow {
 public:
  ReportWindowProxy(std::shared_ptr<WindowHelper> helper, const ReportWindowLayout& layout,
                    std::uint32_t id)
      : helper_(std::move(helper)), window_(std::make_shared<Window>(layout, id, helper_)) {}

  ~ReportWindowProxy() override {
    if (window_->later != 0) g_source_remove(window_->later);
    window_->next = {};  // nothing more for a window that goes
    helper_->ifRunning(
        [window = window_, helper = helper_.get()](DvWindowHelper1* proxy, unsigned generation) {
          if (proxy != nullptr && generation == window->builtIn) {
            dv_window_helper1_call_destroy_report_window(
                proxy, window->id, kCall, kDefaultTimeout, nullptr,
                &onAnswer<dv_window_helper1_call_destroy_report_window_finish>,
                pending(*helper, unlessFailed(_("cannot discard a report window"))));
          }
        });
  }

  // The window can always be built (again): in the helper, on first use.
  bool hasWindow() const override { return true; }

  void setTitle(const std::string& title) override {
    window_->title = glib::validUtf8(title);
    window_->next.title = true;
    later(window_);
  }

  void setText(const std::string& text) override {
    FileDescriptor file = textFile(text);
    if (!file.valid()) {
      posix::writeDiagnosticLine(build::kProgramName,
                                 std::string(_("cannot pass the report to its window")) + ": " +
                                     std::system_category().message(errno));
      return;
    }
    window_->next.text = std::move(file);  // an older text not yet sent is dropped here
    later(window_);
  }

  void scrollToBeginning() override {
    window_->next.scroll = true;
    later(window_);
  }

  void showAndMakeKey() override {
    window_->next.show = true;
    window_->visible = true;
    ++window_->showsAsked;
    later(window_);
  }

  bool isVisible() const override { return window_->visible; }

 private:
  // Requests not yet sent, in the order a batch sends them.
  struct Requests {
    bool title = false;
    FileDescriptor text;
    bool scroll = false;
    bool show = false;
    bool retry = false;  // asked for again after a helper that went
    bool any() const { return title || text.valid() || scroll || show; }
    // Adds `lost` to these requests, which are newer: a newer text wins.
    void takeOver(Requests& lost) {
      title = title || lost.title;
      if (!text.valid()) text = std::move(lost.text);
      scroll = scroll || lost.scroll;
      show = show || lost.show;
      retry = true;
    }
  };

  // Requests on their way, until every call of theirs is answered.
  struct Batch {
    Requests requests;
    int unanswered = 0;
    bool lost = false;    // a call failed because the helper went
    bool failed = false;  // the helper answered a call with an error (said once a batch)
    unsigned shows = 0;   // the window's showsAsked when the batch was made
  };

  // What a fresh helper needs to build the window, and the requests waiting for it; shared with
  // the batch on its way.
  struct Window {
    Window(const ReportWindowLayout& layout, std::uint32_t id, std::weak_ptr<WindowHelper> helper)
        : layout(layout), id(id), helper(std::move(helper)) {}
    const ReportWindowLayout layout;
    const std::uint32_t id;
    const std::weak_ptr<WindowHelper> helper;
    std::string title;
    unsigned builtIn = 0;  // the helper generation that has the window; 0: none
    std::optional<std::array<int, 4>> placement;  // where the user last left it
    Requests next;
    bool sending = false;  // a batch is waiting for a helper or on its way to it
    guint later = 0;       // the idle source that sends what this turn of the loop asked for
    // Shown and not closed by the user since. A close the helper tells of while a show is on
    // its way was made before that show, which the helper answers after telling it.
    bool visible = false;
    unsigned showsAsked = 0;
    unsigned showsAnswered = 0;
  };

  // Remembers where the user leaves the window, for a helper started later, and that it is
  // closed. Heard for as long as this helper's object lives; the proxy drops a signal whose
  // arguments do not match.
  static void watchHidden(DvWindowHelper1* proxy, const std::shared_ptr<Window>& window) {
    g_signal_connect_data(
        proxy, "report-window-hidden", G_CALLBACK(onHidden), glib::newWeakRef(window),
        [](gpointer data, GClosure*) { glib::deleteWeakRef<Window>(data); }, GConnectFlags{});
  }
  static void onHidden(DvWindowHelper1*, guint id, gint x, gint y, gint width, gint height,
                       gpointer data) {
    auto window = glib::lockWeakRef<Window>(data);
    if (!window || id != window->id) return;
    window->placement = std::array{x, y, width, height};
    if (window->showsAnswered == window->showsAsked) window->visible = false;
  }

  // The layout, plus where the user left the window in an earlier helper.
  static GVariant* layoutWithPlacement(const Window& window) {
    if (!window.placement) return glib::layoutToVariant(window.layout);
    g_autoptr(GVariant) layout = g_variant_ref_sink(glib::layoutToVariant(window.layout));
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    GVariantIter entries;
    g_variant_iter_init(&entries, layout);
    for (;;) {
      g_autoptr(GVariant) entry = g_variant_iter_next_value(&entries);
      if (entry == nullptr) break;
      g_variant_builder_add_value(&builder, entry);
    }
    const auto& [x, y, width, height] = *window.placement;
    g_variant_builder_add(&builder, "{sv}", "placement",
                          g_variant_new("(iiii)", x, y, width, height));
    return g_variant_builder_end(&builder);
  }

  // Sends the waiting requests as one batch once a helper runs, unless a batch is already on
  // its way: its answer sends them then. Nothing is sent when no helper can be started.
  // Once the caller's turn of the main loop is over, so that the requests of one presentation
  // (title, text, scroll, show) go as one batch.
  static void later(const std::shared_ptr<Window>& window) {
    if (window->later != 0 || window->sending) return;
    window->later = g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          if (auto window = glib::lockWeakRef<Window>(data)) {
            window->later = 0;
            flush(window);
          }
          return G_SOURCE_REMOVE;
        },
        glib::newWeakRef(window), glib::deleteWeakRef<Window>);
  }

  static void flush(const std::shared_ptr<Window>& window) {
    const std::shared_ptr<WindowHelper> helper = window->helper.lock();
    if (!helper || window->sending || !window->next.any()) return;
    window->sending = true;
    helper->withConnection(
        [window, helper = helper.get()](DvWindowHelper1* proxy, unsigned generation) {
          // What has come in while the helper was starting goes too.
          auto batch = std::make_shared<Batch>();
          batch->requests = std::exchange(window->next, {});
          batch->shows = window->showsAsked;
          if (proxy == nullptr) {
            window->sending = false;
            return;
          }
          // The batch is answered when its last call is; a failed call counts as answered.
          auto answer = [&]() -> gpointer {
            ++batch->unanswered;
            return pending(*helper, [window, batch](const GError* error) {
              if (helperWent(error)) {
                batch->lost = true;
              } else if (error != nullptr && !std::exchange(batch->failed, true)) {
                // Refused by the helper: said once, and not asked for again; the window shows
                // what the helper took, or stays unshown.
                sayFailed(_("cannot update the report window"), error);
              }
              if (--batch->unanswered > 0) return;
              window->sending = false;
              window->showsAnswered = batch->shows;
              // Lost with a helper that went (crashed, or ended for not answering): asked
              // for again from the next one, once, unless newer requests replace it.
              if (batch->lost && !batch->requests.retry) window->next.takeOver(batch->requests);
              flush(window);
            });
          };
          const std::uint32_t id = window->id;
          Requests& requests = batch->requests;
          if (generation != window->builtIn) {
            watchHidden(proxy, window);
            dv_window_helper1_call_create_report_window(
                proxy, id, layoutWithPlacement(*window), kCall, kDefaultTimeout, nullptr,
                &onAnswer<dv_window_helper1_call_create_report_window_finish>, answer());
            requests.title = requests.title || !window->title.empty();
            window->builtIn = generation;
          }
          if (requests.title) {
            dv_window_helper1_call_set_report_title(
                proxy, id, window->title.c_str(), kCall, kDefaultTimeout, nullptr,
                &onAnswer<dv_window_helper1_call_set_report_title_finish>, answer());
          }
          if (requests.text.valid()) {
            // A copy goes; the batch keeps the text until it is answered, for a retry.
            int fd = ::fcntl(requests.text.get(), F_DUPFD_CLOEXEC, 3);
            if (fd < 0) fd = requests.text.release();
            const auto fds =
                glib::GObjectPtr<GUnixFDList>::adopt(g_unix_fd_list_new_from_array(&fd, 1));
            dv_window_helper1_call_set_report_text(proxy, id, g_variant_new_handle(0), kCall,
                                                   kDefaultTimeout, fds.get(), nullptr,
                                                   &onAnswer<finishSetReportText>, answer());
          }
          if (requests.scroll) {
            dv_window_helper1_call_scroll_report_to_beginning(
                proxy, id, kCall, kDefaultTimeout, nullptr,
                &onAnswer<dv_window_helper1_call_scroll_report_to_beginning_finish>, answer());
          }
          if (requests.show) {
            dv_window_helper1_call_show_report(proxy, id, kCall, kDefaultTimeout, nullptr,
                                               &onAnswer<dv_window_helper1_call_show_report_finish>,
                                               answer());
          }
          if (batch->unanswered == 0) {
            window->sending = false;
            window->showsAnswered = batch->shows;
          }
        });
  }

  std::shared_ptr<WindowHelper> helper_;
  std::shared_ptr<Window> window_;
};

class ReportWindowsProxy final : public ReportWindows {
 public:
  explicit ReportWindowsProxy(std::shared_ptr<WindowHelper> helper) : helper_(std::move(helper)) {}
  std::unique_ptr<ReportWindow> makeReportWindow(const ReportWindowLayout& layout) override {
    return std::make_unique<ReportWindowProxy>(helper_, layout, ++lastId_);
  }

 private:
  std::shared_ptr<WindowHelper> helper_;
  std::uint32_t lastId_ = 0;
};

class PasteboardProxy final : public Pasteboard {
 public:
  explicit PasteboardProxy(std::shared_ptr<WindowHelper> helper) : helper_(std::move(helper)) {}
  ~PasteboardProxy() override {
    if (pendingClear_ != 0) g_source_remove(pendingClear_);
  }
  PasteboardProxy(const PasteboardProxy&) = delete;
  PasteboardProxy& operator=(const PasteboardProxy&) = delete;

  // Only a running helper can hold our text; none is started to give up nothing. The clear goes
  // out once the caller's turn of the main loop is over, and not at all when text follows within
  // that turn (as a copy does): giving the selection up and taking it back leaves a moment in
  // which a paste already on its way to the helper is never answered, and the pasting
  // application waits out its whole selection timeout. Replacing the text leaves no such moment.
  void clearContents() override {
    if (pendingClear_ != 0) return;
    pendingClear_ = g_idle_add(
        +[](gpointer data) -> gboolean {
          auto* self = static_cast<PasteboardProxy*>(data);
          self->pendingClear_ = 0;
          self->helper_->ifRunning(
              [helper = self->helper_.get()](DvWindowHelper1* proxy, unsigned) {
                if (proxy == nullptr) return;
                dv_window_helper1_call_clear_clipboard(
                    proxy, kCall, kDefaultTimeout, nullptr,
                    &onAnswer<dv_window_helper1_call_clear_clipboard_finish>,
                    pending(*helper, unlessFailed(_("cannot clear the clipboard"))));
              });
          return G_SOURCE_REMOVE;
        },
        this);
  }

  void setString(const std::string& text) override {
    if (pendingClear_ != 0) {
      g_source_remove(pendingClear_);
      pendingClear_ = 0;
    }
    helper_->withConnection(
        [text = glib::validUtf8(text), helper = helper_.get()](DvWindowHelper1* proxy, unsigned) {
          if (proxy == nullptr) return;
          dv_window_helper1_call_set_clipboard_text(
              proxy, text.c_str(), kCall, kDefaultTimeout, nullptr,
              &onAnswer<dv_window_helper1_call_set_clipboard_text_finish>,
              pending(*helper, unlessFailed(_("cannot copy to the clipboard"))));
        });
  }

 private:
  std::shared_ptr<WindowHelper> helper_;
  guint pendingClear_ = 0;  // the idle source that sends a clear not yet overtaken by text
};

}  // namespace

std::unique_ptr<Alerts> makeAlertsProxy(std::shared_ptr<WindowHelper> helper) {
  return std::make_unique<AlertsProxy>(std::move(helper));
}
std::unique_ptr<ReportWindows> makeReportWindowsProxy(std::shared_ptr<WindowHelper> helper) {
  return std::make_unique<ReportWindowsProxy>(std::move(helper));
}
std::unique_ptr<Pasteboard> makePasteboardProxy(std::shared_ptr<WindowHelper> helper) {
  return std::make_unique<PasteboardProxy>(std::move(helper));
}

}  // namespace dv::platform::gio
