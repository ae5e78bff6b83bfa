// A brute-force reference for the double-box features in tests: box means
// summed pixel by pixel on the byte image (no integral image), the mirror
// code applied to the stored corners by its definition, corners scaled by
// the nearest-even rule, then the centipede's or the set's rule.
#ifndef KERNEL_COMMON_SRC_RECTANGLEFEATURE_TESTING_DBF_REFERENCE_H_
#define KERNEL_COMMON_SRC_RECTANGLEFEATURE_TESTING_DBF_REFERENCE_H_

#include <cmath>
#include <utility>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/RectangleFeature/dbfcentipede.h"
#include "Kernel/common/src/RectangleFeature/dbfset.h"

namespace erf_test {

struct RefBox {
  int32 x0, y0, x1, y1;
};

// Mirror x, then y, then exchange the axes; corners reordered to stay min/max.
inline RefBox mirrored(RefBox bA, int32 wA, int32 hA, uint32 mirrorA) {
  if (mirrorA & 1) bA = {wA - 1 - bA.x1, bA.y0, wA - 1 - bA.x0, bA.y1};
  if (mirrorA & 2) bA = {bA.x0, hA - 1 - bA.y1, bA.x1, hA - 1 - bA.y0};
  if (mirrorA & 4) bA = {bA.y0, bA.x0, bA.y1, bA.x1};
  return bA;
}

inline int32 scaledCorner(int32 vA, float sA) { return static_cast<int32>(std::nearbyint(static_cast<float>(vA) * sA)); }

// The 8-bit mean of the pixels x0 < x <= x1, y0 < y <= y1 of the box placed
// at (xA, yA), the factor from the scaled area.
inline uint32 refMean(const eim_ByteImage& imageA, int32 xA, int32 yA, RefBox bA) {
  uint32 sum = 0;
  for (int32 y = bA.y0 + 1; y <= bA.y1; ++y) {
    for (int32 x = bA.x0 + 1; x <= bA.x1; ++x) sum += imageA.at(xA + x, yA + y);
  }
  const uint32 area = static_cast<uint32>(bA.x1 - bA.x0) * static_cast<uint32>(bA.y1 - bA.y0);
  const uint32 f = area == 0 ? 0 : 16777215u / area;
  return (sum * f) >> 24;
}

// The votes of every feature of a double-box feature at a position.
template <class Dbf>
std::vector<float> refVotes(const Dbf& fA, const eim_ByteImage& imageA, int32 xA, int32 yA, float sA, uint32 mA) {
  std::vector<float> votes;
  const ebs_IntArr& r = fA.rctArr();
  for (int32 i = 0; i < fA.ffcArr().size(); ++i) {
    uint32 means[2];
    for (int32 k = 0; k < 2; ++k) {
      const int32* b = r.data + 8 * i + 4 * k;
      RefBox m = mirrored({b[0], b[1], b[2], b[3]}, fA.patchWidth(), fA.patchHeight(), mA);
      means[k] = refMean(imageA, xA, yA,
                         {scaledCorner(m.x0, sA), scaledCorner(m.y0, sA), scaledCorner(m.x1, sA), scaledCorner(m.y1, sA)});
    }
    const float c = fA.ffcArr()[i];
    votes.push_back(means[0] > means[1] ? c : (means[0] < means[1] ? -c : 0.0f));
  }
  return votes;
}

inline float refActivity(const erf_DbfCentipede& fA, const eim_ByteImage& imageA, int32 xA, int32 yA, float sA,
                         uint32 mA) {
  std::vector<float> votes = refVotes(fA, imageA, xA, yA, sA, mA);
  float s = 0.0f;
  for (size_t i = 0; i < votes.size(); ++i) {
    s += votes[i];
    if (s > fA.uthArr()[i]) return (s + 0.5f) - fA.uthArr()[i];
    if (s < fA.lthArr()[i]) return (s - fA.lthArr()[i]) - 0.5f;
  }
  return 0.5f * s;
}

inline float refActivity(const erf_DbfSet& fA, const eim_ByteImage& imageA, int32 xA, int32 yA, float sA, uint32 mA) {
  float s = 0.0f;
  for (float v : refVotes(fA, imageA, xA, yA, sA, mA)) s += v;
  return s;
}

// The largest scaled, mirrored corner of any box: the patch at (x, y) stays
// inside an image when x + maxX < width and y + maxY < height.
template <class Dbf>
std::pair<int32, int32> maxCorner(const Dbf& fA, float sA, uint32 mA) {
  int32 mx = 0, my = 0;
  const ebs_IntArr& r = fA.rctArr();
  for (int32 k = 0; k + 3 < r.size(); k += 4) {
    RefBox m = mirrored({r[k], r[k + 1], r[k + 2], r[k + 3]}, fA.patchWidth(), fA.patchHeight(), mA);
    mx = std::max(mx, scaledCorner(m.x1, sA));
    my = std::max(my, scaledCorner(m.y1, sA));
  }
  return {mx, my};
}

}  // namespace erf_test

#endif  // KERNEL_COMMON_SRC_RECTANGLEFEATURE_TESTING_DBF_REFERENCE_H_
