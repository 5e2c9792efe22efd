// The status item on a private session bus with the indicator service's watcher: what a panel
// reads over D-Bus, and what reaches
// the controller's callbacks when the panel opens the menu or a row is clicked.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/gio/linux_services.h"
#include "support/desktop/dbus_menu_client.h"
#include "support/desktop/desktop_support.h"

namespace dv::platform::gio {
namespace {

using testing::DbusMenuClient;
using testing::ExportedItem;
using testing::findByLabel;
using testing::spinFor;
using testing::spinPending;
using testing::spinUntil;

MenuItem separator() {
  MenuItem item;
  item.kind = MenuItemKind::separator;
  return item;
}
MenuItem header(std::string title, SystemColor color) {
  MenuItem item;
  item.kind = MenuItemKind::header;
  item.title = std::move(title);
  item.style = MenuItemStyle{{color}};
  return item;
}
MenuItem info(std::string title) {
  MenuItem item;
  item.kind = MenuItemKind::info;
  item.title = std::move(title);
  item.enabled = false;
  return item;
}
MenuItem action(std::string title, std::string name, std::string key = "") {
  MenuItem item;
  item.title = std::move(title);
  item.action = std::move(name);
  item.keyEquivalent = std::move(key);
  return item;
}
MenuItem check(std::string title, std::string name, bool on,
               std::optional<std::string> represented = {}) {
  MenuItem item = action(std::move(title), std::move(name));
  item.state = on ? MenuItemState::on : MenuItemState::off;
  item.representedObject = std::move(represented);
  return item;
}
MenuItem parent(std::string title, std::vector<MenuItem> children) {
  MenuItem item;
  item.kind = MenuItemKind::submenuParent;
  item.title = std::move(title);
  item.submenu = std::move(children);
  return item;
}

std::vector<MenuItem> sampleMenu(const std::string& today = "$1.23",
                                 const std::string& mode = "full") {
  MenuItem ad = action("Ad: under_score ad", "openAd");
  ad.toolTip = "https://example.com/ad  (stale)";
  MenuItem update = action("⬆ Update glimmet CLI → 2.0…", "runCliUpdate");
  update.style = MenuItemStyle{{SystemColor::green}};
  return {
      header("active · health ok", SystemColor::green),
      info("token\tfile · CC 1.2"),
      separator(),
      update,
      separator(),
      info("Today\t" + today),
      info("Lifetime\t$45.60"),
      separator(),
      action("Earnings detail…", "showEarnings", "e"),
      parent("Earnings charts",
             {action("Daily", "showDaily", "d"), action("Weekly", "showWeekly")}),
      ad,
      parent("Display",
             {check("Zavorido + today + total", "selectMode", mode == "full", "full"),
              check("Today only", "selectMode", mode == "today", "today"),
              check("Total only", "selectMode", mode == "total", "total"),
              check("Today · total (no label)", "selectMode", mode == "compact", "compact")}),
      check("Launch at login", "toggleLogin", false),
      separator(),
      action("Quit Duruduze Vav", "quitApp", "q"),
  };
}

std::vector<std::string> labels(const ExportedItem& item) {
  std::vector<std::string> result;
  for (const ExportedItem& child : item.children) {
    result.push_back(child.type == "separator" ? "---" : child.label.value_or("<none>"));
  }
  return result;
}

struct Recorder {
  std::vector<std::string> calls;
  std::vector<std::pair<std::string, std::optional<std::string>>> activations;
  std::function<void()> duringNeedsUpdate;
  int count(const std::string& name) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), name));
  }
};

// One indicator for the whole suite, as in the application (the object path is fixed by the
// indicator's id); each test starts from a menu and a recorder of its own.
class StatusItemTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bar_ = makeStatusBar(iconDirectory()).release();
    item_ = bar_->makeStatusItem().release();
    item_->setTitle("Zavorido (…)", {SystemColor::secondaryLabel});
    MenuCallbacks callbacks;
    callbacks.needsUpdate = [] {
      recorder_->calls.push_back("needsUpdate");
      if (recorder_->duringNeedsUpdate) recorder_->duringNeedsUpdate();
    };
    callbacks.willOpen = [] { recorder_->calls.push_back("willOpen"); };
    callbacks.activate = [](const std::string& name,
                            const std::optional<std::string>& represented) {
      recorder_->activations.emplace_back(name, represented);
    };
    item_->attachMenu(std::move(callbacks));
  }
  static void TearDownTestSuite() {
    delete item_;
    delete bar_;
  }

  void SetUp() override {
    recorder_ = &recorder;
    item_->setMenuItems(sampleMenu());
    bus = DbusMenuClient::applicationBusName();
    ASSERT_TRUE(spinUntil([&] { return client.menuPath(bus).has_value(); }));
    menu = *client.menuPath(bus);
  }

  // An opening a test left open would hold back the next test's rows.
  void TearDown() override {
    client.event(bus, menu, 0, "closed");
    spinPending();
  }

  std::vector<std::string> shownLabels() {
    auto layout = client.layout(bus, menu);
    return layout ? labels(layout->root) : std::vector<std::string>{};
  }

  // Whether the exported layout comes to satisfy `ready` before the deadline.
  bool showsSoon(const std::function<bool(const ExportedItem&)>& ready) {
    return spinUntil([&] {
      auto layout = client.layout(bus, menu);
      return layout && ready(layout->root);
    });
  }

  // The first layout for which `ready` holds; nothing when none came before the deadline.
  std::optional<testing::Layout> layoutWhen(const std::function<bool(const ExportedItem&)>& ready) {
    std::optional<testing::Layout> layout;
    const bool came = spinUntil([&] {
      layout = client.layout(bus, menu);
      return layout && ready(layout->root);
    });
    if (!came) return std::nullopt;
    return layout;
  }

  static std::string iconDirectory() {
    return std::string(DV_BUILD_SHARE_DIR) + "/duruduze-vav/icons";
  }

  static inline StatusBar* bar_ = nullptr;
  static inline StatusItem* item_ = nullptr;
  static inline Recorder* recorder_ = nullptr;

  Recorder recorder;
  DbusMenuClient client;
  std::string bus;
  std::string menu;
};

