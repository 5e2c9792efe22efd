/*
 * Acts as a separate D-Bus client that reads a status notifier item and its exported menu, and
 * sends the menu events. Method calls go through call, which starts an asynchronous request and
 * waits in spinUntil until the callback has stored the reply. GVariants returned by call and
 * itemProperty belong to the caller, and the other methods turn them into plain C++ values and
 * release them. watchChanges is the passive side: its signal callback updates counters in the
 * client until it is called again or the client is destroyed.
 */
#include "support/desktop/dbus_menu_client.h"

#include <stdexcept>

#include "support/desktop/desktop_support.h"

namespace dv::platform::testing {
namespace {

constexpr const char* kItemPath = "/org/ayatana/NotificationItem/app_zavorido_DuruduzeVav";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";

// Turns one (ia{sv}av) node into an ExportedItem and recurses into its children, which have the
// same shape wrapped in variants. A property the sender leaves out keeps the initial value
// ExportedItem gives it.
ExportedItem parseItem(GVariant* item) {
  ExportedItem parsed;
  gint32 id = 0;
  GVariant* properties = nullptr;
  GVariant* children = nullptr;
  // The @ formats hand out new references to both containers, which is why each is unreferenced
  // below once it has been read.
  g_variant_get(item, "(i@a{sv}@av)", &id, &properties, &children);
  parsed.id = id;

  GVariantIter iter;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  g_variant_iter_init(&iter, properties);
  // The loop releases value on each step, and key is borrowed from the dictionary, so anything
  // kept must be copied inside the body. Leaving the loop early would leak the current value.
  while (g_variant_iter_loop(&iter, "{&sv}", &key, &value)) {
    std::string name = key;
    if (name == "type") parsed.type = g_variant_get_string(value, nullptr);
    if (name == "label") parsed.label = g_variant_get_string(value, nullptr);
    if (name == "enabled") parsed.enabled = g_variant_get_boolean(value);
    if (name == "visible") parsed.visible = g_variant_get_boolean(value);
    if (name == "toggle-type") parsed.toggleType = g_variant_get_string(value, nullptr);
    if (name == "toggle-state") parsed.toggleState = g_variant_get_int32(value);
    if (name == "children-display") parsed.childrenDisplay = g_variant_get_string(value, nullptr);
    if (name == "icon-data") {
      gsize size = 0;
      auto* bytes = static_cast<const unsigned char*>(
          g_variant_get_fixed_array(value, &size, sizeof(guchar)));
      // bytes points into value's own storage, so the data is copied before the loop moves on.
      parsed.iconData.assign(bytes, bytes + size);
    }
    if (name == "shortcut") {
      GVariantIter outer;
      GVariant* combination = nullptr;
      g_variant_iter_init(&outer, value);
      // A shortcut is a list of combinations, each a list of keys: [["Control", "q"]] becomes one
      // entry holding two strings.
      while (g_variant_iter_loop(&outer, "@as", &combination)) {
        std::vector<std::string> keys;
        GVariantIter inner;
        const gchar* part = nullptr;
        g_variant_iter_init(&inner, combination);
        while (g_variant_iter_loop(&inner, "&s", &part)) keys.emplace_back(part);
        parsed.shortcut.push_back(keys);
      }
    }
  }
  g_variant_unref(properties);

  g_variant_iter_init(&iter, children);
  GVariant* child = nullptr;
  while (g_variant_iter_loop(&iter, "v", &child)) parsed.children.push_back(parseItem(child));
  g_variant_unref(children);
  return parsed;
}

// Shared between call and its callback. Normally call deletes it after reading the result; once
// abandoned is set, that duty passes to the callback.
struct Pending {
  bool done = false;
  bool abandoned = false;
  GVariant* reply = nullptr;
  std::string error;
};

}  // namespace

DbusMenuClient::DbusMenuClient() {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (address != nullptr) {
    // Opens a private connection instead of the shared one from g_bus_get_sync, so this client has
    // a unique name of its own. The message bus flag makes GLib send the initial Hello that
    // obtains that name.
    connection_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
  }
  if (connection_ == nullptr) {
    // The text is copied before g_clear_error frees it. If the address lookup failed, error still
    // holds that reason, because no connection was attempted.
    std::string message = error != nullptr ? error->message : "no session bus";
    g_clear_error(&error);
    throw std::runtime_error("cannot connect to the session bus: " + message);
  }
}

DbusMenuClient::~DbusMenuClient() {
  // The subscription goes first because its callback holds a raw pointer to this client.
  if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(connection_, subscription_);
  g_dbus_connection_close_sync(connection_, nullptr, nullptr);
  g_object_unref(connection_);
}

// Gives the unique name of the process-wide shared session connection, not of connection_. Without
// a session bus the result is empty.
std::string DbusMenuClient::applicationBusName() {
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  return bus != nullptr ? g_dbus_connection_get_unique_name(bus) : "";
}

// On success the optional holds a non-null reply that the caller must unreference. On failure it
// is empty and error, if given, receives the message; on success error is left untouched. A
// floating parameters value is consumed by the call, so callers do not release it.
std::optional<GVariant*> DbusMenuClient::call(const std::string& bus, const std::string& path,
                                              const std::string& interface,
                                              const std::string& method, GVariant* parameters,
                                              std::string* error,
                                              std::chrono::milliseconds timeout) {
  // On the heap: when no reply comes in time, the late callback still has somewhere to land.
  auto* pending = new Pending;
  g_dbus_connection_call(
      connection_, bus.c_str(), path.c_str(), interface.c_str(), method.c_str(), parameters,
      nullptr, G_DBUS_CALL_FLAGS_NONE, static_cast<int>(timeout.count()), nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* pending = static_cast<Pending*>(data);
        GError* failure = nullptr;
        pending->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &failure);
        if (failure != nullptr) {
          pending->error = failure->message;
          g_error_free(failure);
        }
        // The waiting side has already returned, so nobody else will free the reply or the
        // Pending. The callback uses no member of the client and can therefore run after it is
        // gone.
        if (pending->abandoned) {
          if (pending->reply != nullptr) g_variant_unref(pending->reply);
          delete pending;
          return;
        }
        pending->done = true;
      },
      pending);
  // GLib ends the call itself after timeout and reports that through the callback. The extra ten
  // seconds leave room for that report: a timeout of 2 seconds waits up to 12.
  spinUntil([&] { return pending->done; }, timeout + std::chrono::seconds(10));
  if (!pending->done) {
    pending->abandoned = true;
    if (error != nullptr) *error = "no reply";
    return std::nullopt;
  }
  GVariant* reply = pending->reply;
  if (reply == nullptr && error != nullptr) *error = pending->error;
  delete pending;
  if (reply == nullptr) return std::nullopt;
  return reply;
}

