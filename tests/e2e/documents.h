#pragma once

// What the fixture tool answers in the tests: status and update documents as glimmet prints
// them, and what the application must make of them.

#include <string>

namespace dv::e2e::documents {

// Everything well: earnings, a token, a long ad whose text holds an underscore (a mnemonic to a
// menu host) and a character made of three code points (one character to the reader).
inline const std::string kHealthy = R"({
  "verdict": "active", "health": "ok", "cc_version": "1.0.42",
  "ad_text": "Quiet_Keys 👩‍💻 mechanical keyboards for people who type at night",
  "ad_url": "https://example.com/ad?id=7&ref=dv", "ad_fresh": true,
  "spinner_on": true, "statusline_on": true,
  "earnings": {"lifetime_usd": "45.60", "today_usd": "1.23", "lifetime_micros": 45600000,
               "today_micros": 1230000, "cap": 100, "blocked": false},
  "earnings_error": null, "token_source": "keychain"
})";
inline const std::string kHealthyTitle = "Zavorido ($1.23 today · $45.60)";
inline const std::string kHealthyHeader = "active · health ok";
inline const std::string kHealthyAdEntry =
    "Ad: Quiet_Keys 👩‍💻 mechanical keyboards for peop…";
inline const std::string kHealthyAdUrl = "https://example.com/ad?id=7&ref=dv";

// Running but not well: paused, spinner off, earnings blocked and not fetched live.
inline const std::string kDegraded = R"({
  "verdict": "paused", "health": "ok", "spinner_on": false, "token_source": "env",
  "earnings": {"today_usd": "0.00", "lifetime_usd": "45.60", "blocked": true},
  "earnings_error": "HTTP 503 from the earnings service"
})";

// Broken: the health names an error word; the amounts are still there.
inline const std::string kErroring = R"({
  "verdict": "active", "health": "Token EXPIRED",
  "earnings": {"today_usd": "2.50", "lifetime_usd": "48.10"}
})";
inline const std::string kErroringTitle = "Zavorido ($2.50 today · $48.10)";

// Update reports: nothing new; only the tool; only the application; both.
inline const std::string kNoUpdates = R"({
  "current": "1.0.0", "latest": "1.0.0", "update_available": false, "method": "pipx",
  "app": {"current": "0.1.0", "latest": "0.1.0", "update_available": false}
})";
inline const std::string kToolUpdate = R"({
  "current": "1.0.0", "latest": "1.1.0", "update_available": true, "method": "pipx",
  "app": {"current": "0.1.0", "latest": "0.1.0", "update_available": false}
})";
inline const std::string kAppUpdate = R"({
  "current": "1.0.0", "latest": "1.0.0", "update_available": false,
  "app": {"current": "0.1.0", "latest": "0.2.0", "update_available": true,
          "url": "https://example.com/download/0.2.0?from=0.1.0",
          "upgrade": "brew upgrade --cask duruduze-vav@beta"}
})";
inline const std::string kBothUpdates = R"({
  "current": "1.0.0", "latest": "1.1.0", "update_available": true,
  "app": {"latest": "0.2.0", "update_available": true,
          "url": "https://example.com/download/0.2.0?from=0.1.0"}
})";
inline const std::string kAppUpdateEntry = "⬆ Update Duruduze Vav → 0.2.0…";
inline const std::string kToolUpdateEntry = "⬆ Update glimmet CLI → 1.1.0…";

}  // namespace dv::e2e::documents
