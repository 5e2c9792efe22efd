/*
 * Checks an absolute URL by hand and decides whether it may be opened as a web link.
 * parseAbsoluteURL cuts the text into scheme, authority, path, query and fragment with string
 * views, checks each against its own character set, and gives nothing at the first mismatch. The
 * views point into the caller's text; only the scheme and host are copied into the result.
 * isOpenableWebLink builds on that result and narrows it to http and https without user
 * information.
 */
#include "main/url.h"

namespace dv::app {
namespace {

bool isAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isHex(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isUnreserved(char c) {
  return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelim(char c) {
  switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
      return true;
    default:
      return false;
  }
}

// True when every character of `part` is a percent escape or satisfies `allowed`.
template <typename Allowed>
bool matches(std::string_view part, Allowed allowed) {
  // An empty part passes, so callers that need content test for it themselves.
  for (std::size_t i = 0; i < part.size(); ++i) {
    const char c = part[i];
    if (c == '%') {
      // Both digits must lie inside the part: "%4" has size 2, and 0 + 2 >= 2 rejects it before
      // part[i + 2] is read.
      if (i + 2 >= part.size()) return false;
      if (!isHex(part[i + 1]) || !isHex(part[i + 2])) return false;
      i += 2;
    } else if (!allowed(c)) {
      return false;
    }
  }
  return true;
}

// '/' and '?' are left out here; the path and query checks add the ones they allow.
bool isPchar(char c) {
  return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@';
}

bool validScheme(std::string_view s) {
  if (s.empty() || !isAlpha(s[0])) return false;
  for (char c : s) {
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// host [":" port], where host is an IP literal in brackets or a registered name.
std::optional<std::string> parseHostPort(std::string_view hp) {
  // For "[::1]:80" the host is "[::1]", brackets kept, and rest is ":80"; for "a.org:80" they are
  // "a.org" and ":80".
  std::string_view host;
  std::string_view rest;
  // Brackets are handled first because the colons inside them would otherwise be taken for the
  // port's.
  if (!hp.empty() && hp[0] == '[') {
    const std::size_t close = hp.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = hp.substr(0, close + 1);
    const std::string_view inner = hp.substr(1, close - 1);
    if (inner.empty()) return std::nullopt;
    for (char c : inner) {
      if (!isHex(c) && c != ':' && c != '.' && !isUnreserved(c) && !isSubDelim(c)) {
        return std::nullopt;
      }
    }
    rest = hp.substr(close + 1);
  } else {
    const std::size_t colon = hp.find(':');
    host = hp.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view{} : hp.substr(colon);
    if (!matches(host, [](char c) { return isUnreserved(c) || isSubDelim(c); })) {
      return std::nullopt;
    }
  }
  // Catches ":80" and an authority that ends in '@'.
  if (host.empty()) return std::nullopt;
  if (!rest.empty()) {
    if (rest[0] != ':') return std::nullopt;
    // A bare colon passes, since the loop then has nothing to check; the port is not returned.
    for (char c : rest.substr(1)) {
      if (!isDigit(c)) return std::nullopt;
    }
  }
  return std::string(host);
}

}  // namespace

std::optional<ParsedURL> parseAbsoluteURL(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // Only printable ASCII can appear in a URI; this also rules out spaces and control characters.
  for (char c : text) {
    // With the cast, bytes from 0x80 up meet the upper bound whether char is signed or not.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F) return std::nullopt;
  }

  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view scheme = text.substr(0, colon);
  if (!validScheme(scheme)) return std::nullopt;
  // substr stops at the end of the text, so "http:/" yields ":/" and fails without reading past
  // it.
  if (text.substr(colon, 3) != "://") return std::nullopt;

  std::string_view rest = text.substr(colon + 3);
  const std::size_t authorityEnd = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authorityEnd);
  rest = authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);
  if (authority.empty()) return std::nullopt;

  std::string_view hostPort = authority;
  // Split at the last '@': in "a@b@c" the user information is "a@b", which then fails because '@'
  // is not allowed in it.
  const std::size_t at = authority.rfind('@');
  const bool hasUserInfo = at != std::string_view::npos;
  if (hasUserInfo) {
    const std::string_view userinfo = authority.substr(0, at);
    if (!matches(userinfo, [](char c) { return isUnreserved(c) || isSubDelim(c) || c == ':'; })) {
      return std::nullopt;
    }
    hostPort = authority.substr(at + 1);
  }
  std::optional<std::string> host = parseHostPort(hostPort);
  if (!host) return std::nullopt;

  // path-abempty ["?" query] ["#" fragment]
  std::string_view fragment;
  // The fragment comes off before the query, because it may hold a '?': "/p#a?b" has the fragment
  // "a?b" and no query.
  const std::size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  std::string_view query;
  // The first '?' starts the query and later ones belong to it: "/a?b?c" gives "b?c".
  const std::size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    query = rest.substr(question + 1);
    rest = rest.substr(0, question);
  }
  const auto pathChar = [](char c) { return isPchar(c) || c == '/'; };
  const auto queryChar = [](char c) { return isPchar(c) || c == '/' || c == '?'; };
  if (!matches(rest, pathChar) || !matches(query, queryChar) || !matches(fragment, queryChar)) {
    return std::nullopt;
  }

  return ParsedURL{std::string(scheme), std::move(*host), hasUserInfo};
}

bool isOpenableWebLink(std::string_view text) {
  const std::optional<ParsedURL> url = parseAbsoluteURL(text);
  if (!url || url->hasUserInfo) return false;
  std::string lower;
  // Folded by hand for ASCII letters, so the locale has no say: "HTTPS" becomes "https".
  for (char c : url->scheme) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower == "http" || lower == "https";
}

}  // namespace dv::app
