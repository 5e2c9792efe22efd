#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dv::app {

// The parts of an absolute URL of the form scheme "://" authority [path] ["?" query] ["#"
// fragment].
struct ParsedURL {
  std::string scheme;        // as written; compare case-insensitively
  std::string host;          // never empty
  bool hasUserInfo = false;  // "user[:password]@" before the host
};

// Strict RFC 3986 check of an absolute URL with an authority: nothing for empty text, text with
// spaces, control or non-ASCII characters, a malformed percent escape, a missing "://", an empty
// host, a non-numeric port, or a character outside its component's grammar. Pure.
std::optional<ParsedURL> parseAbsoluteURL(std::string_view text);

// A link that came from the tool's output and may be opened: it parses, its scheme is http or
// https (any letter case) and it has no user information. Anything else (file:, custom schemes,
// junk) is not opened, because opening it could start a program; and user information is how a
// link dresses up as another site (https://bank.example@evil.example/ opens evil.example).
bool isOpenableWebLink(std::string_view text);

}  // namespace dv::app
