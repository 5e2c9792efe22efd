/*
 * Drives the application's tray menu from outside, with D-Bus calls, and turns what it exports
 * into text that tests can compare. Waiting for the item must come first: it stores the bus name
 * and menu path that the later calls use, and until then the readers return nothing. Clicking
 * opens the menu, walks the layout by visible label and sends the event by id, since ids are what
 * the protocol accepts. Row icons arrive as PNG bytes and are named by comparing their pixels with
 * the icon files in the resources directory.
 */
#include "panel.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <utility>

#include "support/desktop/desktop_support.h"

namespace dv::e2e {
namespace {

using dv::platform::testing::spinUntil;

// Each name is also part of a file name, menu-<name>.png, and the first whose pixels match wins.
constexpr const char* kDots[] = {"green", "yellow", "red", "secondary", "label"};

// Returns a reference the caller must release, or null when the bytes do not decode.
GdkPixbuf* decodePng(const std::vector<unsigned char>& bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader owns its pixbuf and drops it when released below; this extra reference keeps the
    // image alive for the caller.
    if (pixbuf != nullptr) g_object_ref(pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return pixbuf;
}

// Same size and the same pixels (alpha included), whatever the rowstride.
bool samePixels(GdkPixbuf* a, GdkPixbuf* b) {
  if (gdk_pixbuf_get_width(a) != gdk_pixbuf_get_width(b) ||
      gdk_pixbuf_get_height(a) != gdk_pixbuf_get_height(b) ||
      gdk_pixbuf_get_n_channels(a) != gdk_pixbuf_get_n_channels(b) ||
      gdk_pixbuf_get_bits_per_sample(a) != gdk_pixbuf_get_bits_per_sample(b)) {
    return false;
  }
  // Bytes of pixel data in a row, at GdkPixbuf's 8 bits per sample: 16 pixels with 4 channels give
  // 64. Padding beyond that has no defined content and must stay out of the comparison.
  const int width = gdk_pixbuf_get_width(a) * gdk_pixbuf_get_n_channels(a);
  for (int y = 0; y < gdk_pixbuf_get_height(a); ++y) {
    const guchar* rowA = gdk_pixbuf_read_pixels(a) + y * gdk_pixbuf_get_rowstride(a);
    const guchar* rowB = gdk_pixbuf_read_pixels(b) + y * gdk_pixbuf_get_rowstride(b);
    if (std::memcmp(rowA, rowB, static_cast<std::size_t>(width)) != 0) return false;
  }
  return true;
}

// Keys are joined by "+" and combinations by ",": {{"Control", "k"}} becomes "Ctrl+K". Names
// longer than one character, other than "Control", pass unchanged.
std::string shortcutText(const std::vector<std::vector<std::string>>& shortcut) {
  std::string text;
  for (const auto& combination : shortcut) {
    if (!text.empty()) text += ",";
    std::string keys;
    for (const std::string& key : combination) {
      if (!keys.empty()) keys += "+";
      keys += key == "Control"  ? "Ctrl"
              : key.size() == 1 ? std::string(1, char(std::toupper(key[0])))
                                : key;
    }
    text += keys;
  }
  return text;
}

}  // namespace

Panel::Panel(pid_t application, std::string resources)
    : application_(application), resources_(std::move(resources)) {}

// Other programs may have items on the same watcher, so each entry's bus name is resolved to a
// process id and compared with the application's.
bool Panel::findItem() {
  for (const std::string& entry : client_.registeredItems()) {
    // An entry is a bus name followed by an object path: ":1.52/org/item" gives ":1.52". Without a
    // slash the whole entry is taken as the name.
    const std::string bus = entry.substr(0, entry.find('/'));
    auto reply =
        client_.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                     "GetConnectionUnixProcessID", g_variant_new("(s)", bus.c_str()));
    if (!reply) continue;
    guint32 pid = 0;
    g_variant_get(*reply, "(u)", &pid);
    g_variant_unref(*reply);
    if (static_cast<pid_t>(pid) != application_) continue;
    auto menu = client_.menuPath(bus);
    if (!menu) continue;
    // Both are set together, and only once the menu path is known, so a non-empty `bus_` implies
    // that `menu_` is usable too.
    bus_ = bus;
    menu_ = *menu;
    return true;
  }
  return false;
}

::testing::AssertionResult Panel::waitForItem() {
  if (spinUntil([&] { return findItem(); }, kDeadline)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the application's status item never registered";
}

std::optional<std::string> Panel::label() {
  if (bus_.empty()) return std::nullopt;
  return client_.itemStringProperty(bus_, "XAyatanaLabel");
}

std::optional<std::string> Panel::toolTip() {
  if (bus_.empty()) return std::nullopt;
  auto tip = client_.itemToolTip(bus_);
  if (!tip) return std::nullopt;
  return tip->title + "\n" + tip->description;
}

std::optional<std::string> Panel::iconFile() {
  if (bus_.empty()) return std::nullopt;
  auto directory = client_.itemStringProperty(bus_, "IconThemePath");
  auto name = client_.itemStringProperty(bus_, "IconName");
  if (!directory || !name || name->empty()) return std::nullopt;
  // Where a panel looks in the theme base directory for a symbolic or scalable icon.
  for (const char* size : {"symbolic", "scalable"}) {
    for (const char* extension : {".svg", ".png"}) {
      // Symbolic is tried before scalable and .svg before .png, so the first regular file in that
      // order is the answer.
      std::string path = *directory + "/hicolor/" + size + "/apps/" + *name + extension;
      if (g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) return path;
    }
  }
  return std::nullopt;
}

::testing::AssertionResult Panel::waitForLabel(const std::string& expected,
                                               std::chrono::milliseconds deadline) {
  std::optional<std::string> seen;
  if (spinUntil(
          [&] {
            // Kept outside the lambda so that the failure message can quote the last value read. A
            // missing label never equals `expected`, so the wait goes on.
            seen = label();
            return seen == expected;
          },
          deadline)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "label never became \"" << expected
         << "\"; last seen: " << (seen ? "\"" + *seen + "\"" : std::string("none"));
}

std::optional<Layout> Panel::layout() {
  if (bus_.empty()) return std::nullopt;
  return client_.layout(bus_, menu_);
}

std::optional<Layout> Panel::open() {
  if (bus_.empty()) return std::nullopt;
  // Id 0 is the menu's root. The layout is read last, so it includes what the application changes
  // in response to these two calls.
  client_.aboutToShow(bus_, menu_, 0);
  client_.event(bus_, menu_, 0, "opened");
  return client_.layout(bus_, menu_);
}

void Panel::close() {
  if (!bus_.empty()) client_.event(bus_, menu_, 0, "closed");
}

// Sent as a call with a reply, so a refused id is reported. The reply shows that the event was
// taken, not that its action has finished.
bool Panel::clicked(int id, std::string& error) {
  auto reply =
      client_.call(bus_, menu_, "com.canonical.dbusmenu", "Event",
                   g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), &error);
  if (reply) g_variant_unref(*reply);
  return reply.has_value();
}

::testing::AssertionResult Panel::click(const std::vector<std::string>& path) {
  // The opening starts a refresh, and an accepted report rebuilds the menu: rows that change
  // kind get new ids, and an event for an id that is gone fails. A host re-reads the layout
  // when told it changed; so does this one, and tries again.
  std::string failure;
  // Only a moved entry or a refused click is tried again; an unanswered opening, a missing entry
  // or a disabled one fails at once.
  for (int attempt = 0; attempt < 5; ++attempt) {
    auto shown = open();
    if (!shown) return ::testing::AssertionFailure() << "the menu did not answer";
    const ExportedItem* level = &shown->root;
    for (std::size_t i = 0; i < path.size(); ++i) {
      const ExportedItem* found = nullptr;
      for (const ExportedItem& child : level->children) {
        // There is no break, so among siblings with the same label the last one is taken.
        if (child.label && shownLabel(*child.label) == path[i]) found = &child;
      }
      if (found == nullptr) {
        close();
        auto missing = ::testing::AssertionFailure() << "no entry \"" << path[i] << "\" in:";
        for (const std::string& row : describe(*level)) missing << "\n  " << row;
        return missing;
      }
      // For {"Display", "Total only"} the first step opens Display and the second clicks. The
      // submenu's rows come from the layout already read, not from a new one.
      if (i + 1 < path.size()) {
        client_.aboutToShow(bus_, menu_, found->id);
        client_.event(bus_, menu_, found->id, "opened");
        level = found;
        continue;
      }
      if (!found->enabled) {
        close();
        return ::testing::AssertionFailure() << "entry \"" << path[i] << "\" is disabled";
      }
      // The row may have been rebuilt in place since the layout was read (an accepted
      // report shifts the rows): click only while the id still shows that entry.
      auto now = layout();
      const ExportedItem* same = now ? findById(now->root, found->id) : nullptr;
      if (same == nullptr || !same->label || shownLabel(*same->label) != path[i]) {
        failure = "the entry moved while it was being clicked";
        break;
      }
      if (clicked(found->id, failure)) {
        close();
        return ::testing::AssertionSuccess();
      }
    }
    close();
    // The condition never holds, so this is a plain pause of 200 ms before the next attempt.
    spinUntil([] { return false; }, std::chrono::milliseconds(200));
  }
  return ::testing::AssertionFailure() << "the click was not answered: " << failure;
}

::testing::AssertionResult Panel::clickRepeatedly(const std::string& label, int times) {
  auto shown = open();
  close();
  if (!shown) return ::testing::AssertionFailure() << "the menu did not answer";
  const ExportedItem* row = nullptr;
  for (const ExportedItem& child : shown->root.children) {
    if (child.label && shownLabel(*child.label) == label) row = &child;
  }
  if (row == nullptr) return ::testing::AssertionFailure() << "no entry \"" << label << "\"";
  // The id is looked up once and reused for each click, so the row must keep it throughout.
  const int id = row->id;
  std::string error;
  for (int click = 0; click < times; ++click) {
    if (!clicked(id, error)) {
      return ::testing::AssertionFailure()
             << "click " << click + 1 << " of " << times << " was not answered: " << error;
    }
  }
  return ::testing::AssertionSuccess();
}

// A row whose icon cannot be decoded, or matches none of the files, gives "unknown" rather than
// the empty string of a row without an icon.
std::string Panel::dotColour(const ExportedItem& item) const {
  if (item.iconData.empty()) return "";
  GdkPixbuf* shown = decodePng(item.iconData);
  if (shown == nullptr) return "unknown";
  std::string colour = "unknown";
  for (const char* name : kDots) {
    std::string path = resources_ + "/icons/menu-" + name + ".png";
    GdkPixbuf* dot = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    if (dot == nullptr) continue;
    // The file may lack an alpha channel that the exported copy has gained, or the reverse.
    GdkPixbuf* withAlpha = gdk_pixbuf_add_alpha(dot, FALSE, 0, 0, 0);
    // Existing alpha is kept and a missing one is added as opaque, so both images have four
    // channels. Both calls return new pixbufs, released separately from their sources.
    GdkPixbuf* shownAlpha = gdk_pixbuf_add_alpha(shown, FALSE, 0, 0, 0);
    bool same = samePixels(withAlpha, shownAlpha);
    g_object_unref(shownAlpha);
    g_object_unref(withAlpha);
    g_object_unref(dot);
    if (same) {
      colour = name;
      break;
    }
  }
  g_object_unref(shown);
  return colour;
}

std::vector<std::string> Panel::describe(const ExportedItem& root) const {
  std::vector<std::string> lines;
  for (const ExportedItem& item : root.children) {
    // Skipping a hidden row skips its submenu as well.
    if (!item.visible) continue;
    if (item.type == "separator") {
      lines.push_back("---");
      continue;
    }
    std::string line = shownLabel(item.label.value_or(""));
    if (!item.enabled) line += " (disabled)";
    if (item.toggleType == "checkmark" || item.toggleType == "radio") {
      // Any state other than 1, an indeterminate one included, is shown as unchecked.
      line += item.toggleState == 1 ? " [x]" : " [ ]";
    }
    if (!item.shortcut.empty()) line += " " + shortcutText(item.shortcut);
    if (std::string dot = dotColour(item); !dot.empty()) line += " ●" + dot;
    // A submenu that has no rows yet is still marked, through its declared display kind.
    if (item.childrenDisplay == "submenu" || !item.children.empty()) line += " ▸";
    lines.push_back(line);
    // Each level of recursion adds two spaces, so a row two submenus deep is indented by four.
    for (const std::string& child : describe(item)) lines.push_back("  " + child);
  }
  return lines;
}

// "a__b_c" becomes "a_bc": the pair is consumed together, and a single underscore is dropped, even
// at the end.
std::string shownLabel(const std::string& label) {
  std::string shown;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '_') {
      if (i + 1 < label.size() && label[i + 1] == '_') {
        shown += '_';
        ++i;
      }
      continue;
    }
    shown += label[i];
  }
  return shown;
}

// The result points into `root` and is valid only while that layout lives.
const ExportedItem* findById(const ExportedItem& root, int id) {
  if (root.id == id) return &root;
  for (const ExportedItem& child : root.children) {
    if (const ExportedItem* found = findById(child, id)) return found;
  }
  return nullptr;
}

// The root itself can match, and the first hit wins, with a row tested before its children. The
// pointer is into `root`.
const ExportedItem* findShown(const ExportedItem& root, const std::string& label) {
  if (root.label && shownLabel(*root.label) == label) return &root;
  for (const ExportedItem& child : root.children) {
    if (const ExportedItem* found = findShown(child, label)) return found;
  }
  return nullptr;
}

}  // namespace dv::e2e
