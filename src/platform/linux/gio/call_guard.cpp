#include "platform/linux/gio/call_guard.h"

#include "platform/glibc_malloc.h"

#if DV_GLIBC_MALLOC
#include <malloc.h>
#endif

#include <atomic>
#include <cstring>
#include <string>
#include <utility>

namespace dv::platform::gio {
namespace {

constexpr const char* kRefusal = "org.freedesktop.DBus.Error.LimitsExceeded";

bool isStringLike(const GVariantType* type) {
  return g_variant_type_equal(type, G_VARIANT_TYPE_STRING) ||
         g_variant_type_equal(type, G_VARIANT_TYPE_OBJECT_PATH) ||
         g_variant_type_equal(type, G_VARIANT_TYPE_SIGNATURE);
}

// Every container's size is read before its children are, so an array of a million entries
// costs one look, and the whole walk at most kMaxValues steps (`budget` is what is left). The
// message thread built `value` and nobody else holds it yet.
bool withinBounds(GVariant* value, std::size_t& budget) {
  if (budget == 0) return false;
  --budget;
  const GVariantType* type = g_variant_get_type(value);
  if (isStringLike(type)) {
    gsize length = 0;
    g_variant_get_string(value, &length);
    return length <= CallGuard::kMaxStringBytes;
  }
  if (g_variant_type_is_basic(type)) return true;
  const gsize count = g_variant_n_children(value);
  if (count > CallGuard::kMaxElements) return false;
  if (g_variant_type_is_array(type)) {
    // Numbers and the like need no look inside; they count as values all the same.
    const GVariantType* element = g_variant_type_element(type);
    if (g_variant_type_is_basic(element) && !isStringLike(element)) {
      if (count > budget) return false;
      budget -= count;
      return true;
    }
  }
  for (gsize i = 0; i < count; ++i) {
    g_autoptr(GVariant) child = g_variant_get_child_value(value, i);
    if (!withinBounds(child, budget)) return false;
  }
  return true;
}

bool isAtOrBelow(const char* path, const std::string& guarded) {
  const std::size_t length = guarded.size();
  return std::strncmp(path, guarded.c_str(), length) == 0 &&
         (path[length] == '\0' || path[length] == '/');
}

// GDBus built the whole call before the filter saw it, and frees it only once the filter has
// returned: the memory is handed back from the message thread's own loop right after. glibc
// keeps freed memory unless asked; malloc_trim returns the free pages of every arena. One trim
// at a time, however many calls are refused meanwhile.
void releaseFreedMemory() {
#if DV_GLIBC_MALLOC
  static std::atomic<bool> pending{false};
  if (pending.exchange(true)) return;
  g_autoptr(GSource) source = g_idle_source_new();
  g_source_set_callback(
      source,
      [](gpointer) -> gboolean {
        pending = false;
        ::malloc_trim(0);
        return G_SOURCE_REMOVE;
      },
      nullptr, nullptr);
  g_source_attach(source, g_main_context_get_thread_default());
#endif
}

// Runs on the connection's message thread, for every message in and out.
GDBusMessage* filter(GDBusConnection* bus, GDBusMessage* message, gboolean incoming,
                     gpointer data) {
  if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
    return message;
  }
  const char* path = g_dbus_message_get_path(message);
  if (path == nullptr || !isAtOrBelow(path, *static_cast<const std::string*>(data))) {
    return message;
  }
  GVariant* arguments = g_dbus_message_get_body(message);
  std::size_t budget = CallGuard::kMaxValues;
  if (arguments == nullptr || withinBounds(arguments, budget)) return message;
  if ((g_dbus_message_get_flags(message) & G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED) == 0) {
    g_autoptr(GDBusMessage) refusal = g_dbus_message_new_method_error_literal(
        message, kRefusal, "the call's arguments are larger than this object accepts");
    g_dbus_connection_send_message(bus, refusal, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
  }
  // The filter owns the message: dropping it here is what keeps it from being dispatched.
  g_object_unref(message);
  releaseFreedMemory();
  return nullptr;
}

}  // namespace

CallGuard::CallGuard(GDBusConnection* bus, std::string path)
    : bus_(glib::GObjectPtr<GDBusConnection>::retain(bus)) {
  if (!bus_) return;
  // The filter may still be running on the message thread after it is removed; GDBus frees the
  // path once it no longer can be.
  filter_ =
      g_dbus_connection_add_filter(bus_.get(), filter, new std::string(std::move(path)),
                                   [](gpointer data) { delete static_cast<std::string*>(data); });
}

CallGuard::~CallGuard() {
  if (filter_ != 0) g_dbus_connection_remove_filter(bus_.get(), filter_);
}

}  // namespace dv::platform::gio
