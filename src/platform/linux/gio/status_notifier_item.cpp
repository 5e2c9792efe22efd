// The item speaks the StatusNotifierItem protocol as the desktop's hosts read it: Qt/KDE-style
// hosts use IconName, IconThemePath and ToolTip; the Ayatana indicator service (xfce4-panel and
// others) adds the label properties. Every icon is a themed name found in IconThemePath, which
// also works from an uninstalled build tree; the same icon goes as pixmaps too, for hosts that
// cannot find or draw the name (no SVG loader, a host in a sandbox).
//
// Registration passes the object path, not a bus name: the watcher takes the caller's unique
// name as the item's service, so no well-known name needs owning.

#include "platform/linux/gio/status_notifier_item.h"

#include <utility>

#include "build_info.h"
#include "i18n/i18n.h"
#include "platform/posix/diagnostics.h"

namespace dv::platform::gio {
namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr guint kNoHostSeconds = 5;
// One unlock brings up to four signals over two buses, a few milliseconds apart; they make one
// announcement, soon after the first.
constexpr guint kAnnounceAgainMs = 250;

constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="IconAccessibleDesc" type="s" access="read"/>
    <property name="AttentionAccessibleDesc" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <property name="XAyatanaLabel" type="s" access="read"/>
    <property name="XAyatanaLabelGuide" type="s" access="read"/>
    <property name="XAyatanaOrderingIndex" type="u" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <method name="XAyatanaSecondaryActivate"><arg name="timestamp" type="u" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
    <signal name="NewIconThemePath"><arg name="icon_theme_path" type="s"/></signal>
    <signal name="XAyatanaNewLabel"><arg name="label" type="s"/><arg name="guide" type="s"/></signal>
  </interface>
</node>)xml";

// Plain words, for someone who has never heard of a status-notifier watcher. Translated where
// they are shown.
constexpr const char* kNoHostLine =
    // TRANSLATORS: a line on standard error, after the program's name.
    N_("no status-bar host is running, so the status item cannot be shown yet; it "
       "will appear as soon as one starts");
// TRANSLATORS: a desktop notification's title, when no panel shows application items.
constexpr const char* kNoHostSummary = N_("Duruduze Vav is running without its status-bar item");
constexpr const char* kNoHostBody =
    // TRANSLATORS: the same notification's text; keep the package name as it is.
    N_("Your desktop has no status bar that shows application items right now. Duruduze Vav "
       "keeps running and its item appears as soon as one starts. On GNOME, install and turn on "
       "the AppIndicator extension (package gnome-shell-extension-appindicator), then log in "
       "again.");

GDBusInterfaceInfo* interfaceInfo() {
  // Parsed once and kept for the process's life: the item is exported for all of it.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return node->interfaces[0];
}

GVariant* noPixmaps() {
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

GVariant* pixmapsOf(const std::shared_ptr<const IconPixmaps>& pixmaps) {
  if (!pixmaps || pixmaps->empty()) return noPixmaps();
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  for (const IconPixmap& pixmap : *pixmaps) {
    GVariant* bytes =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmap.argb.data(), pixmap.argb.size(), 1);
    g_variant_builder_add(&builder, "(ii@ay)", pixmap.width, pixmap.height, bytes);
  }
  return g_variant_builder_end(&builder);
}

}  // namespace

// The path AppIndicator used for the same id, so that nothing a host remembers changes.
std::string StatusNotifierItem::objectPathFor(const std::string& id) {
  std::string path = "/org/ayatana/NotificationItem/";
  for (char c : id) {
    bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    path += allowed ? c : '_';
  }
  return path;
}

