#include <cstring>

#include "toolbridge/glimmet.h"

namespace dv::toolbridge {
namespace {

bool isDigitOrSemicolon(char c) {
  return (c >= '0' && c <= '9') || c == ';';
}
bool isAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

// Same result as replacing every match of "\x1B\[[0-9;]*[A-Za-z]" by nothing: a match can only
// start at ESC, and a failed attempt leaves the ESC and everything after it to be scanned anew.
// ASCII bytes never occur inside multibyte UTF-8 characters, so scanning bytes is safe.
std::string stripANSI(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  std::size_t copied = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const void* found = std::memchr(text.data() + at, '\x1B', text.size() - at);
    if (found == nullptr) break;
    const std::size_t escape =
        static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    std::size_t end = escape + 1;
    if (end < text.size() && text[end] == '[') {
      ++end;
      while (end < text.size() && isDigitOrSemicolon(text[end])) ++end;
      if (end < text.size() && isAsciiLetter(text[end])) {
        result.append(text, copied, escape - copied);
        copied = end + 1;
        at = copied;
        continue;
      }
    }
    at = escape + 1;
  }
  result.append(text, copied, std::string_view::npos);
  return result;
}

}  // namespace dv::toolbridge
