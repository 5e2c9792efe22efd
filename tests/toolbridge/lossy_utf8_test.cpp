// The one lossy UTF-8 reading, held against ICU's: every string of up to four bytes drawn from
// the bytes where the rules change reads the same, replacement for replacement.

#include <gtest/gtest.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/utf8.h"

namespace dv::platform {
namespace {

std::string icuLossy(const std::string& bytes) {
  std::string text;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto length = static_cast<int32_t>(bytes.size());
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(data, i, length, c);
    if (c < 0) {
      text += "\xEF\xBF\xBD";
    } else {
      text.append(bytes, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
    }
  }
  return text;
}

TEST(LossyUtf8, ReadsEveryShortStringAsIcuDoes) {
  constexpr std::array<unsigned char, 25> kBytes = {
      0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
      0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  int mismatches = 0;
  std::string bytes;
  // Each length in turn, every combination of the boundary bytes.
  for (std::size_t length = 1; length <= 4; ++length) {
    std::array<std::size_t, 4> digit{};
    for (;;) {
      bytes.clear();
      for (std::size_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>(kBytes[digit[i]]));
      if (lossyUtf8(bytes) != icuLossy(bytes) && ++mismatches <= 5) {
        ADD_FAILURE() << ::testing::PrintToString(bytes);
      }
      std::size_t i = 0;
      while (i < length && ++digit[i] == kBytes.size()) digit[i++] = 0;
      if (i == length) break;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(LossyUtf8, ValidTextComesBackUnchanged) {
  const std::string text = "caf\xC3\xA9 \xE2\x80\xA6 \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF";
  EXPECT_EQ(lossyUtf8(text), text);
  EXPECT_EQ(lossyUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
  EXPECT_EQ(lossyUtf8(""), "");
}

}  // namespace
}  // namespace dv::platform
