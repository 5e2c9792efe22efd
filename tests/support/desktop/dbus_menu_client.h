#pragma once

// A small host for the tests: talks to the application's StatusNotifierItem and its exported
// menu over a D-Bus connection of its own, as a panel would. Every call waits for its reply
// while running the default main context, so that an item served by this same process answers.

#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dv::platform::testing {

// One item of a GetLayout reply, with the properties the tests look at (defaults as the
// com.canonical.dbusmenu protocol defines them).
struct ExportedItem {
  int id = 0;
  std::string type = "standard";
  std::optional<std::string> label;
  bool enabled = true;
  bool visible = true;
  std::string toggleType;  // "", "checkmark" or "radio"
  int toggleState = -1;
  std::vector<unsigned char> iconData;
  std::vector<std::vector<std::string>> shortcut;
  std::string childrenDisplay;
  std::vector<ExportedItem> children;
};

// The item's ToolTip property: icon name, title, description (pixmaps left out).
struct ToolTip {
  std::string icon;
  std::string title;
  std::string description;
  friend bool operator==(const ToolTip&, const ToolTip&) = default;
};

struct Layout {
  std::uint32_t revision = 0;
  ExportedItem root;
};

class DbusMenuClient {
 public:
  DbusMenuClient();
  ~DbusMenuClient();
  DbusMenuClient(const DbusMenuClient&) = delete;
  DbusMenuClient& operator=(const DbusMenuClient&) = delete;

  // This process's name on the session bus (where the indicator lives).
  static std::string applicationBusName();

  // Calls and returns the reply, or nothing on error (`error` then says why). A reply may take
  // up to `timeout`.
  std::optional<GVariant*> call(const std::string& bus, const std::string& path,
                                const std::string& interface, const std::string& method,
                                GVariant* parameters, std::string* error = nullptr,
                                std::chrono::milliseconds timeout = std::chrono::seconds(20));

  std::optional<GVariant*> itemProperty(const std::string& bus, const std::string& property);
  std::optional<std::string> itemStringProperty(const std::string& bus,
                                                const std::string& property);
  std::optional<ToolTip> itemToolTip(const std::string& bus);
  // Every name on the bus.
  std::vector<std::string> busNames();
  // The items the watcher lists ("bus/path").
  std::vector<std::string> registeredItems();

  // The exported menu of the item at `bus`, its path read from the item's Menu property.
  std::optional<std::string> menuPath(const std::string& bus);
  std::optional<Layout> layout(const std::string& bus, const std::string& menu);
  bool event(const std::string& bus, const std::string& menu, int id, const std::string& name);
  bool aboutToShow(const std::string& bus, const std::string& menu, int id);
  bool aboutToShowGroup(const std::string& bus, const std::string& menu,
                        const std::vector<int>& ids);

  // Sends a signal without arguments from this connection, as another program on the bus would.
  bool emitSignal(const std::string& path, const std::string& interface, const std::string& name);

  // Counts the menu's change signals (LayoutUpdated, ItemsPropertiesUpdated) from `bus`.
  void watchChanges(const std::string& bus, const std::string& menu);
  int changeSignals() const { return changeSignals_; }
  // The parent id of each LayoutUpdated signal since watchChanges, in order.
  const std::vector<int>& layoutParents() const { return layoutParents_; }

 private:
  GDBusConnection* connection_ = nullptr;
  guint subscription_ = 0;
  int changeSignals_ = 0;
  std::vector<int> layoutParents_;
};

// Depth-first search for the first item whose label is `label`.
const ExportedItem* findByLabel(const ExportedItem& root, const std::string& label);

}  // namespace dv::platform::testing
