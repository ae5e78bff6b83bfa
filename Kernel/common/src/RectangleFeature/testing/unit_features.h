// Registered features with activities chosen by the test: a one-feature
// erf_DbfSet on a 4 x 2 patch answers +1, -1 or 0 as pixel (1, 1) is
// brighter than, darker than or as bright as pixel (3, 1) of the image.
#ifndef KERNEL_COMMON_SRC_RECTANGLEFEATURE_TESTING_UNIT_FEATURES_H_
#define KERNEL_COMMON_SRC_RECTANGLEFEATURE_TESTING_UNIT_FEATURES_H_

#include "Kernel/common/src/RectangleFeature/dbfset.h"
#include "Kernel/common/src/RectangleFeature/integralimage.h"

namespace erf_test {

inline erf_DbfSet unitSet(bool reversedA = false) {
  erf_DbfSet set;
  set.patchSize(4, 2);
  ebs_IntArr boxes;
  const int32 a[8] = {0, 0, 1, 1, 2, 0, 3, 1};
  for (int32 k = 0; k < 8; ++k) boxes.pushBack(a[reversedA ? (k + 4) % 8 : k]);
  set.add(boxes);
  return set;
}

// The integral image of a 4 x 2 image whose pixels (1, 1) and (3, 1) are
// aA and bA.
inline eim_IntImage unitImage(int aA, int bA) {
  eim_ByteImage p(4, 2);
  p.fill(0);
  p.data[5] = static_cast<uint8>(aA);
  p.data[7] = static_cast<uint8>(bA);
  eim_IntImage sums;
  erf_integralImage(p, sums);
  return sums;
}

}  // namespace erf_test

#endif  // KERNEL_COMMON_SRC_RECTANGLEFEATURE_TESTING_UNIT_FEATURES_H_
