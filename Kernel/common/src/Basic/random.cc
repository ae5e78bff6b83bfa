#include "Kernel/common/src/Basic/random.h"

#include <cmath>

namespace {

int32 minimalStandardStep(uint32 xA) {
  uint64 x = xA > 2147483646u ? 2147483646u : xA;
  return static_cast<int32>((x * 16807u) % 2147483647u);
}

uint16 shiftRegisterStep(uint16 xA) {
  uint16 r = static_cast<uint16>(xA + 1);
  if (r == 0) r = 1;
  for (int i = 0; i < 16; ++i) {
    uint16 taps = r & 0x8013;
    uint16 parity = 0;
    while (taps != 0) {
      parity ^= taps & 1;
      taps >>= 1;
    }
    r = static_cast<uint16>((r >> 1) | (parity << 15));
  }
  return static_cast<uint16>(r - 1);
}

// The low bits of floor(product), as the two's-complement conversion gives
// them, without undefined behaviour for products outside the integer range.
uint32 lowBits(double productA, double limitA) {
  double f = std::floor(productA);
  if (!std::isfinite(f) || std::fabs(f) >= limitA) return 0;
  return static_cast<uint32>(static_cast<int64>(f));
}

// The low 32 bits of floor(product) for any finite product, as the exact
// integer has them (two's complement for a negative one), also beyond the
// 64-bit range; a product that is not finite has none and gives 0.
uint32 low32Bits(double productA) {
  double f = std::floor(productA);
  if (!std::isfinite(f)) return 0;
  double low = std::fmod(f, 4294967296.0);
  if (low < 0) low += 4294967296.0;
  return static_cast<uint32>(low);
}

}  // namespace

int32 ebs_nextRandom(int32 xA) {
  if (xA == 0) return 16807;
  return minimalStandardStep(static_cast<uint32>(xA));
}

double ebs_random(double vA) {
  uint32 x = low32Bits(vA * 2147483647.0 + 0.5);
  if (x == 0) return 16807.0 / 2147483647.0;
  return minimalStandardStep(x) * 4.656612875245797e-10;
}

uint16 ebs_nextRandom(uint16 xA) { return shiftRegisterStep(xA); }

float ebs_nextRandom(float vA) {
  // A product outside the 32-bit range gives 0.
  uint16 x = static_cast<uint16>(lowBits(static_cast<double>(vA) * 65535 + 0.5, 2147483648.0));
  uint16 y = shiftRegisterStep(x);
  return static_cast<float>(y * 1.5259021893143654e-05f);
}
