// FourCC codes naming pixel layouts: four characters c0..c3 packed as
// c0 | c1 << 8 | c2 << 16 | c3 << 24, so the little-endian word reads as the
// characters in order. Codes are case-sensitive. CanonicalFourCC folds the
// alias codes onto one canonical code; it is a pure function of constants.
#ifndef YUV_FOURCC_H_
#define YUV_FOURCC_H_

#include <cstdint>

namespace yuv {

constexpr uint32_t FourCC(char c0, char c1, char c2, char c3) {
  return static_cast<uint32_t>(static_cast<uint8_t>(c0)) |
         static_cast<uint32_t>(static_cast<uint8_t>(c1)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c2)) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(c3)) << 24;
}

// Canonical codes that the conversions handle.
inline constexpr uint32_t kFourCCI420 = FourCC('I', '4', '2', '0');
inline constexpr uint32_t kFourCCYU12 = FourCC('Y', 'U', '1', '2');
inline constexpr uint32_t kFourCCYV12 = FourCC('Y', 'V', '1', '2');
inline constexpr uint32_t kFourCCI422 = FourCC('I', '4', '2', '2');
inline constexpr uint32_t kFourCCYV16 = FourCC('Y', 'V', '1', '6');
inline constexpr uint32_t kFourCCI444 = FourCC('I', '4', '4', '4');
inline constexpr uint32_t kFourCCYV24 = FourCC('Y', 'V', '2', '4');
inline constexpr uint32_t kFourCCI411 = FourCC('I', '4', '1', '1');
inline constexpr uint32_t kFourCCI400 = FourCC('I', '4', '0', '0');
inline constexpr uint32_t kFourCCNV12 = FourCC('N', 'V', '1', '2');
inline constexpr uint32_t kFourCCNV21 = FourCC('N', 'V', '2', '1');
inline constexpr uint32_t kFourCCYUY2 = FourCC('Y', 'U', 'Y', '2');
inline constexpr uint32_t kFourCCUYVY = FourCC('U', 'Y', 'V', 'Y');
inline constexpr uint32_t kFourCCARGB = FourCC('A', 'R', 'G', 'B');
inline constexpr uint32_t kFourCCBGRA = FourCC('B', 'G', 'R', 'A');
inline constexpr uint32_t kFourCCABGR = FourCC('A', 'B', 'G', 'R');
inline constexpr uint32_t kFourCCRGBA = FourCC('R', 'G', 'B', 'A');
inline constexpr uint32_t kFourCC24BG = FourCC('2', '4', 'B', 'G');
inline constexpr uint32_t kFourCCRAW = FourCC('r', 'a', 'w', ' ');
inline constexpr uint32_t kFourCCRGBP = FourCC('R', 'G', 'B', 'P');  // RGB565
inline constexpr uint32_t kFourCCRGBO = FourCC('R', 'G', 'B', 'O');  // ARGB1555
inline constexpr uint32_t kFourCCR444 = FourCC('R', '4', '4', '4');  // ARGB4444
inline constexpr uint32_t kFourCCBGGR = FourCC('B', 'G', 'G', 'R');
inline constexpr uint32_t kFourCCGBRG = FourCC('G', 'B', 'R', 'G');
inline constexpr uint32_t kFourCCGRBG = FourCC('G', 'R', 'B', 'G');
inline constexpr uint32_t kFourCCRGGB = FourCC('R', 'G', 'G', 'B');
inline constexpr uint32_t kFourCCMJPG = FourCC('M', 'J', 'P', 'G');

// The canonical code for an alias ("IYUV" -> "I420", 0x20000000 -> "BGRA",
// ...); any other value, known or not, comes back unchanged.
uint32_t CanonicalFourCC(uint32_t fourcc);

}  // namespace yuv

#endif  // YUV_FOURCC_H_