TEST_F(StatusItemTest, TitleIsTheLabelAndTheTitleAndLeavesTheIconToTheHealth) {
  // Registration with the watcher is asynchronous.
  std::string entry = bus + "/org/ayatana/NotificationItem/app_zavorido_DuruduzeVav";
  EXPECT_TRUE(spinUntil([&] {
    auto registered = client.registeredItems();
    return std::find(registered.begin(), registered.end(), entry) != registered.end();
  }));
  EXPECT_EQ(client.itemStringProperty(bus, "Id"), "app.zavorido.DuruduzeVav");
  EXPECT_EQ(client.itemStringProperty(bus, "Category"), "ApplicationStatus");
  EXPECT_EQ(client.itemStringProperty(bus, "IconThemePath"),
            std::string(DV_BUILD_SHARE_DIR) + "/icons");

  item_->setHealth(Health::healthy);
  const std::string icon = "app.zavorido.DuruduzeVav-panel-healthy";
  struct Case {
    std::string title;
    SystemColor color;
    std::string guide;
  };
  for (const Case& c : {
           Case{"Zavorido (offline)", SystemColor::secondaryLabel, "Zavorido (offline)"},
           Case{"Zavorido ($1.23 today · $45.60)", SystemColor::label,
                "Zavorido ($0.00 today · $00.00)"},
           Case{"$45.60", SystemColor::label, "$00.00"},
       }) {
    const std::string text = "Duruduze Vav \u00B7 healthy\nUpdated 14:05";
    item_->setTitle(c.title, {c.color});
    item_->setToolTip(c.title, text);
    EXPECT_TRUE(spinUntil([&] {
      return client.itemStringProperty(bus, "XAyatanaLabel") == c.title;
    })) << c.title;
    EXPECT_EQ(client.itemStringProperty(bus, "XAyatanaLabelGuide"), c.guide);
    // The item's title names the application; the tooltip's title carries the figures, for
    // hosts that show no label and only a tooltip's title.
    EXPECT_EQ(client.itemStringProperty(bus, "Title"), "Duruduze Vav");
    EXPECT_EQ(client.itemToolTip(bus), (testing::ToolTip{icon, c.title, text}));
    // A screen reader names the icon by the tooltip text's first line.
    EXPECT_EQ(client.itemStringProperty(bus, "IconAccessibleDesc"), "Duruduze Vav \u00B7 healthy");
    EXPECT_EQ(client.itemStringProperty(bus, "AttentionAccessibleDesc"),
              "Duruduze Vav \u00B7 healthy");
    // The title's colour does not pick the icon: the dim title of a healthy tool keeps its icon.
    EXPECT_EQ(client.itemStringProperty(bus, "IconName"), icon);
  }
}

// The item's change signals as a host hears them, each with its first string argument if any.
class ItemSignals {
 public:
  explicit ItemSignals(const std::string& bus) {
    connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    subscription_ = g_dbus_connection_signal_subscribe(
        connection_, bus.c_str(), "org.kde.StatusNotifierItem", nullptr, nullptr, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
           GVariant* parameters, gpointer data) {
          std::string heard = signal;
          if (g_variant_n_children(parameters) > 0) {
            GVariant* first = g_variant_get_child_value(parameters, 0);
            if (g_variant_is_of_type(first, G_VARIANT_TYPE_STRING)) {
              heard += std::string(" ") + g_variant_get_string(first, nullptr);
            }
            g_variant_unref(first);
          }
          static_cast<ItemSignals*>(data)->heard.push_back(heard);
        },
        this, nullptr);
  }
  ~ItemSignals() {
    g_dbus_connection_signal_unsubscribe(connection_, subscription_);
    g_object_unref(connection_);
  }
  ItemSignals(const ItemSignals&) = delete;
  ItemSignals& operator=(const ItemSignals&) = delete;

  bool has(const std::string& signal) const {
    return std::find(heard.begin(), heard.end(), signal) != heard.end();
  }
  std::vector<std::string> heard;

 private:
  GDBusConnection* connection_ = nullptr;
  guint subscription_ = 0;
};

