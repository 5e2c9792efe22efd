// Sample input for the translation check: bare literals stand beside ones wrapped in _(), one of
// them split over two lines, and beside printf formats whose words surround their placeholders.
void offer() {
  AlertSpec alert;
  alert.messageText = "Couldn't open Terminal";
  alert.informativeText =
      _("Grant Automation permission for Terminal in System Settings "
        "\u25B8 Privacy & Security \u25B8 Automation.");
  alert.buttons = {"Download", _("Cancel")};
  std::fprintf(stderr, "%s: cannot start the window helper: %s\n", kProgramName, why);
  std::fprintf(stderr, "%s: %s\n", kProgramName, _("cannot open the display"));
  fail("it ended at once");
  return ScriptError{"No terminal emulator found."};
}
// Not shown: a command, an interface description.
const char* kCommand = "sudo apt install python3";
const char* kXml =
    R"xml(<node><interface name="a.b"><method name="Show me"/></interface></node>)xml";
