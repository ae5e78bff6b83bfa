#include "Kernel/common/src/Basic/dot.h"

#include <cmath>
#include <cstring>

namespace {

// Four float lanes as one vector: the compiler maps it onto the processor's
// vector registers, or onto four scalars where there are none; each lane's
// additions stay in the order written.
typedef float Lanes __attribute__((vector_size(16)));

Lanes loadLanes(const float* pA) {
  Lanes lanes;
  memcpy(&lanes, pA, sizeof(lanes));
  return lanes;
}

}  // namespace

float ebs_dot(const float* aA, const float* bA, int32 sizeA) {
  if (sizeA <= 0) return 0.0f;
  float result = 0.0f;
  int32 i = 0;
  if (sizeA > 7) {
    Lanes sums = {0.0f, 0.0f, 0.0f, 0.0f};
    // sizeA - i, not i + 8: near INT32_MAX elements the sum overflowed.
    for (; sizeA - i >= 8; i += 8) {
      sums += loadLanes(aA + i) * loadLanes(bA + i);
      sums += loadLanes(aA + i + 4) * loadLanes(bA + i + 4);
    }
    result = (sums[0] + sums[2]) + (sums[1] + sums[3]);
  }
  for (; i < sizeA; ++i) result += aA[i] * bA[i];
  if (std::isfinite(result)) return result;
  // Finite elements whose float products or partial sums overflowed gave inf
  // or NaN (1e30 x 1e30 less 1e30 x 1e30 is 0, not NaN): their dot product
  // is taken in double, and is inf only where it lies beyond float.
  double wide = 0.0;
  for (int32 k = 0; k < sizeA; ++k) {
    if (!std::isfinite(aA[k]) || !std::isfinite(bA[k])) return result;
    wide += static_cast<double>(aA[k]) * bA[k];
  }
  if (wide > 3.4028234663852886e38) return INFINITY;
  if (wide < -3.4028234663852886e38) return -INFINITY;
  return static_cast<float>(wide);
}

double ebs_dot(const double* aA, const double* bA, int32 sizeA) {
  double total = 0.0;
  int32 i = 0;
  for (; sizeA - i >= 8; i += 8) {
    const double* a = aA + i;
    const double* b = bA + i;
    double block = a[1] * b[1] + a[0] * b[0];
    for (int32 k = 2; k < 8; ++k) block += a[k] * b[k];
    total += block;
  }
  int32 rest = sizeA - i;
  if (rest >= 6) {
    const double* a = aA + i;
    const double* b = bA + i;
    double even = a[0] * b[0] + a[2] * b[2] + a[4] * b[4];
    double odd = a[1] * b[1] + a[3] * b[3] + a[5] * b[5];
    total += even + odd;
    i += 6;
  }
  for (; i < sizeA; ++i) total += aA[i] * bA[i];
  return total;
}

int32 ebs_dot(const int16* aA, const int16* bA, int32 sizeA) {
  // Unsigned sums wrap without undefined behaviour; the grouping does not
  // matter modulo 2^32, so the compiler may vectorise freely.
  uint32 sum = 0;
  for (int32 i = 0; i < sizeA; ++i) sum += static_cast<uint32>(static_cast<int32>(aA[i]) * bA[i]);
  return static_cast<int32>(sum);
}
