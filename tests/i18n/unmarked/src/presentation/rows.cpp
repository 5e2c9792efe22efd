// Sources with texts the check must find (each line it must name is in ../../expected.txt) and
// texts it must let pass.

std::vector<MenuEntry> rows() {
  return {
      action("Refresh now", MenuAction::refreshNow),
      action(_("Quit Duruduze Vav"), MenuAction::quitApp),
      info("Today", money(today)),
      submenuParent(N_("Display"), displaySubmenu()),
      action("\u2026", MenuAction::none),
  };
}

std::string tooltip(const std::string& time) {
  std::string text = "\nUpdated " + time;
  text += i18n::fill(_("No new figures since {0}"), {time});
  text += _n("{0} byte", "{0} bytes", n);
  text += "CC " + version;              // a name, listed as one that is not translated
  text += std::string("token") + ": ";  // one word alone is no sentence
  return text;
}
