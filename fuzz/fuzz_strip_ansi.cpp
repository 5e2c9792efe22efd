// libFuzzer target: the report cleaner. stripANSI() against a regular-expression reference,
// and the lossy UTF-8 decoding that comes before it.
//
// The reference states each rule as one alternative of a single pattern, tried leftmost-first
// at every position as a terminal reads its input: CSI, control strings (OSC and its kin) up to
// BEL or ST, other escape sequences, runs of CR with an optional LF, other C0 controls and DEL.
// Any drift of the hand-written scanner (a missed sequence, one that eats too much, a byte
// dropped or added) shows up as a difference.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

#include "toolbridge/glimmet.h"
#include "toolbridge/utf8.h"

namespace {

std::string reference(const std::string& text) {
  static const std::regex pattern(
      "(\\x1B\\[[\\x30-\\x3F]*[\\x20-\\x2F]*[\\x40-\\x7E]?)"
      "|(\\x1B[\\]PX^_][^\\x07\\x1B]*(?:\\x07|\\x1B\\\\)?)"
      "|(\\x1B[\\x20-\\x2F]*[\\x30-\\x7E]?)"
      "|(\\r+\\n?)"
      "|([\\x00-\\x08\\x0B-\\x1F\\x7F])");
  std::string out;
  auto last = text.cbegin();
  for (std::sregex_iterator it(text.cbegin(), text.cend(), pattern), end; it != end; ++it) {
    out.append(last, (*it)[0].first);
    if ((*it)[4].matched) out += '\n';
    last = (*it)[0].second;
  }
  out.append(last, text.cend());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // std::regex recurses per character; keep the reference's input small enough for its stack.
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string stripped = dv::toolbridge::stripANSI(text);
  if (stripped != reference(text)) std::abort();
  if (stripped.size() > text.size()) std::abort();

  // The lossy decoding yields valid UTF-8, leaves valid text alone, and cleaning keeps it valid:
  // everything the cleaner removes is ASCII or ends at ASCII, never half a character.
  const std::string decoded = dv::toolbridge::decodeUtf8Lossy(text);
  if (!dv::toolbridge::isValidUtf8(decoded)) std::abort();
  if (dv::toolbridge::isValidUtf8(text) && decoded != text) std::abort();
  if (dv::toolbridge::decodeUtf8Lossy(decoded) != decoded) std::abort();
  if (!dv::toolbridge::isValidUtf8(dv::toolbridge::stripANSI(decoded))) std::abort();
  return 0;
}