TEST_F(StatusItemTest, TheIconTellsTheHealthAndAFailingItemAsksForAttention) {
  item_->setHealth(Health::unknown);
  ASSERT_TRUE(spinUntil([&] {
    return client.itemStringProperty(bus, "IconName") == "app.zavorido.DuruduzeVav-panel-unknown";
  }));
  struct Case {
    Health health;
    std::string icon;
    std::string status;
  };
  std::string status = "Active";
  for (const Case& c : {
           Case{Health::failing, "app.zavorido.DuruduzeVav-panel-failing", "NeedsAttention"},
           Case{Health::degraded, "app.zavorido.DuruduzeVav-panel-degraded", "Active"},
           Case{Health::failing, "app.zavorido.DuruduzeVav-panel-failing", "NeedsAttention"},
           Case{Health::healthy, "app.zavorido.DuruduzeVav-panel-healthy", "Active"},
           Case{Health::unknown, "app.zavorido.DuruduzeVav-panel-unknown", "Active"},
       }) {
    ItemSignals signals(bus);
    spinPending();
    item_->setHealth(c.health);
    EXPECT_TRUE(spinUntil([&] { return signals.has("NewIcon"); })) << c.icon;
    EXPECT_TRUE(spinUntil([&] { return signals.has("NewAttentionIcon"); })) << c.icon;
    EXPECT_EQ(client.itemStringProperty(bus, "IconName"), c.icon);
    EXPECT_EQ(client.itemStringProperty(bus, "AttentionIconName"), c.icon);
    EXPECT_EQ(client.itemStringProperty(bus, "Status"), c.status);
    // NewStatus goes out when the status changes, with the new one.
    if (c.status != status) {
      EXPECT_TRUE(spinUntil([&] { return signals.has("NewStatus " + c.status); })) << c.icon;
    } else {
      spinFor(std::chrono::milliseconds(100));
      EXPECT_FALSE(signals.has("NewStatus " + c.status)) << c.icon;
    }
    status = c.status;
    // Every icon is in the theme the item points the host at.
    const std::string file =
        std::string(DV_BUILD_SHARE_DIR) + "/icons/hicolor/scalable/apps/" + c.icon + ".svg";
    EXPECT_TRUE(g_file_test(file.c_str(), G_FILE_TEST_IS_REGULAR)) << file;
  }

  // The same health again says nothing.
  ItemSignals signals(bus);
  spinPending();
  item_->setHealth(Health::unknown);
  spinFor(std::chrono::milliseconds(200));
  EXPECT_EQ(signals.heard, std::vector<std::string>{});
}

struct Pixel {
  int a, r, g, b;
};
struct Pixmap {
  int width, height;
  std::string argb;
  Pixel at(int x, int y) const {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(argb[i]); };
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {byte(i), byte(i + 1), byte(i + 2), byte(i + 3)};
  }
};

std::vector<Pixmap> pixmaps(GVariant* value) {
  std::vector<Pixmap> result;
  GVariantIter iter;
  g_variant_iter_init(&iter, value);
  gint32 width = 0, height = 0;
  GVariant* bytes = nullptr;
  while (g_variant_iter_next(&iter, "(ii@ay)", &width, &height, &bytes)) {
    gsize length = 0;
    const void* data = g_variant_get_fixed_array(bytes, &length, 1);
    result.push_back({width, height, std::string(static_cast<const char*>(data), length)});
    g_variant_unref(bytes);
  }
  g_variant_unref(value);
  return result;
}

// Hosts that draw pixmaps get the same icon, drawn by the build at the sizes panels use.
TEST_F(StatusItemTest, PixmapsCarryTheHealthAtEverySizeAPanelUses) {
  struct Case {
    Health health;
    bool (*coin)(const Pixel&);  // the coin's colour left of the "Z"
  };
  for (const Case& c : {
           Case{Health::failing, [](const Pixel& p) { return p.r > p.g + 80 && p.r > p.b + 80; }},
           Case{Health::healthy, [](const Pixel& p) { return p.g > p.r + 60 && p.g > p.b + 30; }},
       }) {
    item_->setHealth(c.health);
    const std::string icon = "app.zavorido.DuruduzeVav-panel-" +
                             std::string(c.health == Health::failing ? "failing" : "healthy");
    ASSERT_TRUE(spinUntil([&] { return client.itemStringProperty(bus, "IconName") == icon; }));
    auto icon_pixmaps = client.itemProperty(bus, "IconPixmap");
    auto attention = client.itemProperty(bus, "AttentionIconPixmap");
    ASSERT_TRUE(icon_pixmaps && attention);
    const std::vector<Pixmap> drawn = pixmaps(*icon_pixmaps);
    std::vector<int> sizes;
    for (const Pixmap& p : drawn) {
      EXPECT_EQ(p.width, p.height);
      ASSERT_EQ(p.argb.size(), static_cast<std::size_t>(p.width) * p.height * 4) << p.width;
      sizes.push_back(p.width);
      // Network byte order, alpha first: the corner is clear, the coin opaque and coloured.
      EXPECT_EQ(p.at(0, 0).a, 0) << p.width;
      const Pixel coin = p.at(p.width * 7 / 32, p.height / 2);
      EXPECT_EQ(coin.a, 255) << p.width;
      EXPECT_TRUE(c.coin(coin)) << p.width << ": " << coin.r << "," << coin.g << "," << coin.b;
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 20, 22, 24, 32, 48}));
    const std::vector<Pixmap> attentionDrawn = pixmaps(*attention);
    ASSERT_EQ(attentionDrawn.size(), drawn.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(attentionDrawn[i].argb, drawn[i].argb);
  }
}

