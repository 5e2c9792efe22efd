/*
 * Copies the text piece by piece, adding line feeds and dropping nothing; a first scan spares text
 * without long lines that work.
 */
#include "platform/linux/long_lines.h"

namespace dv::platform::gtk {
namespace {

bool isContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool hasLongLine(std::string_view text, std::size_t maxLineBytes) {
  std::size_t lineStart = 0;
  while (lineStart <= text.size()) {
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    if (lineEnd - lineStart > maxLineBytes) return true;
    lineStart = lineEnd + 1;
  }
  return false;
}

}  // namespace

std::string breakLongLines(std::string_view text, std::size_t maxLineBytes) {
  // Zero would divide by zero in the reserve below and leave the cut unable to advance.
  if (maxLineBytes == 0) maxLineBytes = 1;
  if (!hasLongLine(text, maxLineBytes)) return std::string(text);

  std::string out;
  out.reserve(text.size() + text.size() / maxLineBytes + 1);
  std::size_t lineStart = 0;
  while (lineStart <= text.size()) {
    std::size_t lineEnd = text.find('\n', lineStart);
    const bool lastLine = lineEnd == std::string_view::npos;
    if (lastLine) lineEnd = text.size();
    std::size_t at = lineStart;
    while (lineEnd - at > maxLineBytes) {
      // Still below lineEnd, so text[cut] is readable. With a limit of 4, "ab cd ef" becomes "ab
      // ", "cd " and "ef"; without a space, at least one byte is taken, so the loop ends.
      std::size_t cut = at + maxLineBytes;
      const std::size_t space = text.rfind(' ', cut - 1);
      if (space != std::string_view::npos && space >= at) {
        cut = space + 1;  // the space stays at the end of the broken line
      } else {
        while (cut > at + 1 && isContinuationByte(text[cut])) --cut;
      }
      out.append(text, at, cut - at);
      out += '\n';
      at = cut;
    }
    out.append(text, at, lineEnd - at);
    // Text ending in a line feed gets here with an empty last line and gains no extra one.
    if (lastLine) break;
    out += '\n';
    lineStart = lineEnd + 1;
  }
  return out;
}

}  // namespace dv::platform::gtk
