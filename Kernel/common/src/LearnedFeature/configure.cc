#include "Kernel/common/src/LearnedFeature/configure.h"

namespace {

// In unsigned arithmetic, so that no size read from a model can overflow.
inline uint8 mirrored(uint8 posA, int32 extentA, int32 sizeA) {
  return static_cast<uint8>(static_cast<uint32>(sizeA) - posA - static_cast<uint32>(extentA));
}

}  // namespace

void vlf_mirrorOffset(uint8& posA, int32 extentA, int32 sizeA) { posA = mirrored(posA, extentA, sizeA); }

void vlf_rotateOffsetsLeft(uint8& xA, uint8& yA, int32 extentA, int32 sizeA) {
  const uint8 y = mirrored(xA, extentA, sizeA);
  xA = yA;
  yA = y;
}

void vlf_rotateOffsetsRight(uint8& xA, uint8& yA, int32 extentA, int32 sizeA) {
  const uint8 x = mirrored(yA, extentA, sizeA);
  yA = xA;
  xA = x;
}