std::optional<GVariant*> DbusMenuClient::itemProperty(const std::string& bus,
                                                      const std::string& property) {
  auto reply = call(bus, kItemPath, "org.freedesktop.DBus.Properties", "Get",
                    g_variant_new("(ss)", kItemInterface, property.c_str()));
  if (!reply) return std::nullopt;
  GVariant* value = nullptr;
  // Unwraps the variant that Get returns. value is a reference of its own, so it outlives the
  // reply and passes to the caller.
  g_variant_get(*reply, "(v)", &value);
  g_variant_unref(*reply);
  return value;
}

std::optional<std::string> DbusMenuClient::itemStringProperty(const std::string& bus,
                                                              const std::string& property) {
  auto value = itemProperty(bus, property);
  if (!value) return std::nullopt;
  std::optional<std::string> text;
  // Object paths are accepted beside strings because Menu may be published as either. Any other
  // type gives nullopt, just like a failed call.
  if (g_variant_is_of_type(*value, G_VARIANT_TYPE_STRING) ||
      g_variant_is_of_type(*value, G_VARIANT_TYPE_OBJECT_PATH)) {
    text = g_variant_get_string(*value, nullptr);
  }
  g_variant_unref(*value);
  return text;
}

std::optional<ToolTip> DbusMenuClient::itemToolTip(const std::string& bus) {
  auto value = itemProperty(bus, "ToolTip");
  if (!value) return std::nullopt;
  std::optional<ToolTip> tip;
  if (g_variant_is_of_type(*value, G_VARIANT_TYPE("(sa(iiay)ss)"))) {
    const gchar* icon = nullptr;
    const gchar* title = nullptr;
    const gchar* description = nullptr;
    // The null pointer skips the pixmap array. The & strings are borrowed from value, so the
    // ToolTip must copy them before value is released.
    g_variant_get(*value, "(&s@a(iiay)&s&s)", &icon, nullptr, &title, &description);
    tip = ToolTip{icon, title, description};
  }
  g_variant_unref(*value);
  return tip;
}

// A failed call and an empty list both give an empty vector.
std::vector<std::string> DbusMenuClient::busNames() {
  std::vector<std::string> names;
  auto reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                    "ListNames", nullptr);
  if (!reply) return names;
  GVariantIter* iter = nullptr;
  g_variant_get(*reply, "(as)", &iter);
  const gchar* name = nullptr;
  while (g_variant_iter_loop(iter, "&s", &name)) names.emplace_back(name);
  g_variant_iter_free(iter);
  g_variant_unref(*reply);
  return names;
}