// The item is its menu and has nothing to activate. Plasma opens the menu on a left click only
// when Activate fails, and GNOME's extension stops waiting for a double click only when it fails
// as an unknown method; a middle click (GNOME's XAyatanaSecondaryActivate) must not fail, or the
// shell logs a critical for it.
TEST_F(StatusItemTest, ActivateFailsAsAnUnknownMethodAndTheRestAnswer) {
  struct Case {
    const char* method;
    bool answers;
  };
  for (const Case& c :
       {Case{"Activate", false}, Case{"SecondaryActivate", false}, Case{"ContextMenu", true},
        Case{"XAyatanaSecondaryActivate", true}, Case{"Scroll", true}}) {
    const std::string method = c.method;
    GVariant* arguments = method == "Scroll" ? g_variant_new("(is)", 120, "vertical")
                          : method == "XAyatanaSecondaryActivate" ? g_variant_new("(u)", 0u)
                                                                  : g_variant_new("(ii)", 10, 790);
    std::string error;
    auto reply = client.call(bus, "/org/ayatana/NotificationItem/app_zavorido_DuruduzeVav",
                             "org.kde.StatusNotifierItem", method, arguments, &error);
    EXPECT_EQ(reply.has_value(), c.answers) << method << ": " << error;
    if (reply) {
      g_variant_unref(*reply);
    } else {
      EXPECT_NE(error.find("org.freedesktop.DBus.Error.UnknownMethod"), std::string::npos)
          << method << ": " << error;
    }
  }
  spinPending();
  EXPECT_TRUE(recorder.calls.empty());  // none of them opens or rebuilds the menu
  EXPECT_TRUE(recorder.activations.empty());
}

TEST_F(StatusItemTest, InvalidUtf8IsCleanedBeforeItReachesTheHost) {
  item_->setTitle(
      "Zavorido (\xff"
      "1.23)",
      {SystemColor::label});
  item_->setToolTip("Zavorido (\xc3)", "Updated \xff");
  std::vector<MenuItem> items = sampleMenu();
  items[5] = info(
      "Today: $\xfe"
      "1.23");
  item_->setMenuItems(items);
  EXPECT_TRUE(spinUntil(
      [&] { return client.itemStringProperty(bus, "XAyatanaLabel") == "Zavorido (\uFFFD1.23)"; }));
  EXPECT_EQ(client.itemStringProperty(bus, "XAyatanaLabelGuide"), "Zavorido (\uFFFD0.00)");
  auto tip = client.itemToolTip(bus);
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->title, "Zavorido (\uFFFD)");
  EXPECT_EQ(tip->description, "Updated \uFFFD");
  EXPECT_TRUE(
      layoutWhen([](const ExportedItem& root) { return findByLabel(root, "Today: $\uFFFD1.23"); }));
}

TEST_F(StatusItemTest, ExportedMenuCarriesEveryRow) {
  auto layout = layoutWhen([](const ExportedItem& root) { return root.children.size() == 15; });
  ASSERT_TRUE(layout);
  const ExportedItem& root = layout->root;
  EXPECT_EQ(
      labels(root),
      (std::vector<std::string>{
          "active · health ok", "token: file · CC 1.2", "---", "⬆ Update glimmet CLI → 2.0…", "---",
          "Today: $1.23", "Lifetime: $45.60", "---", "Earnings detail…", "Earnings charts",
          "Ad: under__score ad", "Display", "Launch at login", "---", "Quit Duruduze Vav"}));

  const ExportedItem& headerRow = root.children[0];
  EXPECT_FALSE(headerRow.enabled);  // no action: it cannot be chosen
  ASSERT_GE(headerRow.iconData.size(), 8u);
  EXPECT_EQ(std::string(headerRow.iconData.begin() + 1, headerRow.iconData.begin() + 4), "PNG");
  EXPECT_FALSE(root.children[3].iconData.empty());  // the update entry carries green too
  EXPECT_TRUE(root.children[3].enabled);
  EXPECT_FALSE(root.children[1].enabled);
  EXPECT_FALSE(root.children[5].enabled);
  EXPECT_TRUE(root.children[5].iconData.empty());
  EXPECT_EQ(root.children[2].type, "separator");

  // No host makes a shortcut work, so none is shown (the rows keep their keys in the model).
  for (const ExportedItem& row : root.children) EXPECT_TRUE(row.shortcut.empty()) << row.id;

  const ExportedItem& charts = root.children[9];
  EXPECT_EQ(charts.childrenDisplay, "submenu");
  EXPECT_TRUE(charts.enabled);
  EXPECT_EQ(labels(charts), (std::vector<std::string>{"Daily", "Weekly"}));
  EXPECT_TRUE(charts.children[0].shortcut.empty());

  const ExportedItem& display = root.children[11];
  ASSERT_EQ(display.children.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(display.children[i].toggleType, "checkmark");
    EXPECT_EQ(display.children[i].toggleState, i == 0 ? 1 : 0) << i;
  }
  EXPECT_EQ(root.children[12].toggleType, "checkmark");
  EXPECT_EQ(root.children[12].toggleState, 0);
  EXPECT_TRUE(root.children[0].toggleType.empty());
}

