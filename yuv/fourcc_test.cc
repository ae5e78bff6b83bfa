/*
 * Checks the byte packing at compile time and the alias lookup at run time, over pairs of input
 * and expected code. The pairs sample the aliases, so a new one is tested only if it gets its own
 * row.
 */
#include "yuv/fourcc.h"

#include <gtest/gtest.h>

namespace yuv {
namespace {

// 'I' (0x49) fills the lowest byte, '0' (0x30) the highest.
static_assert(kFourCCI420 == 0x30323449u, "the word stored little-endian reads I420");

TEST(FourCCTest, AliasesFoldOntoCanonicalCodes) {
  struct Row {
    uint32_t in, out;
  } rows[] = {
      {FourCC('I', 'Y', 'U', 'V'), kFourCCI420}, {kFourCCI420, kFourCCI420},
      {FourCC('y', 'u', 'v', 's'), kFourCCYUY2}, {FourCC('Y', 'U', 'Y', 'V'), kFourCCYUY2},
      {FourCC('R', 'G', 'B', '3'), kFourCCRAW},  {FourCC('B', 'G', 'R', '3'), kFourCC24BG},
      {0x20000000u, kFourCCBGRA},                {0x18000000u, kFourCCRAW},
      {FourCC('5', '5', '5', '1'), kFourCCRGBO}, {FourCC('d', 'm', 'b', '1'), kFourCCMJPG},
      {FourCC('B', 'A', '8', '1'), kFourCCBGGR}, {FourCC('H', 'D', 'Y', 'C'), kFourCCUYVY},
      // No case folding; unknown values and 0 come back unchanged; YU12 is a
      // label of its own.
      {FourCC('i', 'y', 'u', 'v'), FourCC('i', 'y', 'u', 'v')},
      {0, 0},
      {kFourCCYU12, kFourCCYU12},
  };
  // A mismatch does not stop the loop, and hex output identifies inputs without characters, such
  // as 0x20000000.
  for (const Row& r : rows) EXPECT_EQ(r.out, CanonicalFourCC(r.in)) << std::hex << r.in;
}

}  // namespace
}  // namespace yuv
