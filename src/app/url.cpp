#include "app/url.h"

#include <uriparser/Uri.h>

namespace dv::app {
namespace {

std::string_view range(const UriTextRangeA& r) {
  if (r.first == nullptr || r.afterLast == nullptr) return {};
  return {r.first, static_cast<std::size_t>(r.afterLast - r.first)};
}

// Frees the parser's structure on every path out.
struct ParsedUri {
  UriUriA uri{};
  ParsedUri() = default;
  ParsedUri(const ParsedUri&) = delete;
  ParsedUri& operator=(const ParsedUri&) = delete;
  ~ParsedUri() { uriFreeUriMembersA(&uri); }
};

}  // namespace

std::optional<ParsedURL> parseAbsoluteURL(std::string_view text) {
  if (text.empty()) return std::nullopt;
  ParsedUri parsed;
  const char* errorPos = nullptr;
  // The whole text must be one URI: the parser stops at the first character outside the
  // grammar (a space, a control or non-ASCII byte, a NUL) and reports it as an error.
  if (uriParseSingleUriExA(&parsed.uri, text.data(), text.data() + text.size(), &errorPos) !=
      URI_SUCCESS) {
    return std::nullopt;
  }
  const UriUriA& uri = parsed.uri;
  const std::string_view scheme = range(uri.scheme);
  if (scheme.empty()) return std::nullopt;
  // An authority follows "://" only; the parser leaves hostText unset without one.
  if (uri.hostText.first == nullptr) return std::nullopt;
  std::string_view host = range(uri.hostText);
  if (host.empty()) return std::nullopt;
  std::string written(host);
  // An IP literal's text comes without its brackets.
  if (uri.hostData.ip6 != nullptr || uri.hostData.ipFuture.first != nullptr) {
    written = "[" + written + "]";
  }
  return ParsedURL{std::string(scheme), std::move(written), uri.userInfo.first != nullptr};
}

bool isOpenableWebLink(std::string_view text) {
  const std::optional<ParsedURL> url = parseAbsoluteURL(text);
  if (!url || url->hasUserInfo) return false;
  std::string lower;
  for (char c : url->scheme) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower == "http" || lower == "https";
}

}  // namespace dv::app
