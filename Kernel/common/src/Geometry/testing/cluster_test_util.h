// Cluster builders and readers for the geometry tests: a 2-D cluster from a
// list of points, its points back as pairs, and exact point comparison.
#ifndef KERNEL_COMMON_SRC_GEOMETRY_TESTING_CLUSTER_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_GEOMETRY_TESTING_CLUSTER_TEST_UTIL_H_

#include <utility>
#include <vector>

#include "Kernel/common/src/Geometry/cluster2d.h"

namespace ege_test {

typedef std::vector<std::pair<float, float>> Points2D;

inline ege_Cluster2D cluster(const Points2D& pointsA) {
  ege_Cluster2D c;
  for (const auto& p : pointsA) c.add(ets_Float2DVec(p.first, p.second));
  return c;
}

template <class Arr>
Points2D points(const Arr& arrA) {
  Points2D result;
  for (int32 i = 0; i < static_cast<int32>(arrA.size()); ++i) result.emplace_back(arrA[i].x, arrA[i].y);
  return result;
}

inline Points2D points(const ets_Float2DVec& pointA) { return Points2D{{pointA.x, pointA.y}}; }

}  // namespace ege_test

#endif  // KERNEL_COMMON_SRC_GEOMETRY_TESTING_CLUSTER_TEST_UTIL_H_
