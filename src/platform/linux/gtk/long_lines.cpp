#include "platform/linux/gtk/long_lines.h"

#include "i18n/i18n.h"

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

// "1 MiB", "1.5 MiB", "100 MiB"; below a mebibyte in KiB.
std::string sizeText(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const bool mebibytes = bytes >= kMiB;
  const std::size_t unit = mebibytes ? kMiB : 1024;
  const std::size_t tenths = (bytes * 10 + unit / 2) / unit;
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
  return text + (mebibytes ? " MiB" : " KiB");
}

}  // namespace

std::string cutLongText(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  // TRANSLATORS: the last line of a report too large for its window; {0} and {1} are sizes
  // ("1 MiB", "12.5 MiB"): what the window shows, and how large the whole report is.
  const std::string note = "\n\u2014 " +
                           i18n::fill(_("the window shows the first {0} of this {1} report"),
                                      {sizeText(maxBytes), sizeText(text.size())}) +
                           "\n";
  if (note.size() >= maxBytes) return std::string(text.substr(0, 0));
  std::size_t cut = maxBytes - note.size();
  // At a line end when one is near, so that the last line shown is a whole one.
  const std::size_t lineEnd = text.rfind('\n', cut - 1);
  if (lineEnd != std::string_view::npos && cut - lineEnd <= kMaxLineBytes) {
    cut = lineEnd;
  } else {
    while (cut > 0 && isContinuationByte(text[cut])) --cut;
  }
  return std::string(text.substr(0, cut)) + note;
}

std::string breakLongLines(std::string_view text, std::size_t maxLineBytes) {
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
    if (lastLine) break;
    out += '\n';
    lineStart = lineEnd + 1;
  }
  return out;
}

}  // namespace dv::platform::gtk
