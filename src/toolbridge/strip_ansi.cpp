#include "toolbridge/glimmet.h"

namespace dv::toolbridge {
namespace {

constexpr char kEscape = '\x1B';
constexpr char kBell = '\x07';

bool inRange(char c, unsigned char low, unsigned char high) {
  const auto u = static_cast<unsigned char>(c);
  return u >= low && u <= high;
}

// The sequences a terminal reads after ESC, and where each one ends. `at` is the ESC; returns
// the index just past what the terminal would consume.
std::size_t escapeEnd(std::string_view text, std::size_t at) {
  std::size_t end = at + 1;
  if (end >= text.size()) return end;
  const char kind = text[end];
  if (kind == '[') {
    // CSI: parameter bytes (digits, ';', ':', and the private '<' '=' '>' '?'), intermediate
    // bytes, one final byte. Cut short by anything else, the part read so far is consumed.
    ++end;
    while (end < text.size() && inRange(text[end], 0x30, 0x3F)) ++end;
    while (end < text.size() && inRange(text[end], 0x20, 0x2F)) ++end;
    if (end < text.size() && inRange(text[end], 0x40, 0x7E)) ++end;
    return end;
  }
  if (kind == ']' || kind == 'P' || kind == 'X' || kind == '^' || kind == '_') {
    // OSC and the other control strings: up to BEL or ST (ESC '\'). Another ESC ends the string
    // and starts a sequence of its own; with no terminator the string runs to the end.
    ++end;
    while (end < text.size() && text[end] != kBell && text[end] != kEscape) ++end;
    if (end < text.size() && text[end] == kBell) return end + 1;
    if (end + 1 < text.size() && text[end] == kEscape && text[end + 1] == '\\') return end + 2;
    return end;
  }
  // Two-character sequences (ESC 7, ESC =, ESC ( B for a character set): intermediates, then
  // one final byte. ESC before anything else is dropped alone.
  while (end < text.size() && inRange(text[end], 0x20, 0x2F)) ++end;
  if (end < text.size() && inRange(text[end], 0x30, 0x7E)) ++end;
  return end;
}

bool isPlain(char c) {
  return !(inRange(c, 0x00, 0x1F) || c == '\x7F') || c == '\t' || c == '\n';
}

}  // namespace

// One pass, left to right, as a terminal reads its input. Bytes of multibyte UTF-8 characters
// are all >= 0x80 and so never taken for a control or a part of a sequence (inside control
// strings they are consumed with the string).
std::string stripANSI(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == kEscape) {
      at = escapeEnd(text, at);
      continue;
    }
    if (c == '\r') {
      // CR LF is a line end; so is a CR on its own (progress lines stay readable, one a line).
      while (at < text.size() && text[at] == '\r') ++at;
      if (at < text.size() && text[at] == '\n') ++at;
      result += '\n';
      continue;
    }
    if (!isPlain(c)) {
      ++at;  // any other C0 control, and DEL: a terminal shows nothing for them
      continue;
    }
    // Plain text: copied as one run up to the next control.
    const std::size_t start = at;
    while (at < text.size() && isPlain(text[at])) ++at;
    result.append(text, start, at - start);
  }
  return result;
}

}  // namespace dv::toolbridge
