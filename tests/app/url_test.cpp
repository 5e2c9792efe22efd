/*
 * Pins down two questions about a link: whether it parses as an absolute URL with a host, and
 * whether it may be opened as a web link. The second is stricter, since it also wants http or
 * https and no user information. Both tables run every text through both functions, so the two
 * cannot drift apart unnoticed.
 */
#include "app/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace dv::app {
namespace {

struct URLCase {
  std::string text;
  std::optional<std::string> host;  // absent: does not parse
  // The result expected from isOpenableWebLink, which can be false for a text that parses.
  bool web;
};

TEST(ParseAbsoluteURL, AcceptsOnlyAbsoluteURLsWithAHost) {
  const URLCase cases[] = {
      {"https://zavorido.app", "zavorido.app", true},
      {"http://example.com/path/to?q=1&r=a%20b#frag", "example.com", true},
      {"HTTPS://Example.COM/", "Example.COM", true},
      {"hTtP://example.com:8080", "example.com", true},
      // User information parses, but such a link is never opened.
      {"https://user:pw@example.com/", "example.com", false},
      {"https://bank.example@evil.example/login", "evil.example", false},
      {"https://@evil.example/", "evil.example", false},
      {"https://evil.example/login@bank.example", "evil.example", true},
      {"https://evil.example/?next=a@b", "evil.example", true},
      {"https://[2001:db8::1]:443/x", "[2001:db8::1]", true},
      {"https://192.0.2.7/", "192.0.2.7", true},
      {"https://example.com/a(b)!$&'*+,;=:@-._~", "example.com", true},
      {"zavorido://home", "home", false},
      {"ftp://files.example/f", "files.example", false},
      {"file://host/etc/passwd", "host", false},
      {"x-app+v1.2://h", "h", false},
  };
  for (const URLCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<ParsedURL> url = parseAbsoluteURL(c.text);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(isOpenableWebLink(c.text), c.web);
  }
}

TEST(ParseAbsoluteURL, RejectsEverythingElse) {
  const char* rejected[] = {
      "",
      " ",
      "https://",
      "https:///path",
      "https://:8080/",
      "https://user@/",
      "https://example.com:80a/",
      "https://example.com:-1/",
      "https:/example.com",
      "https:example.com",
      "//example.com",
      "example.com",
      "/relative/path",
      "1http://example.com",
      "ht tp://example.com",
      "://example.com",
      "https://exa mple.com",
      " https://example.com",
      "https://example.com ",
      "https://example.com/a b",
      "https://example.com/\tx",
      "https://example.com/\n",
      "https://example.com/\x7f",
      "https://ex\xc3\xa4mple.com/",
      "https://example.com/%",
      "https://example.com/%4",
      "https://example.com/%zz",
      "https://example.com/a#b#c",
      "https://example.com/[x]",
      "https://exa<mple>.com",
      "https://example.com/\"quoted\"",
      "https://[::1/",
      "https://[]/",
      "https://exa[mple.com",
      "file:///etc/passwd",
      "javascript:alert(1)",
      "mailto:someone@example.com",
      "data:text/html,hi",
  };
  for (const char* text : rejected) {
    EXPECT_FALSE(parseAbsoluteURL(text)) << '"' << text << '"';
    EXPECT_FALSE(isOpenableWebLink(text)) << '"' << text << '"';
  }
}

TEST(ParseAbsoluteURL, RejectsEmbeddedNul) {
  // The explicit length of 25 covers 20 characters of URL, the NUL and "evil". Without it the
  // string would end at the NUL and leave an acceptable URL.
  const std::string text("https://example.com/\0evil", 25);
  EXPECT_FALSE(parseAbsoluteURL(text));
}

}  // namespace
}  // namespace dv::app