TEST_F(StatusItemTest, ClickedRowReachesActivateWithItsRepresentedObject) {
  auto layout =
      layoutWhen([](const ExportedItem& root) { return findByLabel(root, "Total only"); });
  ASSERT_TRUE(layout);
  const ExportedItem* total = findByLabel(layout->root, "Total only");
  ASSERT_TRUE(client.event(bus, menu, total->id, "clicked"));
  ASSERT_TRUE(spinUntil([&] { return !recorder.activations.empty(); }));
  EXPECT_EQ(recorder.activations[0],
            (std::pair<std::string, std::optional<std::string>>{"selectMode", "total"}));

  // The check mark is the controller's to move: until the next rebuild it stays where it was.
  spinPending();
  auto after = client.layout(bus, menu);
  ASSERT_TRUE(after);
  EXPECT_EQ(findByLabel(after->root, "Total only")->toggleState, 0);
  EXPECT_EQ(findByLabel(after->root, "Zavorido + today + total")->toggleState, 1);
  item_->setMenuItems(sampleMenu("$1.23", "total"));
  auto moved = layoutWhen(
      [](const ExportedItem& root) { return findByLabel(root, "Total only")->toggleState == 1; });
  ASSERT_TRUE(moved);
  EXPECT_EQ(findByLabel(moved->root, "Zavorido + today + total")->toggleState, 0);

  // Rows that are disabled or open a submenu choose nothing.
  recorder.activations.clear();
  for (const char* label : {"Today: $1.23", "Display", "active · health ok"}) {
    ASSERT_TRUE(client.event(bus, menu, findByLabel(moved->root, label)->id, "clicked"));
  }
  const ExportedItem* quit = findByLabel(moved->root, "Quit Duruduze Vav");
  ASSERT_TRUE(client.event(bus, menu, quit->id, "clicked"));
  ASSERT_TRUE(spinUntil([&] { return !recorder.activations.empty(); }));
  spinPending();
  EXPECT_EQ(recorder.activations,
            (std::vector<std::pair<std::string, std::optional<std::string>>>{{"quitApp", {}}}));
}

TEST_F(StatusItemTest, EachOpeningIsOneNeedsUpdateThenOneWillOpen) {
  ASSERT_TRUE(client.aboutToShow(bus, menu, 0));
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"needsUpdate", "willOpen"}));
  // The same opening's "opened" event, then its end.
  ASSERT_TRUE(client.event(bus, menu, 0, "opened"));
  ASSERT_TRUE(client.event(bus, menu, 0, "closed"));
  spinPending();
  EXPECT_EQ(recorder.count("needsUpdate"), 1);
  EXPECT_EQ(recorder.count("willOpen"), 1);

  // The xfce host's way: AboutToShowGroup([0]), no events.
  ASSERT_TRUE(client.aboutToShowGroup(bus, menu, {0}));
  EXPECT_EQ(recorder.count("needsUpdate"), 2);
  ASSERT_TRUE(client.aboutToShowGroup(bus, menu, {0}));
  EXPECT_EQ(recorder.count("needsUpdate"), 3);
  // A host that only sends "opened": each one is an opening.
  ASSERT_TRUE(client.event(bus, menu, 0, "closed"));
  ASSERT_TRUE(client.event(bus, menu, 0, "opened"));
  ASSERT_TRUE(client.event(bus, menu, 0, "closed"));
  ASSERT_TRUE(client.event(bus, menu, 0, "opened"));
  spinUntil([&] { return recorder.count("willOpen") == 5; });
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{
                                "needsUpdate", "willOpen", "needsUpdate", "willOpen", "needsUpdate",
                                "willOpen", "needsUpdate", "willOpen", "needsUpdate", "willOpen"}));
}

// GNOME says "opened" before its about-to-show: one opening, and one that only "closed" ends (a
// later rebuild waits, however long the menu stays open).
TEST_F(StatusItemTest, GnomesOpenedThenAboutToShowIsOneOpening) {
  ASSERT_TRUE(client.event(bus, menu, 0, "opened"));
  ASSERT_TRUE(client.aboutToShow(bus, menu, 0));
  spinPending();
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"needsUpdate", "willOpen"}));
  item_->setMenuItems(sampleMenu("$4.00"));
  ASSERT_TRUE(client.aboutToShow(bus, menu, 0));  // asked again within the same opening
  spinFor(std::chrono::milliseconds(300));
  auto open = client.layout(bus, menu);
  ASSERT_TRUE(open);
  EXPECT_TRUE(findByLabel(open->root, "Today: $1.23"));
  EXPECT_EQ(recorder.count("needsUpdate"), 1);
  ASSERT_TRUE(client.event(bus, menu, 0, "closed"));
  EXPECT_TRUE(
      showsSoon([](const ExportedItem& root) { return findByLabel(root, "Today: $4.00"); }));
}

