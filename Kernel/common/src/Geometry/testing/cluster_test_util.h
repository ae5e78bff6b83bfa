// Cluster builders and readers for the geometry tests: a cluster from a
// list of points and their points back, for 2-D and 3-D clusters.
#ifndef KERNEL_COMMON_SRC_GEOMETRY_TESTING_CLUSTER_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_GEOMETRY_TESTING_CLUSTER_TEST_UTIL_H_

#include <utility>
#include <vector>

#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/cluster3d.h"

namespace ege_test {

typedef std::vector<std::pair<float, float>> Points2D;
typedef std::vector<std::vector<float>> Points3D;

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

inline ege_Cluster3D cluster3(const Points3D& pointsA) {
  ege_Cluster3D c;
  for (const auto& p : pointsA) c.add(ets_Float3DVec(p.at(0), p.at(1), p.at(2)));
  return c;
}

template <class Arr>
Points3D points3(const Arr& arrA) {
  Points3D result;
  for (int32 i = 0; i < static_cast<int32>(arrA.size()); ++i) result.push_back({arrA[i].x, arrA[i].y, arrA[i].z});
  return result;
}

inline Points2D points(const ets_Float2DVec& pointA) { return Points2D{{pointA.x, pointA.y}}; }

}  // namespace ege_test

#endif  // KERNEL_COMMON_SRC_GEOMETRY_TESTING_CLUSTER_TEST_UTIL_H_
