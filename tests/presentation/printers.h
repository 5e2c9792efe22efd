/*
 * Gives gtest a text form for colour roles, display modes, actions, bar titles and menu entries,
 * so a failed comparison shows their contents. gtest finds PrintTo by argument-dependent lookup,
 * so the overloads must stay in the namespace of the types they print.
 */
#pragma once

// Readable gtest output for the presentation's value types.

#include <ostream>

#include "presentation/bar_title.h"
#include "presentation/display_mode.h"
#include "presentation/menu_entry.h"

namespace dv::presentation {

inline const char* roleName(ColorRole r) {
  switch (r) {
    case ColorRole::fg:
      return "fg";
    case ColorRole::dim:
      return "dim";
    case ColorRole::ok:
      return "ok";
    case ColorRole::warn:
      return "warn";
    case ColorRole::err:
      return "err";
  }
  // Reached only by a value outside the cases above, such as one made by a cast. Without a default
  // label, compilers can warn when a new enumerator has no case.
  return "?";
}

inline void PrintTo(ColorRole r, std::ostream* os) {
  *os << roleName(r);
}

inline void PrintTo(DisplayMode m, std::ostream* os) {
  *os << m.rawValue();
}

inline void PrintTo(MenuAction a, std::ostream* os) {
  *os << "MenuAction(" << static_cast<int>(a) << ')';
}

inline void PrintTo(const BarTitle& t, std::ostream* os) {
  *os << '"' << t.text << "\" in " << roleName(t.color);
}

inline const char* kindName(EntryKind k) {
  switch (k) {
    case EntryKind::separator:
      return "separator";
    case EntryKind::header:
      return "header";
    case EntryKind::info:
      return "info";
    case EntryKind::action:
      return "action";
    case EntryKind::submenuParent:
      return "submenu";
  }
  return "?";
}

// Optional parts appear only when set, and the enabled state only when false: a disabled info
// entry titled Idle with nothing else set prints as info "Idle" disabled.
inline void PrintTo(const MenuEntry& e, std::ostream* os) {
  *os << kindName(e.kind) << " \"" << e.title << '"';
  if (e.style) *os << " style=" << roleName(*e.style);
  if (e.action) {
    *os << " action=";
    PrintTo(*e.action, os);
  }
  if (!e.keyEquivalent.empty()) *os << " key=" << e.keyEquivalent;
  if (!e.enabled) *os << " disabled";
  if (e.state) *os << " state=" << (*e.state == EntryState::on ? "on" : "off");
  if (e.representedObject) *os << " represented=" << *e.representedObject;
  if (e.toolTip) *os << " toolTip=\"" << *e.toolTip << '"';
  if (!e.submenu.empty()) {
    *os << " {";
    // Recursion prints submenus to any depth, with a semicolon closing each child, as in { info
    // "A"; info "B"; }.
    for (const MenuEntry& child : e.submenu) {
      *os << ' ';
      PrintTo(child, os);
      *os << ';';
    }
    *os << " }";
  }
}

}  // namespace dv::presentation