TEST_F(StatusItemTest, RebuildDuringAboutToShowReachesTheHost) {
  recorder.duringNeedsUpdate = [] { item_->setMenuItems(sampleMenu("$9.99")); };
  ASSERT_TRUE(client.aboutToShow(bus, menu, 0));
  EXPECT_TRUE(
      layoutWhen([](const ExportedItem& root) { return findByLabel(root, "Today: $9.99"); }));
}

TEST_F(StatusItemTest, SameEntriesTouchNothingAndSmallChangesKeepTheItems) {
  auto before = layoutWhen([](const ExportedItem& root) { return root.children.size() == 15; });
  ASSERT_TRUE(before);
  client.watchChanges(bus, menu);
  item_->setMenuItems(sampleMenu());
  spinPending();
  ASSERT_TRUE(client.layout(bus, menu));  // a round trip: any signal sent before it has arrived
  EXPECT_EQ(client.changeSignals(), 0);
  EXPECT_EQ(client.layout(bus, menu)->revision, before->revision);

  item_->setMenuItems(sampleMenu("$2.00"));
  auto after =
      layoutWhen([](const ExportedItem& root) { return findByLabel(root, "Today: $2.00"); });
  ASSERT_TRUE(after);
  EXPECT_TRUE(spinUntil([&] { return client.changeSignals() > 0; }));
  ASSERT_EQ(after->root.children.size(), before->root.children.size());
  for (std::size_t i = 0; i < before->root.children.size(); ++i) {
    EXPECT_EQ(after->root.children[i].id, before->root.children[i].id) << i;
  }
}

TEST_F(StatusItemTest, ARowWhoseActionOrKeyChangesGetsANewId) {
  auto before = layoutWhen([](const ExportedItem& root) { return root.children.size() == 15; });
  ASSERT_TRUE(before);
  std::vector<MenuItem> items = sampleMenu();
  items[8] = action("Earnings detail…", "showAds", "e");  // same title and key, other action
  items[14] = action("Quit Duruduze Vav", "quitApp");     // the key goes
  item_->setMenuItems(items);
  auto after = layoutWhen([&](const ExportedItem& root) {
    const ExportedItem* quit = findByLabel(root, "Quit Duruduze Vav");
    return quit != nullptr && quit->id != before->root.children[14].id;
  });
  ASSERT_TRUE(after);
  EXPECT_NE(after->root.children[8].id, before->root.children[8].id);
  EXPECT_NE(after->root.children[14].id, before->root.children[14].id);
  EXPECT_EQ(after->root.children[13].id, before->root.children[13].id);

  ASSERT_TRUE(client.event(bus, menu, after->root.children[8].id, "clicked"));
  ASSERT_TRUE(spinUntil([&] { return !recorder.activations.empty(); }));
  EXPECT_EQ(recorder.activations[0].first, "showAds");
  // The old id reaches nothing now.
  EXPECT_FALSE(client.event(bus, menu, before->root.children[8].id, "clicked"));
  spinPending();
  EXPECT_EQ(recorder.activations.size(), 1u);
}

TEST_F(StatusItemTest, ChangedShapeAndColourReachTheHost) {
  auto before = layoutWhen([](const ExportedItem& root) { return root.children.size() == 15; });
  ASSERT_TRUE(before);
  std::vector<unsigned char> green = before->root.children[0].iconData;

  std::vector<MenuItem> items = sampleMenu();
  items[0] = header("loading… · health —", SystemColor::red);
  items.erase(items.begin() + 3, items.begin() + 5);  // no update entry, no separator
  items.insert(items.begin() + 5, info("note\tlive fetch unavailable"));
  item_->setMenuItems(items);
  auto after = layoutWhen([](const ExportedItem& root) {
    return findByLabel(root, "note: live fetch unavailable") != nullptr;
  });
  ASSERT_TRUE(after);
  EXPECT_EQ(
      labels(after->root),
      (std::vector<std::string>{"loading… · health —", "token: file · CC 1.2", "---",
                                "Today: $1.23", "Lifetime: $45.60", "note: live fetch unavailable",
                                "---", "Earnings detail…", "Earnings charts", "Ad: under__score ad",
                                "Display", "Launch at login", "---", "Quit Duruduze Vav"}));
  EXPECT_EQ(after->root.children[0].id, before->root.children[0].id);
  EXPECT_FALSE(after->root.children[0].iconData.empty());
  EXPECT_NE(after->root.children[0].iconData, green);
  EXPECT_EQ(labels(after->root.children[10]).size(), 4u);
}

// The same menu gone offline: one more row, so a host showing it would have to grow or scroll.
std::vector<MenuItem> offlineMenu() {
  std::vector<MenuItem> items = sampleMenu("\u2014");
  items.insert(items.begin() + 7, info("note\tlive fetch unavailable"));
  return items;
}

