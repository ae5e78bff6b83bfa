// Operations whose argument is part of their target: a cluster array given
// a view of its own clusters, a ball cluster given a view of its own points or
// radii, a cluster moved about one of its own points, a map given one of
// its own clusters. Each must give what it gives for a copy of that
// argument. Rows that the sanitizers end (the growth freed what was still to
// be read) run in a child.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Geometry/ballcluster2d.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/cluster3d.h"
#include "Kernel/common/src/Geometry/clusterarr.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Geometry/rbftype.h"
#include "Kernel/common/src/Geometry/testing/cluster_test_util.h"
#include "Kernel/common/src/Geometry/testing/geometry_test_util.h"

namespace {

using ege_test::cluster;
using ege_test::cluster3;

class GeometryAliasing : public ege_test::GeometryTest {};

// Bit for bit, NaN included.
bool sameFloat(float aA, float bA) { return std::memcmp(&aA, &bA, sizeof(float)) == 0; }

template <class Cluster>
bool samePoints(const Cluster& aA, const Cluster& bA) {
  if (aA.size() != bA.size()) return false;
  for (int32 i = 0; i < aA.size(); ++i) {
    if (std::memcmp(&aA[i], &bA[i], sizeof(aA[i])) != 0) return false;
  }
  return true;
}

// An array of three clusters (fitted: any other size takes a new block)
// assigned a view of its own clusters 1 and 2: what it takes from a copy.
template <class Arr, class Cluster>
bool takesAViewOfItsOwnClusters(const Cluster& firstA, const Cluster& secondA) {
  Arr arr(3);
  arr[0] = firstA;
  arr[1] = secondA;
  arr[2] = firstA;
  arr[2].add(secondA);
  Arr expected(2);
  expected[0] = arr[1];
  expected[1] = arr[2];
  arr.fitMemory = true;
  Arr view;
  view.data = arr.data + 1;
  view.sizeE = view.allocatedSize = 2;
  view.ownData = false;
  arr = view;
  view.data = nullptr;
  view.sizeE = view.allocatedSize = 0;
  return arr == static_cast<const ebs_Object&>(expected);
}

// A full ball cluster of three balls (no room in its point or radius
// block) adds a plain cluster, or a ball cluster, that views its points 1
// and 2 (and, for a ball view, its radii 1 and 2): the same as adding a copy
// of them. The growth freed the blocks the view still read.
bool ballAddsAViewOfItself(bool ballViewA) {
  ege_BallCluster2D full;
  full.ege_Cluster2D::Arr::size(3);
  full.radiusArrE.ert_TmplArr<float>::size(3);
  for (int32 i = 0; i < 3; ++i) {
    full[i] = ets_Float2DVec(static_cast<float>(1 + 3 * i), static_cast<float>(2 + 3 * i));
    full.radiusArrE[i] = static_cast<float>(3 + 3 * i);
  }
  if (full.allocatedSize != 3 || full.radiusArrE.allocatedSize != 3) return false;
  ege_BallCluster2D expected(full);
  ege_BallCluster2D part;
  part.add(full[1], full.radiusArrE[1]).add(full[2], full.radiusArrE[2]);
  if (ballViewA) {
    expected.add(static_cast<const ege_Cluster2D&>(part));
  } else {
    expected.add(ege_Cluster2D(static_cast<const ege_Cluster2D&>(part)));
  }
  if (ballViewA) {
    ege_BallCluster2D view;
    view.data = full.data + 1;
    view.sizeE = view.allocatedSize = 2;
    view.ownData = false;
    view.radiusArrE.data = full.radiusArrE.data + 1;
    view.radiusArrE.sizeE = view.radiusArrE.allocatedSize = 2;
    view.radiusArrE.ownData = false;
    full.add(static_cast<const ege_Cluster2D&>(view));
  } else {
    ege_Cluster2D view;
    view.data = full.data + 1;
    view.sizeE = view.allocatedSize = 2;
    view.ownData = false;
    full.add(view);
  }
  if (!samePoints(static_cast<const ege_Cluster2D&>(full), static_cast<const ege_Cluster2D&>(expected))) return false;
  for (int32 i = 0; i < expected.size(); ++i) {
    if (!sameFloat(full.radiusOf(i), expected.radiusOf(i))) return false;
  }
  return true;
}

TEST_F(GeometryAliasing, ArraysAndBallClustersGivenTheirOwnParts) {
  fa_test::expectEachHoldsInChild({
      {"2-D cluster array assigned a view of its own clusters",
       [] {
         return takesAViewOfItsOwnClusters<ege_Cluster2DArr>(cluster({{1, 2}, {3, 4}, {5, 6}}), cluster({{7, 8}}));
       }},
      {"3-D cluster array assigned a view of its own clusters",
       [] {
         return takesAViewOfItsOwnClusters<ege_Cluster3DArr>(cluster3({{1, 2, 3}, {4, 5, 6}}),
                                                             cluster3({{7, 8, 9}}));
       }},
      {"ball cluster adds a plain view of its own points", [] { return ballAddsAViewOfItself(false); }},
      {"ball cluster adds a ball view of its own points and radii", [] { return ballAddsAViewOfItself(true); }},
  });
}

// A cluster moved about one of its own points (its first) gives what it
// gives about a copy of that point. The point is a fixed point of every
// finite move, so only a move that does not fix it shows the difference: an
// infinite factor, or an infinite coordinate, made the centre NaN for every
// later point.
TEST_F(GeometryAliasing, MovedAboutOneOfItsOwnPoints) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Row2D {
    const char* name;
    ege_Cluster2D start;
    std::function<void(ege_Cluster2D&, const ets_Float2DVec&)> move;
  } rows2[] = {
      {"scale by an infinite factor", cluster({{1, 2}, {3, 5}, {-4, 7}}),
       [&](ege_Cluster2D& c, const ets_Float2DVec& p) { c.scale(inf, p); }},
      {"scale about an infinite point", cluster({{inf, 2}, {3, 5}, {-4, 7}}),
       [](ege_Cluster2D& c, const ets_Float2DVec& p) { c.scale(2, p); }},
      {"scale x by an infinite factor", cluster({{1, 2}, {3, 5}, {-4, 7}}),
       [&](ege_Cluster2D& c, const ets_Float2DVec& p) { c.scaleX(inf, p); }},
      {"scale y by an infinite factor", cluster({{1, 2}, {3, 5}, {-4, 7}}),
       [&](ege_Cluster2D& c, const ets_Float2DVec& p) { c.scaleY(inf, p); }},
      {"rotate about an infinite point", cluster({{inf, 2}, {3, 5}, {-4, 7}}),
       [](ege_Cluster2D& c, const ets_Float2DVec& p) { c.rotate(0.5f, p); }},
      // Sound: finite moves fix the centre point.
      {"scale by 3", cluster({{1, 2}, {3, 5}, {-4, 7}}),
       [](ege_Cluster2D& c, const ets_Float2DVec& p) { c.scale(3, p); }},
      {"rotate by 0.5", cluster({{1, 2}, {3, 5}, {-4, 7}}),
       [](ege_Cluster2D& c, const ets_Float2DVec& p) { c.rotate(0.5f, p); }},
      {"translate", cluster({{1, 2}, {3, 5}, {-4, 7}}),
       [](ege_Cluster2D& c, const ets_Float2DVec& p) { c.translate(p); }},
  };
  for (Row2D& row : rows2) {
    SCOPED_TRACE(row.name);
    ege_Cluster2D expected(row.start);
    const ets_Float2DVec copy = row.start[0];
    row.move(expected, copy);
    ege_Cluster2D own(row.start);
    row.move(own, own[0]);
    EXPECT_TRUE(samePoints(own, expected)) << own[1].x << "," << own[1].y << " vs " << expected[1].x << ","
                                           << expected[1].y;
  }
  struct Row3D {
    const char* name;
    ege_Cluster3D start;
    std::function<void(ege_Cluster3D&, const ets_Float3DVec&)> move;
  } rows3[] = {
      {"3-D scale by an infinite factor", cluster3({{1, 2, 3}, {3, 5, 8}, {-4, 7, 1}}),
       [&](ege_Cluster3D& c, const ets_Float3DVec& p) { c.scale(inf, p); }},
      {"3-D rotate x about an infinite point", cluster3({{1, inf, 3}, {3, 5, 8}, {-4, 7, 1}}),
       [](ege_Cluster3D& c, const ets_Float3DVec& p) { c.rotateX(0.5f, p); }},
      {"3-D rotate y about an infinite point", cluster3({{inf, 2, 3}, {3, 5, 8}, {-4, 7, 1}}),
       [](ege_Cluster3D& c, const ets_Float3DVec& p) { c.rotateY(0.5f, p); }},
      {"3-D rotate z about an infinite point", cluster3({{inf, 2, 3}, {3, 5, 8}, {-4, 7, 1}}),
       [](ege_Cluster3D& c, const ets_Float3DVec& p) { c.rotateZ(0.5f, p); }},
      {"3-D translate", cluster3({{1, 2, 3}, {3, 5, 8}, {-4, 7, 1}}),
       [](ege_Cluster3D& c, const ets_Float3DVec& p) { c.translate(p); }},
  };
  for (Row3D& row : rows3) {
    SCOPED_TRACE(row.name);
    ege_Cluster3D expected(row.start);
    const ets_Float3DVec copy = row.start[0];
    row.move(expected, copy);
    ege_Cluster3D own(row.start);
    row.move(own, own[0]);
    EXPECT_TRUE(samePoints(own, expected)) << own[1].x << "," << own[1].y << "," << own[1].z;
  }
  {
    SCOPED_TRACE("ball cluster scaled by an infinite factor");
    ege_BallCluster2D balls;
    balls.add(ets_Float2DVec(1, 2), 1).add(ets_Float2DVec(3, 5), 2);
    ege_BallCluster2D expected(balls);
    const ets_Float2DVec copy = balls[0];
    expected.scale(inf, copy);
    balls.scale(inf, balls[0]);
    EXPECT_TRUE(samePoints(static_cast<const ege_Cluster2D&>(balls), static_cast<const ege_Cluster2D&>(expected)));
  }
}

