/*
 * Writes a record as its type name and, in braces, a name=value pair for each field that is set;
 * absent fields leave no trace. The PrintTo overloads pass their fields to printers::field, which
 * picks the notation from the optional's value type, and the outer records print their nested
 * record through its own PrintTo.
 */
#pragma once

// Readable failure messages for the report records: GoogleTest finds these by argument-dependent
// lookup instead of dumping the records' bytes.

#include <optional>
#include <ostream>
#include <string>

#include "reports/status.h"
#include "reports/update_info.h"

namespace dv::reports {

namespace printers {
// The quotes keep a present empty text visible: it prints as earnings_error="", while an absent
// one prints nothing.
inline void field(std::ostream& os, const char* name, const std::optional<std::string>& v) {
  if (v) os << name << "=\"" << *v << "\" ";
}
// Uses the stream's own precision. At the default six digits 45600000 shows as 4.56e+07, so two
// unequal values can look alike in a message.
inline void field(std::ostream& os, const char* name, const std::optional<double>& v) {
  if (v) os << name << "=" << *v << " ";
}
// The condition tests presence, not the value, so a stored false still prints as false.
inline void field(std::ostream& os, const char* name, const std::optional<bool>& v) {
  if (v) os << name << "=" << (*v ? "true" : "false") << " ";
}
}  // namespace printers

inline void PrintTo(const Earnings& e, std::ostream* os) {
  *os << "Earnings{ ";
  printers::field(*os, "lifetime_usd", e.lifetime_usd);
  printers::field(*os, "today_usd", e.today_usd);
  printers::field(*os, "lifetime_micros", e.lifetime_micros);
  printers::field(*os, "today_micros", e.today_micros);
  printers::field(*os, "cap", e.cap);
  printers::field(*os, "blocked", e.blocked);
  *os << "}";
}

inline void PrintTo(const Status& s, std::ostream* os) {
  *os << "Status{ ";
  printers::field(*os, "verdict", s.verdict);
  printers::field(*os, "health", s.health);
  printers::field(*os, "cc_version", s.cc_version);
  printers::field(*os, "ad_text", s.ad_text);
  printers::field(*os, "ad_url", s.ad_url);
  printers::field(*os, "ad_fresh", s.ad_fresh);
  printers::field(*os, "spinner_on", s.spinner_on);
  printers::field(*os, "statusline_on", s.statusline_on);
  // A present record without fields prints as earnings=Earnings{ }, which tells it apart from an
  // absent one.
  if (s.earnings) {
    *os << "earnings=";
    PrintTo(*s.earnings, os);
    *os << " ";
  }
  printers::field(*os, "earnings_error", s.earnings_error);
  printers::field(*os, "token_source", s.token_source);
  *os << "}";
}

inline void PrintTo(const AppUpdate& a, std::ostream* os) {
  *os << "AppUpdate{ ";
  printers::field(*os, "current", a.current);
  printers::field(*os, "latest", a.latest);
  printers::field(*os, "update_available", a.update_available);
  printers::field(*os, "url", a.url);
  printers::field(*os, "upgrade", a.upgrade);
  *os << "}";
}

inline void PrintTo(const UpdateInfo& u, std::ostream* os) {
  *os << "UpdateInfo{ ";
  printers::field(*os, "current", u.current);
  printers::field(*os, "latest", u.latest);
  printers::field(*os, "update_available", u.update_available);
  printers::field(*os, "method", u.method);
  // The AppUpdate overload has to be declared above this function for the nested call to find it.
  if (u.app) {
    *os << "app=";
    PrintTo(*u.app, os);
    *os << " ";
  }
  *os << "}";
}

}  // namespace dv::reports