StatusNotifierItem::StatusNotifierItem(GDBusConnection* bus, Description description)
    : bus_(glib::GObjectPtr<GDBusConnection>::retain(bus)),
      description_(std::move(description)),
      path_(objectPathFor(description_.id)),
      toolTipTitle_(description_.title),
      cancellable_(glib::GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {
  if (!bus_) return;
  static const GDBusInterfaceVTable vtable = {onMethodCall, onGetProperty, nullptr, {}};
  g_autoptr(GError) error = nullptr;
  registration_ = g_dbus_connection_register_object(bus_.get(), path_.c_str(), interfaceInfo(),
                                                    &vtable, this, nullptr, &error);
  if (registration_ == 0) {
    posix::writeDiagnosticLine(
        build::kProgramName,
        std::string(_("cannot export the status item")) + ": " + error->message);
  }
  watch_ = g_bus_watch_name_on_connection(bus_.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                          onWatcherAppeared, onWatcherVanished, this, nullptr);
  noHostTimer_ = g_timeout_add_seconds(kNoHostSeconds, onNoHostTimer, this);
  // From any sender: GNOME's extension announces its host before it owns the watcher's name.
  hostRegistered_ = g_dbus_connection_signal_subscribe(
      bus_.get(), nullptr, kWatcherName, "StatusNotifierHostRegistered", kWatcherPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, onHostRegistered, this, nullptr);
  unlock_ = std::make_unique<SessionUnlockWatch>(bus_.get(), [this] {
    ++hostsEpoch_;
    announceAgain();
  });
}

StatusNotifierItem::~StatusNotifierItem() {
  g_cancellable_cancel(cancellable_.get());
  unlock_.reset();
  if (hostRegistered_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), hostRegistered_);
  if (announceTimer_ != 0) g_source_remove(announceTimer_);
  if (noHostTimer_ != 0) g_source_remove(noHostTimer_);
  if (watch_ != 0) g_bus_unwatch_name(watch_);
  if (registration_ != 0) g_dbus_connection_unregister_object(bus_.get(), registration_);
}

void StatusNotifierItem::setIcon(const std::string& iconName,
                                 std::shared_ptr<const IconPixmaps> pixmaps) {
  if (iconName == icon_ && pixmaps == pixmaps_) return;
  icon_ = iconName;
  pixmaps_ = std::move(pixmaps);
  emit("NewIcon");
  emit("NewAttentionIcon");
  emit("NewToolTip");  // the tooltip carries the icon too
}

void StatusNotifierItem::setNeedsAttention(bool needsAttention) {
  if (needsAttention == needsAttention_) return;
  needsAttention_ = needsAttention;
  emit("NewStatus", g_variant_new("(s)", statusText()));
}

void StatusNotifierItem::setLabel(const std::string& label, const std::string& guide) {
  if (label == label_ && guide == guide_) return;
  label_ = label;
  guide_ = guide;
  emit("XAyatanaNewLabel", g_variant_new("(ss)", label_.c_str(), guide_.c_str()));
}

void StatusNotifierItem::setToolTip(const std::string& title, const std::string& text) {
  if (title == toolTipTitle_ && text == toolTip_) return;
  toolTipTitle_ = title;
  toolTip_ = text;
  emit("NewToolTip");
}

void StatusNotifierItem::announceAgain() {
  if (announceTimer_ == 0) announceTimer_ = g_timeout_add(kAnnounceAgainMs, onAnnounceAgain, this);
}

gboolean StatusNotifierItem::onAnnounceAgain(gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  self->announceTimer_ = 0;
  self->emit("XAyatanaNewLabel", g_variant_new("(ss)", self->label_.c_str(), self->guide_.c_str()));
  self->emit("NewIcon");
  self->emit("NewToolTip");
  return G_SOURCE_REMOVE;
}

void StatusNotifierItem::onHostRegistered(GDBusConnection*, const gchar*, const gchar*,
                                          const gchar*, const gchar*, GVariant*, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  ++self->hostsEpoch_;
  self->announceAgain();
}

void StatusNotifierItem::emit(const char* signal, GVariant* parameters) {
  if (registration_ == 0) {
    // Not sent: the floating reference is taken, and dropped with the holder.
    g_autoptr(GVariant) dropped = parameters != nullptr ? g_variant_ref_sink(parameters) : nullptr;
    return;
  }
  g_dbus_connection_emit_signal(bus_.get(), nullptr, path_.c_str(), kItemInterface, signal,
                                parameters, nullptr);
}

// What a screen reader says for the icon: the tooltip text's first line names the application and
// the health the icon shows. GNOME's extension asks for it at every NewIcon and logs an error when
// the property is missing.
std::string StatusNotifierItem::accessibleDescription() const {
  const std::string firstLine = toolTip_.substr(0, toolTip_.find('\n'));
  return firstLine.empty() ? description_.title : firstLine;
}

const char* StatusNotifierItem::statusText() const {
  return needsAttention_ ? "NeedsAttention" : "Active";
}

