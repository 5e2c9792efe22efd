#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/gio/session_unlock.h"
#include "platform/linux/glib/gobject_ptr.h"

namespace dv::platform::gio {

// One size of an icon as a host draws pixmaps: width × height pixels, ARGB32 in network byte
// order (A, R, G, B bytes), rows from the top.
struct IconPixmap {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::string argb;
};
using IconPixmaps = std::vector<IconPixmap>;

// One org.kde.StatusNotifierItem exported on a bus connection, with the Ayatana label
// properties, registered with the org.kde.StatusNotifierWatcher whenever that name gets an owner
// (at start and after every restart of the panel's watcher). The item stays exported the whole
// time, so a host that finds it by itself needs no registration. Change signals go out only when
// a value changed. Main thread only.
//
// Label, icon and tooltip are announced again, unchanged, when the session comes back from the
// lock screen and when a host registers with the watcher: GNOME's AppIndicator extension, which
// is re-enabled after every unlock, may lose the label until one is announced.
//
// When no watcher owns its name a few seconds after construction, the user is told once per run:
// one line on stderr and one desktop notification (none when no notification server answers).
class StatusNotifierItem {
 public:
  struct Description {
    std::string id;                // also the last part of the object path
    std::string title;             // the application's name
    std::string iconThemePath;     // where the host looks up the icon names first; may be empty
    std::string menuPath;          // the exported dbusmenu's object path
    std::string notificationIcon;  // a file or themed name for the no-host notification
  };

  // `bus` stays referenced for the item's life; without one (null) the item is not exported.
  StatusNotifierItem(GDBusConnection* bus, Description description);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // Also the attention icon, so a host that shows the attention icon shows the same state.
  // `pixmaps` (may be null) are the same icon for hosts that draw pixmaps instead of names.
  void setIcon(const std::string& iconName, std::shared_ptr<const IconPixmaps> pixmaps = nullptr);
  // Status "NeedsAttention" instead of "Active": hosts that hide quiet items bring it forward.
  void setNeedsAttention(bool needsAttention);
  // The text next to the icon and its width guide (hosts that show labels).
  void setLabel(const std::string& label, const std::string& guide);
  // The tooltip's title and the text under it (every host that shows tooltips). Until the first
  // call the title is the application's name.
  void setToolTip(const std::string& title, const std::string& text);

  // Where the item with `id` is exported.
  static std::string objectPathFor(const std::string& id);

  // Counts the times the hosts may have started over with nothing of ours: a host registered,
  // the item was registered with a watcher, or the session came back from the lock screen.
  // Whatever a host fetched before may be gone once it changes.
  std::uint64_t hostsEpoch() const { return hostsEpoch_; }

 private:
  static void onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                           const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                           gpointer data);
  static GVariant* onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* property, GError** error, gpointer data);
  static void onWatcherAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer data);
  static void onWatcherVanished(GDBusConnection*, const gchar*, gpointer data);
  static void onRegistered(GObject* source, GAsyncResult* result, gpointer data);
  static gboolean onNoHostTimer(gpointer data);
  static void onHostRegistered(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar*, GVariant*, gpointer data);
  static gboolean onAnnounceAgain(gpointer data);

  GVariant* property(const std::string& name) const;
  std::string accessibleDescription() const;
  const char* statusText() const;
  void emit(const char* signal, GVariant* parameters = nullptr);
  void tellNoHost();
  void announceAgain();

  glib::GObjectPtr<GDBusConnection> bus_;
  Description description_;
  std::string path_;
  std::string icon_;
  std::shared_ptr<const IconPixmaps> pixmaps_;
  std::string label_;
  std::string guide_;
  std::string toolTipTitle_;
  std::string toolTip_;
  bool needsAttention_ = false;
  guint registration_ = 0;
  guint watch_ = 0;
  guint noHostTimer_ = 0;
  bool watcherPresent_ = false;
  glib::GObjectPtr<GCancellable> cancellable_;
  guint hostRegistered_ = 0;
  guint announceTimer_ = 0;
  std::uint64_t hostsEpoch_ = 0;
  std::unique_ptr<SessionUnlockWatch> unlock_;
};

}  // namespace dv::platform::gio