std::vector<std::string> DbusMenuClient::registeredItems() {
  std::vector<std::string> items;
  // itemProperty cannot serve here, as it is tied to the item's path and interface while this
  // property belongs to the watcher.
  auto reply =
      call("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
           "org.freedesktop.DBus.Properties", "Get",
           g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems"));
  if (!reply) return items;
  GVariant* value = nullptr;
  g_variant_get(*reply, "(v)", &value);
  GVariantIter iter;
  const gchar* item = nullptr;
  g_variant_iter_init(&iter, value);
  while (g_variant_iter_loop(&iter, "&s", &item)) items.emplace_back(item);
  g_variant_unref(value);
  g_variant_unref(*reply);
  return items;
}

std::optional<std::string> DbusMenuClient::menuPath(const std::string& bus) {
  return itemStringProperty(bus, "Menu");
}

std::optional<Layout> DbusMenuClient::layout(const std::string& bus, const std::string& menu) {
  const gchar* none[] = {nullptr};
  // Asks for the tree below item 0, the root, with -1 for unlimited depth. The array holds only
  // its terminator, so the list of property names is empty, which requests all of them.
  auto reply = call(bus, menu, kMenuInterface, "GetLayout", g_variant_new("(ii^as)", 0, -1, none));
  if (!reply) return std::nullopt;
  Layout layout;
  guint32 revision = 0;
  GVariant* root = nullptr;
  g_variant_get(*reply, "(u@(ia{sv}av))", &revision, &root);
  layout.revision = revision;
  layout.root = parseItem(root);
  g_variant_unref(root);
  g_variant_unref(*reply);
  return layout;
}

bool DbusMenuClient::event(const std::string& bus, const std::string& menu, int id,
                           const std::string& name) {
  auto reply = call(bus, menu, kMenuInterface, "Event",
                    g_variant_new("(isvu)", id, name.c_str(), g_variant_new_int32(0), 0u));
  if (reply) g_variant_unref(*reply);
  // True means the call was answered without an error, not that the menu acted on the event.
  return reply.has_value();
}

// The content of the reply is dropped, so the result says just that the menu answered.
bool DbusMenuClient::aboutToShow(const std::string& bus, const std::string& menu, int id) {
  auto reply = call(bus, menu, kMenuInterface, "AboutToShow", g_variant_new("(i)", id));
  if (reply) g_variant_unref(*reply);
  return reply.has_value();
}

bool DbusMenuClient::aboutToShowGroup(const std::string& bus, const std::string& menu,
                                      const std::vector<int>& ids) {
  GVariantBuilder builder;
  // The explicit type lets an empty ids produce a valid empty array. g_variant_new then consumes
  // the builder, so it needs no clearing.
  g_variant_builder_init(&builder, G_VARIANT_TYPE("ai"));
  for (int id : ids) g_variant_builder_add(&builder, "i", id);
  auto reply = call(bus, menu, kMenuInterface, "AboutToShowGroup", g_variant_new("(ai)", &builder));
  if (reply) g_variant_unref(*reply);
  return reply.has_value();
}

bool DbusMenuClient::emitSignal(const std::string& path, const std::string& interface,
                                const std::string& name) {
  const bool sent =
      g_dbus_connection_emit_signal(connection_, nullptr, path.c_str(), interface.c_str(),
                                    name.c_str(), nullptr, nullptr) == TRUE;
  // Emitting only queues the message; the flush makes sure it has been written out before true is
  // returned.
  return sent && g_dbus_connection_flush_sync(connection_, nullptr, nullptr) == TRUE;
}

// Starts counting afresh and replaces an earlier watch, so one menu is watched at a time.
void DbusMenuClient::watchChanges(const std::string& bus, const std::string& menu) {
  if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(connection_, subscription_);
  changeSignals_ = 0;
  layoutParents_.clear();
  subscription_ = g_dbus_connection_signal_subscribe(
      connection_, bus.c_str(), kMenuInterface, nullptr, menu.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
         GVariant* parameters, gpointer data) {
        auto* self = static_cast<DbusMenuClient*>(data);
        std::string name = signal;
        // Both signals count as a change, but only a well-formed LayoutUpdated records its parent.
        // ItemsPropertiesUpdated followed by LayoutUpdated (7, 3) leaves changeSignals_ at 2 and
        // layoutParents_ holding just 3.
        if (name == "LayoutUpdated" || name == "ItemsPropertiesUpdated") ++self->changeSignals_;
        if (name == "LayoutUpdated" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ui)"))) {
          guint32 revision = 0;
          gint32 parent = 0;
          g_variant_get(parameters, "(ui)", &revision, &parent);
          self->layoutParents_.push_back(parent);
        }
      },
      this, nullptr);
}

// Searches depth first, testing an item before its children, and returns the first exact match, so
// a label deep in an early submenu wins over the same label in a later sibling. The pointer leads
// into root's tree and is valid only while that tree lives unchanged.
const ExportedItem* findByLabel(const ExportedItem& root, const std::string& label) {
  if (root.label == label) return &root;
  for (const ExportedItem& child : root.children) {
    if (const ExportedItem* found = findByLabel(child, label)) return found;
  }
  return nullptr;
}

}  // namespace dv::platform::testing
