// libFuzzer target: stripANSI() against a regular-expression reference.
//
// The reference is the pattern itself run through std::regex over the whole text, so any drift
// of the hand-written scanner (a missed match, a match that eats too much, a byte dropped or
// added) shows up as a difference.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

#include "toolbridge/glimmet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // std::regex recurses per character; keep the reference's input small enough for its stack.
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string stripped = dv::toolbridge::stripANSI(text);

  static const std::regex pattern("\x1B\\[[0-9;]*[A-Za-z]");
  const std::string expected = std::regex_replace(text, pattern, "");
  if (stripped != expected) std::abort();
  if (stripped.size() > text.size()) std::abort();
  return 0;
}
