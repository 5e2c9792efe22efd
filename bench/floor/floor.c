/* The floor of the footprint bench: the least a status item of this kind can cost on GLib.
 *
 * A plain C program on GLib, GIO and libdbusmenu-glib only, doing what the resident process
 * does on its healthy path and nothing else: a StatusNotifierItem with a text label, registered
 * with the session's watcher; an exported menu of the application's own rows; and, at every menu
 * opening and every 60 s, one run of the tool (`glimmet --json --no-log` from ~/.local/bin),
 * spawned, read through an fd source and reaped through a child watch on the main loop, whose
 * two money figures become the label and the menu's money rows. No report windows, no
 * preferences, no timeouts, no update check: whatever the real application costs above this is
 * the price of what it does beyond it.
 *
 * The menu holds the rows and properties the application exports for the bench's report, so that
 * a host's GetLayout costs the floor what the same menu costs the application. --plain-menu
 * gives the floor first measured instead: 25 rows of plain labels, two submenus of four.
 *
 * usage: dv-floor [--plain-menu] (the environment gives the bus and HOME) */

#include <gio/gio.h>
#include <glib-unix.h>
#include <libdbusmenu-glib/dbusmenu-glib.h>
#include <string.h>
#include <unistd.h>

#define ITEM_PATH "/StatusNotifierItem"
#define MENU_PATH "/MenuBar"
#define WATCHER "org.kde.StatusNotifierWatcher"

static const char kItemXml[] =
    "<node><interface name='org.kde.StatusNotifierItem'>"
    "<property name='Category' type='s' access='read'/>"
    "<property name='Id' type='s' access='read'/>"
    "<property name='Title' type='s' access='read'/>"
    "<property name='Status' type='s' access='read'/>"
    "<property name='IconName' type='s' access='read'/>"
    "<property name='ToolTip' type='(sa(iiay)ss)' access='read'/>"
    "<property name='ItemIsMenu' type='b' access='read'/>"
    "<property name='Menu' type='o' access='read'/>"
    "<property name='XAyatanaLabel' type='s' access='read'/>"
    "<property name='XAyatanaLabelGuide' type='s' access='read'/>"
    "<method name='Activate'><arg type='i' direction='in'/><arg type='i' direction='in'/></method>"
    "<method name='ContextMenu'><arg type='i' direction='in'/><arg type='i' direction='in'/>"
    "</method>"
    "<signal name='NewTitle'/><signal name='NewIcon'/><signal name='NewToolTip'/>"
    "<signal name='XAyatanaNewLabel'><arg type='s'/><arg type='s'/></signal>"
    "</interface></node>";

typedef struct {
  GDBusConnection* bus;
  char* label;
  char* tool;
  DbusmenuMenuitem* today;
  DbusmenuMenuitem* lifetime;
  /* One run at a time: asking during a run asks for one more after it, since the run under
   * way may have read its figures already. */
  gboolean running, again;
  GString* output;
} Floor;

static GVariant* get_property(GDBusConnection* c, const char* sender, const char* path,
                              const char* iface, const char* name, GError** error, gpointer data) {
  Floor* floor = data;
  (void)c, (void)sender, (void)path, (void)iface, (void)error;
  if (!strcmp(name, "Category")) return g_variant_new_string("ApplicationStatus");
  if (!strcmp(name, "Id")) return g_variant_new_string("dv-floor");
  if (!strcmp(name, "Title")) return g_variant_new_string("Duruduze Vav");
  if (!strcmp(name, "Status")) return g_variant_new_string("Active");
  if (!strcmp(name, "IconName")) return g_variant_new_string("dialog-information");
  if (!strcmp(name, "ItemIsMenu")) return g_variant_new_boolean(TRUE);
  if (!strcmp(name, "Menu")) return g_variant_new_object_path(MENU_PATH);
  if (!strcmp(name, "XAyatanaLabel")) return g_variant_new_string(floor->label);
  if (!strcmp(name, "XAyatanaLabelGuide")) return g_variant_new_string("");
  if (!strcmp(name, "ToolTip"))
    return g_variant_new("(s@a(iiay)ss)", "",
                         g_variant_new_array(G_VARIANT_TYPE("(iiay)"), NULL, 0), floor->label, "");
  return NULL;
}

static void method_call(GDBusConnection* c, const char* sender, const char* path, const char* iface,
                        const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                        gpointer data) {
  (void)c, (void)sender, (void)path, (void)iface, (void)method, (void)parameters, (void)data;
  g_dbus_method_invocation_return_value(invocation, NULL);
}

/* The text between `"key":"` and the next quote, or NULL. */
static char* json_string(const char* text, const char* key) {
  char* needle = g_strdup_printf("\"%s\":\"", key);
  const char* start = strstr(text, needle);
  char* value = NULL;
  if (start != NULL) {
    start += strlen(needle);
    const char* end = strchr(start, '"');
    if (end != NULL) value = g_strndup(start, (gsize)(end - start));
  }
  g_free(needle);
  return value;
}