GVariant* StatusNotifierItem::property(const std::string& name) const {
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(description_.id.c_str());
  if (name == "Title") return g_variant_new_string(description_.title.c_str());
  if (name == "Status") return g_variant_new_string(statusText());
  if (name == "WindowId") return g_variant_new_int32(0);
  if (name == "IconThemePath") return g_variant_new_string(description_.iconThemePath.c_str());
  if (name == "IconName") return g_variant_new_string(icon_.c_str());
  if (name == "AttentionIconName") return g_variant_new_string(icon_.c_str());
  if (name == "OverlayIconName" || name == "AttentionMovieName") return g_variant_new_string("");
  if (name == "IconAccessibleDesc" || name == "AttentionAccessibleDesc") {
    return g_variant_new_string(accessibleDescription().c_str());
  }
  if (name == "IconPixmap" || name == "AttentionIconPixmap") return pixmapsOf(pixmaps_);
  if (name == "OverlayIconPixmap") return noPixmaps();
  if (name == "ToolTip") {
    return g_variant_new("(s@a(iiay)ss)", icon_.c_str(), noPixmaps(), toolTipTitle_.c_str(),
                         toolTip_.c_str());
  }
  if (name == "ItemIsMenu") return g_variant_new_boolean(TRUE);
  if (name == "Menu") return g_variant_new_object_path(description_.menuPath.c_str());
  if (name == "XAyatanaLabel") return g_variant_new_string(label_.c_str());
  if (name == "XAyatanaLabelGuide") return g_variant_new_string(guide_.c_str());
  if (name == "XAyatanaOrderingIndex") return g_variant_new_uint32(0);
  return nullptr;
}

GVariant* StatusNotifierItem::onGetProperty(GDBusConnection*, const gchar*, const gchar*,
                                            const gchar*, const gchar* name, GError** error,
                                            gpointer data) {
  GVariant* value = static_cast<StatusNotifierItem*>(data)->property(name);
  if (value == nullptr) {
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", name);
  }
  return value;
}

// The menu is the item (ItemIsMenu), and it has nothing to activate: Activate and
// SecondaryActivate are left out of the interface, so the bus answers them with UnknownMethod,
// as it does for a menu-only Ayatana indicator. Hosts read that as "open the menu": Plasma opens
// it on a left click only when Activate fails, and GNOME's extension then stops waiting for a
// double click. The methods that remain answer, doing nothing: a host that calls ContextMenu
// anyway opens the exported menu by itself, and GNOME logs a critical when
// XAyatanaSecondaryActivate (its middle click) fails.
void StatusNotifierItem::onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                      const gchar*, GVariant*, GDBusMethodInvocation* invocation,
                                      gpointer) {
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

void StatusNotifierItem::onWatcherAppeared(GDBusConnection*, const gchar*, const gchar*,
                                           gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  self->watcherPresent_ = true;
  ++self->hostsEpoch_;
  if (self->registration_ == 0) return;
  g_dbus_connection_call(self->bus_.get(), kWatcherName, kWatcherPath, kWatcherName,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", self->path_.c_str()),
                         nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, self->cancellable_.get(),
                         onRegistered, self);
}

void StatusNotifierItem::onWatcherVanished(GDBusConnection*, const gchar*, gpointer data) {
  static_cast<StatusNotifierItem*>(data)->watcherPresent_ = false;
}

// `data` is the item unless the call was cancelled, which the destructor does first.
void StatusNotifierItem::onRegistered(GObject* source, GAsyncResult* result, gpointer) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply =
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply != nullptr) return;
  // A watcher that went away again before answering: its successor's owner change registers.
  if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    posix::writeDiagnosticLine(
        build::kProgramName,
        std::string(_("the status-bar host refused the item")) + ": " + error->message);
  }
}

gboolean StatusNotifierItem::onNoHostTimer(gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  self->noHostTimer_ = 0;
  if (!self->watcherPresent_) self->tellNoHost();
  return G_SOURCE_REMOVE;
}

void StatusNotifierItem::tellNoHost() {
  posix::writeDiagnosticLine(build::kProgramName, _(kNoHostLine));
  const gchar* const noActions[] = {nullptr};
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // Fire and forget: without a notification server the stderr line is all there is.
  g_dbus_connection_call(bus_.get(), "org.freedesktop.Notifications",
                         "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                         "Notify",
                         g_variant_new("(susss^asa{sv}i)", description_.title.c_str(), 0u,
                                       description_.notificationIcon.c_str(), _(kNoHostSummary),
                                       _(kNoHostBody), noActions, &hints, -1),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

}  // namespace dv::platform::gio