// Sound: a radial-basis map given its own source cluster as its source (or
// as its destination), or a cluster its own points as a paired array.
TEST_F(GeometryAliasing, MapsAndClustersGivenTheirOwnClusters) {
  ege_RBFMap2D map;
  map.srcCluster(cluster({{0, 0}, {4, 0}, {0, 4}, {4, 4}, {2, 1}}), true);
  map.dstCluster(cluster({{0, 1}, {4, 0}, {1, 4}, {4, 5}, {2, 2}}), true);
  ege_RBFMap2D copy(map);
  map.srcCluster(map.srcCluster(), true);
  EXPECT_TRUE(map == static_cast<const ebs_Object&>(copy));
  const ege_Cluster2D source(map.srcCluster());
  map.dstCluster(map.srcCluster(), true);
  copy.dstCluster(source, true);
  EXPECT_TRUE(map == static_cast<const ebs_Object&>(copy));
  EXPECT_TRUE(map.dstCluster() == static_cast<const ebs_Object&>(source));

  ege_Cluster2D c = cluster({{1, 2}, {3, 5}, {-4, 7}});
  ets_Float2DVecArr view;
  view.data = c.data;
  view.sizeE = view.allocatedSize = c.size();
  view.ownData = false;
  c += view;
  EXPECT_EQ((ege_test::Points2D{{2, 4}, {6, 10}, {-8, 14}}), ege_test::points(c));
  c -= view;
  EXPECT_EQ((ege_test::Points2D{{0, 0}, {0, 0}, {0, 0}}), ege_test::points(c));
}

}  // namespace