// Qt hosts and GNOME say about-to-show, "opened" and "closed"; a host may also say only
// "opened" and "closed". Either way the rows the opening itself asked for go out, and what is
// set while the menu is open (the refresh the opening started) waits until it is closed.
TEST_F(StatusItemTest, AnOpenMenuKeepsItsRowsUntilTheHostSaysClosed) {
  struct Case {
    const char* name;
    bool aboutToShow;
  };
  client.watchChanges(bus, menu);
  for (const Case& c :
       {Case{"about-to-show, opened, closed", true}, Case{"opened, closed", false}}) {
    SCOPED_TRACE(c.name);
    item_->setMenuItems(sampleMenu());
    ASSERT_TRUE(
        layoutWhen([](const ExportedItem& root) { return findByLabel(root, "Today: $1.23"); }));
    recorder.duringNeedsUpdate = [] { item_->setMenuItems(sampleMenu("$2.00")); };
    if (c.aboutToShow) {
      ASSERT_TRUE(client.aboutToShow(bus, menu, 0));
    }
    ASSERT_TRUE(client.event(bus, menu, 0, "opened"));
    recorder.duringNeedsUpdate = nullptr;
    auto opened =
        layoutWhen([](const ExportedItem& root) { return findByLabel(root, "Today: $2.00"); });
    ASSERT_TRUE(opened);
    const std::vector<std::string> shown = labels(opened->root);

    spinFor(std::chrono::milliseconds(300));  // the change signals of that rebuild come first
    const int before = client.changeSignals();
    item_->setMenuItems(offlineMenu());
    spinFor(std::chrono::milliseconds(300));
    EXPECT_EQ(shownLabels(), shown);
    EXPECT_EQ(client.changeSignals(), before);

    ASSERT_TRUE(client.event(bus, menu, 0, "closed"));
    auto closed = layoutWhen([](const ExportedItem& root) {
      return findByLabel(root, "note: live fetch unavailable") != nullptr;
    });
    ASSERT_TRUE(closed);
    EXPECT_EQ(labels(closed->root).size(), shown.size() + 1);
    EXPECT_TRUE(findByLabel(closed->root, "Today: \u2014"));
  }
}

// xfce's indicator plugin and Waybar send AboutToShowGroup([0]) for each opening and nothing when
// the menu goes away. What waited goes out when a row is chosen, at the next opening, and, when
// the host says nothing more, after a while: the menu never stays stale.
TEST_F(StatusItemTest, AMenuWhoseHostNeverSaysClosedStillGetsWhatWaited) {
  auto quiet = layoutWhen([](const ExportedItem& root) { return root.children.size() == 15; });
  ASSERT_TRUE(quiet);
  const std::vector<std::string> shown = labels(quiet->root);

  // The fixture's host said "closed" last; an opening still open at the next one shows that this
  // host does not.
  ASSERT_TRUE(client.aboutToShowGroup(bus, menu, {0}));
  ASSERT_TRUE(client.aboutToShowGroup(bus, menu, {0}));

  // Left alone.
  item_->setMenuItems(offlineMenu());
  spinFor(std::chrono::milliseconds(300));
  EXPECT_EQ(shownLabels(), shown);
  EXPECT_TRUE(showsSoon([](const ExportedItem& root) {
    return findByLabel(root, "note: live fetch unavailable") != nullptr;
  }));

  // A row chosen: the host closed its menu.
  ASSERT_TRUE(client.aboutToShowGroup(bus, menu, {0}));
  item_->setMenuItems(sampleMenu());
  spinFor(std::chrono::milliseconds(300));
  auto held = client.layout(bus, menu);
  ASSERT_TRUE(held);
  EXPECT_TRUE(findByLabel(held->root, "note: live fetch unavailable"));
  ASSERT_TRUE(client.event(bus, menu, findByLabel(held->root, "Quit Duruduze Vav")->id, "clicked"));
  ASSERT_TRUE(spinUntil([&] { return !recorder.activations.empty(); }));
  auto chosen = client.layout(bus, menu);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(labels(chosen->root), shown);

  // The next opening: its own rebuild goes out, whatever waited before it.
  ASSERT_TRUE(client.aboutToShowGroup(bus, menu, {0}));
  item_->setMenuItems(offlineMenu());
  recorder.duringNeedsUpdate = [] { item_->setMenuItems(sampleMenu("$3.00")); };
  ASSERT_TRUE(client.aboutToShowGroup(bus, menu, {0}));
  recorder.duringNeedsUpdate = nullptr;
  auto next =
      layoutWhen([](const ExportedItem& root) { return findByLabel(root, "Today: $3.00"); });
  ASSERT_TRUE(next);
  EXPECT_EQ(findByLabel(next->root, "note: live fetch unavailable"), nullptr);
}