static void set_money(DbusmenuMenuitem* row, const char* name, const char* value) {
  char* label = g_strdup_printf("%s\t$%s", name, value);
  dbusmenu_menuitem_property_set(row, DBUSMENU_MENUITEM_PROP_LABEL, label);
  g_free(label);
}

static void apply(Floor* floor) {
  char* today = json_string(floor->output->str, "today_usd");
  char* lifetime = json_string(floor->output->str, "lifetime_usd");
  if (today != NULL && lifetime != NULL) {
    char* label = g_strdup_printf("Zavorido ($%s today \u00B7 $%s)", today, lifetime);
    if (strcmp(label, floor->label) == 0) {
      g_free(label);
    } else {
      g_free(floor->label);
      floor->label = label;
      g_dbus_connection_emit_signal(floor->bus, NULL, ITEM_PATH, "org.kde.StatusNotifierItem",
                                    "XAyatanaNewLabel", g_variant_new("(ss)", floor->label, ""),
                                    NULL);
      /* The rows are set only when the figures change, as the label is: setting them at
       * every run made GetLayout slower the longer the program ran (4 ms after 3,000). */
      set_money(floor->today, "Today", today);
      set_money(floor->lifetime, "Lifetime", lifetime);
    }
  }
  g_free(today);
  g_free(lifetime);
}

typedef struct {
  Floor* floor;
  gboolean eof, exited;
} Run;

static void refresh(Floor* floor);

static void run_done(Run* run) {
  if (!run->eof || !run->exited) return;
  Floor* floor = run->floor;
  g_free(run);
  apply(floor);
  floor->running = FALSE;
  if (floor->again) refresh(floor);
}

static gboolean on_output(gint fd, GIOCondition condition, gpointer data) {
  Run* run = data;
  char buffer[4096];
  (void)condition;
  const gssize n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    g_string_append_len(run->floor->output, buffer, n);
    return G_SOURCE_CONTINUE;
  }
  close(fd);
  run->eof = TRUE;
  run_done(run);
  return G_SOURCE_REMOVE;
}

static void on_child_exit(GPid pid, gint status, gpointer data) {
  Run* run = data;
  (void)status;
  g_spawn_close_pid(pid);
  run->exited = TRUE;
  run_done(run);
}

static void refresh(Floor* floor) {
  floor->again = floor->running;
  if (floor->running) return;
  char* argv[] = {floor->tool, "--json", "--no-log", NULL};
  GPid pid;
  gint out = -1;
  /* Every descriptor of GLib's is close-on-exec already, so the child needs no sweep of them,
   * and GLib can spawn with posix_spawn: the cheapest start there is. */
  const GSpawnFlags flags =
      G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL | G_SPAWN_LEAVE_DESCRIPTORS_OPEN;
  if (!g_spawn_async_with_pipes(NULL, argv, NULL, flags, NULL, NULL, &pid, NULL, &out, NULL, NULL))
    return;
  Run* run = g_new0(Run, 1);
  run->floor = floor;
  floor->running = TRUE;
  g_string_truncate(floor->output, 0);
  g_unix_fd_add(out, G_IO_IN | G_IO_HUP | G_IO_ERR, on_output, run);
  g_child_watch_add(pid, on_child_exit, run);
}

static gboolean on_tick(gpointer data) {
  refresh(data);
  return G_SOURCE_CONTINUE;
}

static gboolean refresh_once(gpointer data) {
  refresh(data);
  return G_SOURCE_REMOVE;
}

/* The run starts once the host has its answer: the opening does not wait for the spawn. */
static gboolean on_about_to_show(DbusmenuMenuitem* root, gpointer data) {
  (void)root;
  g_idle_add(refresh_once, data);
  return FALSE;
}

static DbusmenuMenuitem* row(DbusmenuMenuitem* parent, const char* label) {
  DbusmenuMenuitem* item = dbusmenu_menuitem_new();
  if (label == NULL) {
    dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TYPE,
                                   DBUSMENU_CLIENT_TYPES_SEPARATOR);
  } else {
    dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, label);
  }
  dbusmenu_menuitem_child_append(parent, item);
  g_object_unref(item);
  return item;
}

static void submenu(DbusmenuMenuitem* parent, const char* label, const char* const* rows) {
  DbusmenuMenuitem* item = row(parent, label);
  dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_CHILD_DISPLAY,
                                 DBUSMENU_MENUITEM_CHILD_DISPLAY_SUBMENU);
  for (; *rows != NULL; ++rows) row(item, *rows);
}

static DbusmenuMenuitem* info_row(DbusmenuMenuitem* parent, const char* label) {
  DbusmenuMenuitem* item = row(parent, label);
  dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED, FALSE);
  return item;
}

