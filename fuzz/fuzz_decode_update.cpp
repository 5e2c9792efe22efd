// libFuzzer target: arbitrary bytes as the tool's output to decodeUpdateInfo().

#include <cstddef>
#include <cstdint>

#include "decode_properties.h"
#include "reports/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dv::reports::fuzz::checkDecoder(
      data, size, [](std::string_view bytes) { return dv::reports::decodeUpdateInfo(bytes); });
  return 0;
}
