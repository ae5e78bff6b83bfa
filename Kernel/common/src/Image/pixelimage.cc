/*
 * Reduces complex and polar pixels to one real value, and guards pixel reads: checkPixelCount
 * judges a stored count before the pixel block is allocated, then readRaw demands exactly that
 * many binary elements.
 */
#include "Kernel/common/src/Image/pixelimage.h"

#include <cmath>

#include "Kernel/common/src/Image/pixelops_internal.h"

float eim_magnitude(const ebs_Complex& valueA) {
  double re = valueA.re, im = valueA.im;
  return static_cast<float>(std::sqrt(re * re + im * im));
}

float eim_component(const ebs_Complex& valueA, ebs_CmplConvType typeA) {
  switch (typeA) {
    case ebs_CMPL_REAL: return valueA.re;
    case ebs_CMPL_IMAG: return valueA.im;
    default: return eim_magnitude(valueA);
  }
}

float eim_component(const ebs_AbsPhase& valueA, ebs_CmplConvType typeA) {
  switch (typeA) {
    case ebs_CMPL_REAL: return valueA.abs * ebs_cosOfPhaseCode(valueA.phase);
    case ebs_CMPL_IMAG: return valueA.abs * ebs_sinOfPhaseCode(valueA.phase);
    default: return valueA.abs;
  }
}

namespace eim_internal {

void checkPixelCount(esm_InStream& inA, int64 countA, int64 elementSizeA, const char* sigA) {
  if (countA > INT32_MAX) inA.parseError("%s: %lli pixels exceed an image", sigA, countA);
  bool text = inA.ioType() == esm_IO_ASCII;
  // Text needs one character a value plus a separator between neighbours: 3 pixels take at least
  // 5. Zero pixels would give -1, hence the countA > 0 tests below.
  int64 bytes = text ? 2 * countA - 1 : countA * elementSizeA;
  // A negative remaining() means the length is unknown; 4-byte binary pixels then pass up to
  // 67108864.
  if (countA > 0 && inA.remaining() < 0 && bytes > kMaxUnknownStreamBytes) {
    inA.parseError("%s: %lli pixels exceed what a stream of unknown length may hold", sigA, countA);
  }
  if (countA > 0) inA.checkCount(bytes, 1, sigA);
}

void readRaw(esm_InStream& inA, void* dataA, int64 elementSizeA, int64 countA, const char* sigA) {
  if (countA <= 0) return;
  // The result is compared in bytes, not elements: 10 pixels of 4 bytes must return 40.
  if (inA.read(dataA, elementSizeA, countA) != elementSizeA * countA) {
    inA.parseError("%s: stream data ends inside the pixels", sigA);
  }
}

}  // namespace eim_internal