// LXQt says about-to-show and "closed", never "opened": once it has said "closed", an opening
// lasts until it says so again, however long the menu stays open.
TEST_F(StatusItemTest, AHostThatSaysClosedKeepsItsMenuAsItIsUntilItDoes) {
  ASSERT_TRUE(client.aboutToShow(bus, menu, 0));
  ASSERT_TRUE(client.event(bus, menu, 0, "closed"));
  ASSERT_TRUE(client.aboutToShow(bus, menu, 0));
  auto open = layoutWhen([](const ExportedItem& root) { return root.children.size() == 15; });
  ASSERT_TRUE(open);
  item_->setMenuItems(offlineMenu());
  spinFor(std::chrono::seconds(12));  // longer than the menu of a host that never says "closed"
  EXPECT_EQ(shownLabels(), labels(open->root));
  ASSERT_TRUE(client.event(bus, menu, 0, "closed"));
  EXPECT_TRUE(showsSoon([](const ExportedItem& root) {
    return findByLabel(root, "note: live fetch unavailable") != nullptr;
  }));
}

// Plasma fetches a submenu's rows only when it is about to show, too late for placing it: an
// opening names each submenu in a LayoutUpdated, so that Plasma fetches the rows beforehand. It
// keeps them while the submenu keeps its id, so a submenu is named again only as a new row, or
// once a host has registered (a restarted panel has nothing of ours).
TEST_F(StatusItemTest, OpeningNamesEachSubmenuOnceSoPlasmaFetchesItsRowsEarly) {
  auto layout = layoutWhen([](const ExportedItem& root) { return root.children.size() == 15; });
  ASSERT_TRUE(layout);
  const int charts = findByLabel(layout->root, "Earnings charts")->id;
  const int display = findByLabel(layout->root, "Display")->id;
  // Whatever earlier tests' openings named, a host registering starts over. The property call
  // after it comes back only once the signal before it has been handled.
  auto hostRegisters = [&] {
    ASSERT_TRUE(client.emitSignal("/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                  "StatusNotifierHostRegistered"));
    ASSERT_TRUE(client.itemStringProperty(bus, "Id"));
  };
  auto plasmaOpening = [&] {
    client.watchChanges(bus, menu);
    ASSERT_TRUE(client.aboutToShow(bus, menu, 0));
    ASSERT_TRUE(client.event(bus, menu, 0, "opened"));
  };
  // The signals named, once `count` have come (or the deadline passed) and a while longer.
  auto namedSoon = [&](std::size_t count) {
    if (count > 0) spinUntil([&] { return client.layoutParents().size() >= count; });
    spinFor(std::chrono::milliseconds(300));  // nothing more is coming
    return client.layoutParents();
  };
  hostRegisters();
  plasmaOpening();
  EXPECT_EQ(namedSoon(2), (std::vector<int>{charts, display}));

  ASSERT_TRUE(client.event(bus, menu, 0, "closed"));
  plasmaOpening();
  EXPECT_TRUE(namedSoon(0).empty());

  ASSERT_TRUE(client.event(bus, menu, 0, "closed"));
  hostRegisters();
  plasmaOpening();
  EXPECT_EQ(namedSoon(2), (std::vector<int>{charts, display}));

  // A submenu row that stands for another entry is new to every host.
  ASSERT_TRUE(client.event(bus, menu, 0, "closed"));
  std::vector<MenuItem> items = sampleMenu();
  for (MenuItem& item : items) {
    if (item.title == "Display") item.keyEquivalent = "d";
  }
  item_->setMenuItems(items);
  auto changed = layoutWhen([&](const ExportedItem& root) {
    const ExportedItem* row = findByLabel(root, "Display");
    return row != nullptr && row->id != display;
  });
  ASSERT_TRUE(changed);
  const int newDisplay = findByLabel(changed->root, "Display")->id;
  spinFor(std::chrono::milliseconds(300));  // the layout's own change signal is out
  plasmaOpening();
  EXPECT_EQ(namedSoon(1), (std::vector<int>{newDisplay}));

  // A GTK host's opening (no "opened") gets none, even after a host registered.
  ASSERT_TRUE(client.event(bus, menu, 0, "closed"));
  hostRegisters();
  client.watchChanges(bus, menu);
  ASSERT_TRUE(client.aboutToShowGroup(bus, menu, {0}));
  ASSERT_TRUE(client.layout(bus, menu));
  spinFor(std::chrono::milliseconds(300));
  EXPECT_TRUE(client.layoutParents().empty());
}

// Info rows show label and value with ": " instead of the TAB the model carries, which Qt hosts
// draw as a shortcut column and GNOME at tab stops of its own.
TEST_F(StatusItemTest, InfoRowsShowAColonWhereTheModelHasATab) {
  std::vector<MenuItem> items = sampleMenu();
  items[0] = header("a\tb", SystemColor::green);  // not an info row: left as it is
  items[5] = info("Today\t$1\t23");               // only the first TAB separates
  item_->setMenuItems(items);
  auto layout =
      layoutWhen([](const ExportedItem& root) { return findByLabel(root, "Today: $1\t23"); });
  ASSERT_TRUE(layout);
  EXPECT_TRUE(findByLabel(layout->root, "a\tb"));
  EXPECT_TRUE(findByLabel(layout->root, "token: file \u00B7 CC 1.2"));
  EXPECT_TRUE(findByLabel(layout->root, "Lifetime: $45.60"));
}

}  // namespace
}  // namespace dv::platform::gio
