/*
 * Resolves alias codes by one linear scan of a constant table. A match is not looked up again, so
 * each entry must name its final code, not another alias.
 */
#include "yuv/fourcc.h"

namespace yuv {

namespace {

struct FourCCAlias {
  uint32_t alias;
  uint32_t canonical;
};

// Searched in order; the first equal alias wins.
constexpr FourCCAlias kFourCCAliases[] = {
    {FourCC('I', 'Y', 'U', 'V'), kFourCCI420},
    {FourCC('Y', 'U', '1', '6'), kFourCCI422},
    {FourCC('Y', 'U', '2', '4'), kFourCCI444},
    {FourCC('Y', 'U', 'Y', 'V'), kFourCCYUY2},
    {FourCC('y', 'u', 'v', 's'), kFourCCYUY2},
    {FourCC('H', 'D', 'Y', 'C'), kFourCCUYVY},
    {FourCC('2', 'v', 'u', 'y'), kFourCCUYVY},
    {FourCC('J', 'P', 'E', 'G'), kFourCCMJPG},
    {FourCC('d', 'm', 'b', '1'), kFourCCMJPG},
    {FourCC('B', 'A', '8', '1'), kFourCCBGGR},
    {FourCC('R', 'G', 'B', '3'), kFourCCRAW},
    {FourCC('B', 'G', 'R', '3'), kFourCC24BG},
    {0x20000000u, kFourCCBGRA},  // 32 bits per pixel, no characters
    {0x18000000u, kFourCCRAW},   // 24 bits per pixel, no characters
    {FourCC('L', '5', '5', '5'), kFourCCRGBO},
    {FourCC('L', '5', '6', '5'), kFourCCRGBP},
    {FourCC('5', '5', '5', '1'), kFourCCRGBO},
};

// Each pair takes 8 bytes, so 17 * 8 = 136; adding or removing an entry fails the build until this
// number follows.
static_assert(sizeof(kFourCCAliases) == 136, "17 pairs of 32-bit codes");

}  // namespace

uint32_t CanonicalFourCC(uint32_t fourcc) {
  for (const FourCCAlias& entry : kFourCCAliases) {
    if (entry.alias == fourcc) return entry.canonical;
  }
  // Canonical codes also end here, as none is listed as an alias, so a second call changes
  // nothing.
  return fourcc;
}

}  // namespace yuv
