// The overlap rule written out plainly for the tests' brute-force
// references: the intersection of the two patch boxes strictly above t times
// the smaller area.
#ifndef KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_TESTING_OVERLAPREF_H_
#define KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_TESTING_OVERLAPREF_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Tensor/vec3d.h"

namespace vde_test {

inline bool overlapRule(const ets_Float3DVec& aA, const ets_Float3DVec& bA, float tA, int32 wA, int32 hA) {
  auto box = [&](const ets_Float3DVec& u, float* r) {
    r[0] = u.x;
    r[1] = u.y;
    r[2] = u.x + static_cast<float>(wA) * u.z;
    r[3] = u.y + static_cast<float>(hA) * u.z;
  };
  float a[4], b[4];
  box(aA, a);
  box(bA, b);
  float ix = std::max(0.0f, std::min(a[2], b[2]) - std::max(a[0], b[0]));
  float iy = std::max(0.0f, std::min(a[3], b[3]) - std::max(a[1], b[1]));
  float areaA = (a[2] - a[0]) * (a[3] - a[1]);
  float areaB = (b[2] - b[0]) * (b[3] - b[1]);
  return ix * iy > tA * std::min(areaA, areaB);
}

// The clusters of a clustering run (countA clusters laid out in indexA)
// against the greedy reference: heads in orderA (strongest first), each
// taking every unassigned find it overlaps (overlapsA(head, find)).
template <class Overlaps>
void expectGreedyClusters(const std::vector<int32>& orderA, Overlaps overlapsA, const ebs_IntArr& indexA,
                          const ebs_IntArr& countA, int32 clusterCountA, int trialA) {
  int32 n = static_cast<int32>(orderA.size());
  std::vector<bool> assigned(n, false);
  std::vector<std::set<int32>> clusters;
  std::vector<int32> heads;
  for (int32 d : orderA) {
    if (assigned[d]) continue;
    assigned[d] = true;
    heads.push_back(d);
    std::set<int32> members{d};
    for (int32 e = 0; e < n; ++e) {
      if (!assigned[e] && overlapsA(d, e)) {
        assigned[e] = true;
        members.insert(e);
      }
    }
    clusters.push_back(members);
  }
  ASSERT_EQ(static_cast<int32>(clusters.size()), clusterCountA) << trialA;
  ASSERT_EQ(n, indexA.size()) << trialA;
  int32 at = 0;
  for (int32 k = 0; k < clusterCountA; ++k) {
    ASSERT_EQ(static_cast<int32>(clusters[k].size()), countA[k]) << trialA;
    EXPECT_EQ(heads[k], indexA[at]) << trialA;
    std::set<int32> got(indexA.data + at, indexA.data + at + countA[k]);
    EXPECT_EQ(clusters[k], got) << trialA;
    at += countA[k];
  }
}

}  // namespace vde_test

#endif  // KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_TESTING_OVERLAPREF_H_
