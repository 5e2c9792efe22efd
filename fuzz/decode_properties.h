#pragma once

// What a fuzz run checks besides "no crash, no leak, no undefined behaviour": a decoder is a pure
// function of its input, and JSON white space around a document never changes its verdict.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dv::reports::fuzz {

template <typename Decode>
void checkDecoder(const std::uint8_t* data, std::size_t size, Decode decode) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto first = decode(bytes);
  if (decode(bytes) != first) __builtin_trap();

  // A byte order mark is tolerated only as the very first bytes, so pad only after it then.
  const bool bom = bytes.substr(0, 3) == "\xEF\xBB\xBF";
  const std::string padded =
      (bom ? std::string() : std::string(" \r\n\t")) + std::string(bytes) + std::string("\n \t\r");
  if (decode(padded) != first) __builtin_trap();
}

}  // namespace dv::reports::fuzz
