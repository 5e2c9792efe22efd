#include "toolbridge/tool_output.h"

#include <gtest/gtest.h>

#include <string>

namespace dv::toolbridge {
namespace {

// Whatever its size, the output's own memory is gone afterwards, not merely emptied.
TEST(ReleaseOutput, FreesTheOutputWhateverItsSize) {
  for (std::size_t size : {std::size_t{0}, std::size_t{100}, kLargeOutput, 8 * kLargeOutput}) {
    std::string output(size, 'x');
    releaseOutput(output);
    EXPECT_TRUE(output.empty()) << size;
    EXPECT_EQ(output.capacity(), std::string().capacity()) << size;
  }
}

}  // namespace
}  // namespace dv::toolbridge