static DbusmenuMenuitem* check_row(DbusmenuMenuitem* parent, const char* label, gboolean on) {
  DbusmenuMenuitem* item = row(parent, label);
  dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TOGGLE_TYPE,
                                 DBUSMENU_MENUITEM_TOGGLE_CHECK);
  dbusmenu_menuitem_property_set_int(
      item, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
      on ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED);
  return item;
}

/* The report rows, the same in both menus, and the separator after them. */
static void report_rows(DbusmenuMenuitem* root) {
  row(root, "Earnings detail\u2026");
  row(root, "Ad history\u2026");
  submenu(root, "Earnings charts",
          (const char* const[]){"Daily", "Weekly", "Monthly", "Yearly", NULL});
  row(root, "Status & auth\u2026");
  row(root, NULL);
}

/* The application's menu for the bench's report: 29 rows, four of them disabled, five check
 * marks, one with a description. */
static void build_full_menu(Floor* floor, DbusmenuMenuitem* root) {
  info_row(root, "active \u00B7 health ok");
  info_row(root, "token: keyring \u00B7 CC 2.4.1");
  row(root, NULL);
  floor->today = info_row(root, "Today\t\u2014");
  floor->lifetime = info_row(root, "Lifetime\t\u2014");
  row(root, NULL);
  report_rows(root);
  DbusmenuMenuitem* ad = row(root, "Ad: Zavorido Pro: faster payouts and lower fee\u2026");
  dbusmenu_menuitem_property_set(ad, DBUSMENU_MENUITEM_PROP_ACCESSIBLE_DESC,
                                 "https://zavorido.app/ads/1842");
  row(root, "Open zavorido.app");
  row(root, "Live watch in Terminal\u2026");
  row(root, NULL);
  DbusmenuMenuitem* display = row(root, "Display");
  dbusmenu_menuitem_property_set(display, DBUSMENU_MENUITEM_PROP_CHILD_DISPLAY,
                                 DBUSMENU_MENUITEM_CHILD_DISPLAY_SUBMENU);
  check_row(display, "Zavorido + today + total", TRUE);
  check_row(display, "Today only", FALSE);
  check_row(display, "Total only", FALSE);
  check_row(display, "Today \u00B7 total (no label)", FALSE);
  row(root, NULL);
  row(root, "Refresh now");
  check_row(root, "Launch at login", FALSE);
  row(root, NULL);
  row(root, "Quit Duruduze Vav");
}

/* --plain-menu: 25 rows of plain labels, the shape of the real menu, two submenus of four. */
static void build_plain_menu(Floor* floor, DbusmenuMenuitem* root) {
  row(root, "Zavorido \u00B7 active");
  row(root, NULL);
  floor->today = row(root, "Today\t\u2014");
  floor->lifetime = row(root, "Lifetime\t\u2014");
  row(root, NULL);
  row(root, "Zavorido Pro: faster payouts and lower fees\u2026");
  row(root, NULL);
  report_rows(root);
  submenu(root, "Display", (const char* const[]){"Full", "Today", "Total", "Compact", NULL});
  row(root, "Launch at login");
  row(root, "Refresh now");
  row(root, NULL);
  row(root, "Quit Duruduze Vav");
}

int main(int argc, char** argv) {
  static const GDBusInterfaceVTable vtable = {method_call, get_property, NULL, {0}};
  Floor floor = {0};
  GError* error = NULL;
  floor.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
  if (floor.bus == NULL) {
    g_printerr("dv-floor: %s\n", error->message);
    return 1;
  }
  floor.label = g_strdup("Zavorido");
  floor.tool = g_build_filename(g_get_home_dir(), ".local", "bin", "glimmet", NULL);
  floor.output = g_string_new(NULL);

  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kItemXml, NULL);
  g_dbus_connection_register_object(floor.bus, ITEM_PATH, node->interfaces[0], &vtable, &floor,
                                    NULL, NULL);
  DbusmenuServer* server = dbusmenu_server_new(MENU_PATH);
  DbusmenuMenuitem* root = dbusmenu_menuitem_new();
  if (argc > 1 && strcmp(argv[1], "--plain-menu") == 0) {
    build_plain_menu(&floor, root);
  } else {
    build_full_menu(&floor, root);
  }
  g_signal_connect(root, DBUSMENU_MENUITEM_SIGNAL_ABOUT_TO_SHOW, G_CALLBACK(on_about_to_show),
                   &floor);
  dbusmenu_server_set_root(server, root);

  g_dbus_connection_call(floor.bus, WATCHER, "/StatusNotifierWatcher", WATCHER,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", ITEM_PATH), NULL,
                         G_DBUS_CALL_FLAGS_NONE, -1, NULL, NULL, NULL);
  refresh(&floor);
  g_timeout_add_seconds(60, on_tick, &floor);
  g_main_loop_run(g_main_loop_new(NULL, FALSE));
  return 0;
}
