/*
 * Converts a report window's layout to and from a string-keyed variant dictionary. Two tables pair
 * each key with a member pointer, and both directions walk them, so an entry added there is
 * written and read alike. The white levels of the two colours sit outside the tables, and each
 * function names their keys itself.
 */
#include "platform/linux/glib/window_layout.h"

#include <utility>

namespace dv::platform::glib {
namespace {

using Layout = ReportWindowLayout;

constexpr std::pair<const char*, bool Layout::*> kFlags[] = {
    {"titled", &Layout::titled},
    {"closable", &Layout::closable},
    {"resizable", &Layout::resizable},
    {"hidesOnClose", &Layout::hidesOnClose},
    {"verticalScroller", &Layout::verticalScroller},
    {"horizontalScroller", &Layout::horizontalScroller},
    {"editable", &Layout::editable},
    {"monospaced", &Layout::monospaced},
    {"wrapsAtViewWidth", &Layout::wrapsAtViewWidth},
};

// Each value crosses as a double ("d"); a member of another type needs its own table.
constexpr std::pair<const char*, double Layout::*> kSizes[] = {
    {"width", &Layout::width},
    {"height", &Layout::height},
    {"insetHorizontal", &Layout::insetHorizontal},
    {"insetVertical", &Layout::insetVertical},
    {"fontSize", &Layout::fontSize},
};

}  // namespace

GVariant* layoutToVariant(const ReportWindowLayout& layout) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  for (const auto& [name, flag] : kFlags) {
    g_variant_builder_add(&builder, "{sv}", name, g_variant_new_boolean(layout.*flag));
  }
  for (const auto& [name, size] : kSizes) {
    g_variant_builder_add(&builder, "{sv}", name, g_variant_new_double(layout.*size));
  }
  g_variant_builder_add(&builder, "{sv}", "background",
                        g_variant_new_double(layout.background.white));
  g_variant_builder_add(&builder, "{sv}", "text", g_variant_new_double(layout.text.white));
  return g_variant_builder_end(&builder);
}

ReportWindowLayout layoutFromVariant(GVariant* dictionary) {
  Layout layout;
  for (const auto& [name, flag] : kFlags) {
    gboolean value = FALSE;
    // Read through a gboolean, because "b" stores an int-sized value, which would overrun a bool
    // member.
    if (g_variant_lookup(dictionary, name, "b", &value)) layout.*flag = value != FALSE;
  }
  for (const auto& [name, size] : kSizes) {
    // A failed lookup leaves its target untouched, so the default already in `layout` stands.
    g_variant_lookup(dictionary, name, "d", &(layout.*size));
  }
  g_variant_lookup(dictionary, "background", "d", &layout.background.white);
  g_variant_lookup(dictionary, "text", "d", &layout.text.white);
  return layout;
}

}  // namespace dv::platform::glib
