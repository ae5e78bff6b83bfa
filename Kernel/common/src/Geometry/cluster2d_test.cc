// The 2-D point cluster: sizing and growth, measures, moving, grids,
// selection, the hull walk, drawing, the stream form with its refusals of
// hostile data, and its pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <type_traits>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/streamref.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/cluster3d.h"
#include "Kernel/common/src/Geometry/hull.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Geometry/rbfmap3d.h"
#include "Kernel/common/src/Geometry/testing/cluster_test_util.h"
#include "Kernel/common/src/Geometry/testing/geometry_test_util.h"
#include "Kernel/common/src/Graphics/testing/recording_graphics.h"
#include "Kernel/common/src/Tensor/float2dalt.h"

namespace {

using ege_test::cluster;
using ege_test::errorOf;
using ege_test::formOf;
using ege_test::points;
using ege_test::Points2D;
using ege_test::Points3D;
using ege_test::readFrom;

class Cluster2D : public ege_test::GeometryTest {};

TEST_F(Cluster2D, EmptyAndSinglePointMeasures) {
  ege_Cluster2D empty;
  // A new object starts with one reference, not zero.
  EXPECT_EQ(1, empty.refCount);
  EXPECT_EQ((Points2D{{0, 0}}), points(empty.center()));
  EXPECT_EQ(0, empty.rmsRadius());
  ets_Float2DMat scatter = empty.scatterMat();
  EXPECT_EQ(0, scatter.xx + scatter.xy + scatter.yx + scatter.yy);
  EXPECT_TRUE(empty.boundingBox() == ets_FloatRect(0, 0, 0, 0));
  EXPECT_EQ(0, empty.convexHull().size());
  EXPECT_EQ("ege_Cluster2D 1.00 size = 0\n", formOf(empty));

  // A single point is its own centre and its own hull, and its radius is 0 without any sum being
  // taken.
  ege_Cluster2D one = cluster({{2.5f, -1}});
  EXPECT_EQ(0, one.rmsRadius());
  EXPECT_EQ((Points2D{{2.5f, -1}}), points(one.center()));
  EXPECT_EQ((Points2D{{2.5f, -1}}), points(one.convexHull()));

  // The centre is (1, 1) and the offsets are 1 or -1 on each axis: the squares add up to 4, the
  // mixed products 1, -1, 1, -1 to 0.
  ege_Cluster2D square = cluster({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  EXPECT_EQ(sqrtf(2.0f), square.rmsRadius());
  scatter = square.scatterMat();
  EXPECT_EQ(4, scatter.xx);
  EXPECT_EQ(0, scatter.xy);
  EXPECT_EQ(4, scatter.yy);
}

// Finite points whose float sums leave the float range: the centre and the
// radius lie inside it (the centre came out infinite, the radius infinite).
TEST_F(Cluster2D, CentreAndRadiusOfFarPoints) {
  // The rows hold 3-D points and serve both classes. In the first, the x sum overflows while the
  // spread lies in y alone: (1 + 0 + 1) / 3. In the second, the mean is 0 but the square of 3e38
  // overflows. In the third, the z offsets from -1e38 are -2e38, -2e38 and 4e38, so the mean
  // square is 24e76 / 3 = 8e76 and its root still fits a float.
  const struct {
    Points3D points;
    std::vector<float> center;
    float rmsRadius;
  } kRows[] = {
      {{{3e38f, 1, 0}, {3e38f, 2, 0}, {3e38f, 3, 0}}, {3e38f, 2, 0}, sqrtf(2.0f / 3)},
      {{{3e38f, 0, 0}, {-3e38f, 0, 0}}, {0, 0, 0}, 3e38f},
      {{{0, 0, -3e38f}, {0, 0, -3e38f}, {0, 0, 3e38f}}, {0, 0, -1e38f}, static_cast<float>(sqrt(8.0) * 1e38)},
  };
  for (const auto& row : kRows) {
    const ege_Cluster3D c3 = ege_test::cluster3(row.points);
    const ets_Float3DVec center3 = c3.center();
    EXPECT_FLOAT_EQ(row.center[0], center3.x);
    EXPECT_FLOAT_EQ(row.center[1], center3.y);
    EXPECT_FLOAT_EQ(row.center[2], center3.z);
    EXPECT_FLOAT_EQ(row.rmsRadius, c3.rmsRadius());
    const ege_Cluster2D c2(c3);
    // The third row spreads along z alone, so its flattened copy has nothing far left to measure.
    if (row.center[2] != 0) continue;  // the 2-D rows drop z
    EXPECT_FLOAT_EQ(row.center[0], c2.center().x);
    EXPECT_FLOAT_EQ(row.center[1], c2.center().y);
    EXPECT_FLOAT_EQ(row.rmsRadius, c2.rmsRadius());
  }
}

// Products of far points beyond the float range: infinities of both signs
// summed to NaN in the scatter elements whose true value is 0; the
// elements beyond the range stay infinite.
TEST_F(Cluster2D, ScatterOfFarPoints) {
  // The square of 2e19 is 4e38, just above the largest float of about 3.4e38. The true xx is
  // 1.6e39 and stays infinite, while the xy products are two of 4e38 and two of -4e38 and cancel
  // to 0.
  const float a = 2e19f;
  const float inf = HUGE_VALF;
  const ets_Float2DMat s2 = cluster({{a, a}, {-a, -a}, {a, -a}, {-a, a}}).scatterMat();
  EXPECT_TRUE(s2 == ets_Float2DMat(inf, 0, 0, inf));
  EXPECT_EQ(0, s2.xy);
  // All z are 1, so the z offsets are 0 and the same x and y sums are tested without a third far
  // axis.
  const ets_Float3DMat s3 = ege_test::cluster3({{a, a, 1}, {-a, -a, 1}, {a, -a, 1}, {-a, a, 1}}).scatterMat();
  EXPECT_TRUE(s3 == ets_Float3DMat(inf, 0, 0, 0, inf, 0, 0, 0, 0));
  EXPECT_EQ(0, s3.xy);
  EXPECT_EQ(0, s3.yx);
}

// An offset that is one of the cluster's own points: the first point moved
// the offset itself, and every later point was moved twice as far.
TEST_F(Cluster2D, TranslatesByItsOwnPoint) {
  ege_Cluster2D flat = cluster({{1, 2}, {10, 20}, {-3, 5}});
  // The offset refers to the first point, (1, 2). Were it read again after that point moved to (2,
  // 4), the second point would end at (12, 24) and not at (11, 22).
  flat.translate(flat[0]);
  EXPECT_EQ((Points2D{{2, 4}, {11, 22}, {-2, 7}}), points(flat));
  ege_Cluster3D solid = ege_test::cluster3({{1, 2, 3}, {10, 20, 30}});
  solid.translate(solid[0]);
  EXPECT_TRUE(solid == static_cast<const ebs_Object&>(ege_test::cluster3({{2, 4, 6}, {11, 22, 33}})));
  // The cluster comparison allows a relative 1e-4, so two coordinates are also compared exactly.
  EXPECT_EQ(11, solid[1].x);
  EXPECT_EQ(33, solid[1].z);
}

TEST_F(Cluster2D, GrowthKeepsPointsAndSizeFollowsTheArrayRule) {
  ege_Cluster2D c;
  // The capacity expected after each add: 1 from empty, then doubled whenever the block is full.
  // The fourth add fits in the block of 4, and the fifth makes it 8.
  for (int32 capacity : {1, 2, 4, 4, 8}) {
    // The x of each point is the count before its add, so a lost or misplaced point would show in
    // the list below.
    c.add(ets_Float2DVec(static_cast<float>(c.size()), 1));
    EXPECT_EQ(capacity, c.allocatedSize);
  }
  EXPECT_EQ((Points2D{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}), points(c));

  // A cluster appending itself appends what it held before.
  ege_Cluster2D twice = cluster({{1, 2}, {3, 4}, {5, 6}});
  twice.add(twice);
  EXPECT_EQ((Points2D{{1, 2}, {3, 4}, {5, 6}, {1, 2}, {3, 4}, {5, 6}}), points(twice));
  // A point of the cluster itself appended while the block grows.
  ege_Cluster2D own = cluster({{7, 8}});
  // The argument refers into the block that the append outgrows, so its value has to survive the
  // move.
  own.add(own[0]);
  EXPECT_EQ((Points2D{{7, 8}, {7, 8}}), points(own));

  ege_Cluster2D sized = cluster({{1, 1}, {2, 2}, {3, 3}, {4, 4}});
  // Without fitMemory a smaller size only lowers the count, and the block of 4 stays.
  sized.size(2);
  EXPECT_EQ(4, sized.allocatedSize);
  EXPECT_EQ((Points2D{{1, 1}, {2, 2}}), points(sized));
  sized.size(3);  // the block stays: the old third point shows again
  EXPECT_EQ((Points2D{{1, 1}, {2, 2}, {3, 3}}), points(sized));
  // With fitMemory set, a change of count replaces the block: the points are gone and the new ones
  // read as zero, both when shrinking to 2 and when growing to 6.
  sized.fitMemory = true;
  sized.size(2);
  EXPECT_EQ((Points2D{{0, 0}, {0, 0}}), points(sized));
  sized.size(6);
  EXPECT_EQ(Points2D(6, {0, 0}), points(sized));
  // The lambda delays the call, so errorOf can catch what it throws and return the text to
  // compare.
  EXPECT_NE("(no error)", errorOf([&] { sized.size(-1); }));

  // With fitMemory set, appending keeps the points (a resize by one would
  // have reallocated the block and dropped them).
  ege_Cluster2D fitted = cluster({{1, 1}, {2, 2}, {3, 3}});
  fitted.fitMemory = true;
  fitted.add(ets_Float2DVec(4, 4));
  fitted.add(cluster({{5, 5}, {6, 6}}));
  EXPECT_EQ((Points2D{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}), points(fitted));
}

TEST_F(Cluster2D, MovingScalingAndRescaling) {
  ege_Cluster2D c = cluster({{1, 2}, {-3, 0.5f}});
  // The three offsets take the three ways through translate: nothing to do, y alone, and both
  // axes.
  c.translate(ets_Float2DVec(0, 0));
  EXPECT_EQ((Points2D{{1, 2}, {-3, 0.5f}}), points(c));
  c.translate(ets_Float2DVec(0, 2));
  EXPECT_EQ((Points2D{{1, 4}, {-3, 2.5f}}), points(c));
  c.translate(ets_Float2DVec(1, -1));
  EXPECT_EQ((Points2D{{2, 3}, {-2, 1.5f}}), points(c));
  // The second point, (-2, 1.5), lies (-3, 0.5) from the centre (1, 1). Doubled, that is (-6, 1),
  // which gives (-5, 2).
  c.scale(2, ets_Float2DVec(1, 1));
  EXPECT_EQ((Points2D{{3, 5}, {-5, 2}}), points(c));
  // The centre's y of 100 must have no effect: only the x values move, 3 to 2 and -5 to -2.
  c.scaleX(0.5f, ets_Float2DVec(1, 100));
  EXPECT_EQ((Points2D{{2, 5}, {-2, 2}}), points(c));

  ege_Cluster2D r = cluster({{1, 0}});
  r.rotate(static_cast<float>(M_PI / 2), ets_Float2DVec(0, 0));
  // The float nearest to pi / 2 is not exact, so its cosine is a tiny number and not 0, and x
  // needs a tolerance. The sine rounds to exactly 1.
  EXPECT_NEAR(0, r[0].x, 1e-7);
  EXPECT_EQ(1, r[0].y);

  // To a patch frame and back, in place.
  ege_Cluster2D patch = cluster({{10, 20}, {30, 25}, {12.5f, 40}});
  const Points2D original = points(patch);
  // The section is 40 x 40, so the factors to 64 x 32 are 1.6 and 0.8: (12.5, 40) lies (2.5, 20)
  // from the corner and goes to (4, 16). Source and destination are the same cluster in both
  // directions.
  const ets_FloatRect section(10, 20, 50, 60);
  patch.rescale(patch, section, 64, 32);
  EXPECT_EQ((Points2D{{0, 0}, {32, 4}, {4, 16}}), points(patch));
  patch.invRescale(patch, section, 64, 32);
  EXPECT_EQ(original, points(patch));
  // A section wider than the float range: every point went to 0, and back
  // to infinity or NaN.
  ege_Cluster2D wide = cluster({{0, 0}, {-3e38f, 1.5e38f}});
  // Each side is 6e38 long. The origin lies half way and goes to (32, 16); y = 1.5e38 lies 4.5e38
  // above the lower corner, three quarters of the way, and goes to 24.
  const ets_FloatRect whole(-3e38f, -3e38f, 3e38f, 3e38f);
  wide.rescale(wide, whole, 64, 32);
  EXPECT_EQ((Points2D{{32, 16}, {0, 24}}), points(wide));
  wide.invRescale(wide, whole, 64, 32);
  EXPECT_EQ((Points2D{{0, 0}, {-3e38f, 1.5e38f}}), points(wide));
  ets_FloatRect rect;
  EXPECT_EQ("ert_Error ege_Cluster2D::rescale( const ege_Object2D& object2DA, const ets_FloatRect& sectionA, int32 "
            "tgtWidthA, int32 tgtHeightA ): object2DA 'ege_Cluster3D' is not an ege_Cluster2D ",
            errorOf([&] {
              // An ege_Object2D that reports the 3-D cluster's class: it fits the parameter type,
              // yet rescale must refuse it by its classId before casting. The other overrides are
              // there only so that the struct can be instantiated.
              struct Fake3D : ege_Object2D {
                const ebs_ClassId& classId() const override { return ege_classIdOf(ege_CID_Cluster3D); }
                ets_Float2DVec center() const override { return ets_Float2DVec(); }
                ege_Object2D& translate(const ets_Float2DVec&) override { return *this; }
                ege_Object2D& scale(float, const ets_Float2DVec&) override { return *this; }
                ege_Object2D& rotate(float, const ets_Float2DVec&) override { return *this; }
                ege_Object2D& rescale(const ege_Object2D&, const ets_FloatRect&, float, float) override { return *this; }
                ege_Object2D& invRescale(const ege_Object2D&, const ets_FloatRect&, float, float) override {
                  return *this;
                }
                ege_Object2D& transform(const ets_VectorMap2D&) override { return *this; }
              } fake;
              patch.rescale(fake, section, 1, 1);
            }));
  // The refused call must come before any resize, so the points are still those of the round trip.
  EXPECT_EQ(original, points(patch));

  // The matrix applies before the offset: (10, 20) doubles to (20, 40) and then moves to (21, 39).
  ets_Float2DAlt shift(ets_Float2DVec(1, -1), ets_Float2DMat(2, 0, 0, 2));
  patch.transform(shift);
  EXPECT_EQ((Points2D{{21, 39}, {61, 49}, {26, 79}}), points(patch));
}

TEST_F(Cluster2D, GridsBoxesAndIndexSelections) {
  ege_Cluster2D g;
  g.grid(3, 2, 0, 0, 1, 1);
  EXPECT_EQ((Points2D{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}), points(g));
  // Two gaps across a width of 4 and one across a height of 2 give a step of 2 on both axes, and
  // the last point lands on the far corner.
  g.grid(3, 2, ets_FloatRect(0, 0, 4, 2));
  EXPECT_EQ((Points2D{{0, 0}, {2, 0}, {4, 0}, {0, 2}, {2, 2}, {4, 2}}), points(g));
  // With a count of 1 there is no gap to divide by, so the point sits at vecMin and the far corner
  // has no say.
  g.grid(1, 1, ets_FloatRect(5, 6, 9, 9));
  EXPECT_EQ((Points2D{{5, 6}}), points(g));
  // Corners whose float difference overflows: the step was infinite, the
  // first point of a row NaN.
  g.grid(3, 2, ets_FloatRect(-3e38f, -3e38f, 3e38f, 3e38f));
  EXPECT_EQ((Points2D{{-3e38f, -3e38f}, {0, -3e38f}, {3e38f, -3e38f}, {-3e38f, 3e38f}, {0, 3e38f}, {3e38f, 3e38f}}),
            points(g));
  // Puts one known point back, so that the check after the two refused grids can show that neither
  // changed the cluster.
  g.grid(1, 1, ets_FloatRect(5, 6, 9, 9));
  // 65536 x 65536 is 2 to the power 32, which 32-bit arithmetic would turn into a count of 0.
  EXPECT_NE("(no error)", errorOf([&] { g.grid(65536, 65536, 0, 0, 1); }));
  // Two negative counts multiply to a positive count of points never written.
  EXPECT_EQ("ert_RangeError ege_Cluster2D& ege_Cluster2D::grid( int32 xCountA, int32 yCountA, float xStartA, float "
            "yStartA, float xStepA, float yStepA ): point count -1 out of range",
            errorOf([&] { g.grid(-1, -5, 0, 0, 1); }));
  EXPECT_EQ((Points2D{{5, 6}}), points(g));

  EXPECT_TRUE(cluster({{0.5f, 0.5f}, {3.7f, 2.9f}}).boundingBox() == ets_FloatRect(0.5f, 0.5f, 3.7f, 2.9f));
  // Each of the refused points tests one rule: (2, 1) and (1, 2) lie on the open right and upper
  // edges, and the last has a NaN coordinate. (1.9, 1.9) is just inside.
  ege_Cluster2D c = cluster({{0, 0}, {2, 1}, {1, 2}, {1.9f, 1.9f}, {NAN, 1}});
  ebs_IntArr indices;
  c.insideIndexArr(ets_FloatRect(0, 0, 2, 2), indices);
  EXPECT_EQ((std::vector<int32>{0, 3}), std::vector<int32>(indices.data, indices.data + indices.size()));
  // The complement of the list above: together they name each of the five points once, the NaN
  // point among those outside.
  ebs_IntArr outside = c.outsideIndexArr(ets_FloatRect(0, 0, 2, 2));
  EXPECT_EQ((std::vector<int32>{1, 2, 4}), std::vector<int32>(outside.data, outside.data + outside.size()));

  ege_Cluster2D s = cluster({{1, 1}, {2, 2}, {3, 3}});
  ebs_IntArr pick;
  // Four indices into three points, one of them repeated, so the selection is longer than its
  // source and cannot be done by moving points forward in place.
  pick.size(4);
  pick[0] = 2, pick[1] = 0, pick[2] = 2, pick[3] = 1;
  ege_Cluster2D fromCopy;
  // Selecting from a separate copy gives the reference result, which the selection from the
  // cluster itself must match.
  fromCopy.select(ege_Cluster2D(s), pick);
  s.select(s, pick);
  EXPECT_EQ(points(fromCopy), points(s));
  EXPECT_EQ((Points2D{{3, 3}, {1, 1}, {3, 3}, {2, 2}}), points(s));
  // The cluster now holds four points, so 4 is the first index past its end. The valid index
  // before it must not have been applied when the error is raised.
  pick[1] = 4;
  EXPECT_EQ("ert_RangeError ege_Cluster2D& ege_Cluster2D::select( const ege_Cluster2D& clusterA, const ebs_IntArr& "
            "indexArrA ): index 4 outside the 4 points",
            errorOf([&] { s.select(s, pick); }));
  EXPECT_EQ(4, s.size());
}

TEST_F(Cluster2D, PairedSizesAndIndicesAreChecked) {
  ege_Cluster2D three = cluster({{1, 1}, {2, 2}, {3, 3}});
  ege_Cluster2D two = cluster({{0, 0}, {1, 0}});
  ets_Float2DVecArr shortArr;
  shortArr.size(2);
  ebs_FloatArr distances;
  // Every call must be refused: the first four pair three points with two, and the copies name an
  // index past the end of the destination, past the end of the source, and below zero.
  for (const auto& call : std::vector<std::function<void()>>{
           [&] { three.distance2Arr(two, distances); },
           [&] { three.diffArr(two); },
           [&] { three += shortArr; },
           [&] { three -= shortArr; },
           [&] { three.copyPoint(3, two, 0); },
           [&] { three.copyPoint(0, two, 2); },
           [&] { three.copyPoint(-1, two, 0); },
       }) {
    // Position 0 means that the text begins with the error's class, so another kind of error fails
    // here even if its message mentions this one.
    EXPECT_EQ(0u, errorOf(call).find("ert_RangeError "));
  }
  EXPECT_EQ((Points2D{{1, 1}, {2, 2}, {3, 3}}), points(three));
  // A longer partner is fine: only the cluster's own points pair up.
  ebs_FloatArr d = two.distance2Arr(three);
  EXPECT_EQ((std::vector<float>{2, 5}), std::vector<float>(d.data, d.data + d.size()));
  // The differences are this point minus the partner's, hence negative here: (1, 0) - (2, 2) is
  // (-1, -2).
  EXPECT_EQ((Points2D{{-1, -1}, {-1, -2}}), points(two.diffArr(three)));
  two.copyPoint(1, three, 2);
  EXPECT_EQ((Points2D{{0, 0}, {3, 3}}), points(two));
}

TEST_F(Cluster2D, HullWalk) {
  // Corners are compared in order, so each row fixes the starting corner and the direction of the
  // walk as well as the set of points.
  struct Case {
    const char* name;
    Points2D input;
    Points2D hull;
  };
  const Case cases[] = {
      {"square with inner point", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      // On one line the walk never turns back: it closes on its far end.
      {"two points", {{0, 0}, {1, 0}}, {{1, 0}}},
      {"one point three times", {{2, 3}, {2, 3}, {2, 3}}, {{2, 3}}},
      {"collinear", {{0, 0}, {2, 0}, {1, 0}, {3, 0}}, {{3, 0}}},
      {"collinear upwards", {{0, 0}, {0, 2}, {0, 1}}, {{0, 2}}},
      // The walk reaches the start's duplicate last and closes on the corner
      // after it: the same hull, starting one corner on.
      {"duplicated corners", {{0, 0}, {0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 4}, {2, 2}},
       {{4, 0}, {4, 4}, {0, 4}, {0, 0}}},
      // Ties of the lowest y: point 0 first, then the highest index.
      {"lowest tie", {{3, 1}, {5, 5}, {1, 1}, {0, 3}}, {{3, 1}, {5, 5}, {0, 3}, {1, 1}}},
      // Corners further apart than the float range: their float offsets were
      // infinite and their directions NaN, so the walk never took them.
      {"far triangle", {{-3e38f, 0}, {3e38f, 0}, {0, 3e38f}}, {{-3e38f, 0}, {3e38f, 0}, {0, 3e38f}}},
      {"far square with inner point", {{-3e38f, -3e38f}, {3e38f, -3e38f}, {3e38f, 3e38f}, {-3e38f, 3e38f}, {1, 1}},
       {{-3e38f, -3e38f}, {3e38f, -3e38f}, {3e38f, 3e38f}, {-3e38f, 3e38f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.hull, points(cluster(c.input).convexHull()));
  }
  // The index form names positions in the input: 3, 0, 2 are (2, 0), (1, 1) and (0, 0). Only one
  // of the two equal points 1 and 2 may appear.
  ebs_IntArr corners;
  ege_Cluster2D dup = cluster({{1, 1}, {0, 0}, {0, 0}, {2, 0}});
  ege_convexHullIndices(dup.data, dup.size(), corners);
  EXPECT_EQ((std::vector<int32>{3, 0, 2}), std::vector<int32>(corners.data, corners.data + corners.size()));
}

TEST_F(Cluster2D, AssignmentAndComparison) {
  ege_Cluster2D a = cluster({{1, 2}, {3, 4}});
  ege_Cluster2D b;
  // The cast selects the overload for ebs_Object, which has to find the cluster type at run time;
  // a plain assignment would skip that dispatch.
  b = static_cast<const ebs_Object&>(a);
  EXPECT_TRUE(a == static_cast<const ebs_Object&>(b));
  ebs_ObjectPtr copy = a.clone();
  EXPECT_TRUE(a == *copy);
  // Both changes stay under the relative limit of 1e-4: 0.00005 of 1, and 0.0003 of 4, which is
  // 0.000075. The next cluster is off by 0.0002 of 1 and must differ.
  ege_Cluster2D close = cluster({{1.00005f, 2}, {3, 4.0003f}});
  EXPECT_TRUE(a == static_cast<const ebs_Object&>(close));
  ege_Cluster2D far = cluster({{1.0002f, 2}, {3, 4}});
  EXPECT_FALSE(a == static_cast<const ebs_Object&>(far));
  EXPECT_FALSE(a == static_cast<const ebs_Object&>(cluster({{1, 2}})));
  // An ebs_Object that is neither a 2-D nor a 3-D cluster, so the conversion has to raise and
  // leave b with its two points.
  ets_FloatRect rect;
  EXPECT_EQ("ert_Error ebs_Object& ege_Cluster2D::operator=( const ebs_Object& objectA ): cannot convert class "
            "'ets_FloatRect&' into 'ege_Cluster2D&'",
            errorOf([&] { b = static_cast<const ebs_Object&>(rect); }));
  EXPECT_EQ(2, b.size());
  ets_Float2DVecArr arr;
  arr.size(1);
  arr[0] = ets_Float2DVec(9, 8);
  EXPECT_EQ((Points2D{{9, 8}}), points(ege_Cluster2D(arr)));
}

// A cluster of 5 points (a full block, fitted as asked) takes opA with a
// view that borrows its points 1 to 3 (as parts of arrays are made) and
// must end as it does with a copy of those points. Where the size rule or
// the growth replaced the block, the points were read from the freed one.
template <class Cluster, class Source = Cluster>
bool takesViewOfOwnPoints(bool fitMemoryA,
                          const std::type_identity_t<std::function<void(Cluster&, const Source&)>>& opA) {
  Cluster cluster;
  cluster.size(5);
  // Point i is (i, 10 + i), so each point tells where it came from and a wrong or stale read shows
  // in the comparison.
  for (int32 i = 0; i < 5; ++i) {
    cluster[i].x = static_cast<float>(i);
    cluster[i].y = static_cast<float>(10 + i);
  }
  Cluster expected(cluster);
  // The reference result: the same operation on an equal cluster, with a source that owns its
  // points and shares nothing with it.
  Source part;
  part.size(3);
  for (int32 i = 0; i < 3; ++i) part[i] = cluster[i + 1];
  opA(expected, part);
  // Set only once the cluster is filled. With the flag on, going from 5 points to 3 replaces the
  // block; with it off, that needs a count above 5.
  cluster.fitMemory = fitMemoryA;
  Source view;
  // The view starts one point into the block, so its points are the cluster's 1 to 3. ownData is
  // cleared so that the view does not release memory it merely borrows, at an address that is not
  // the start of a block.
  view.data = cluster.data + 1;
  view.sizeE = view.allocatedSize = 3;
  view.ownData = false;
  opA(cluster, view);
  return cluster == static_cast<const ebs_Object&>(expected);
}

// Selects eight points from a source of three by cycling 0, 1, 2. Eight exceeds the block of five,
// so the destination has to find a new block while the view still refers to the old one.
template <class Cluster>
void selectEight(Cluster& clusterA, const Cluster& sourceA) {
  ebs_IntArr index;
  index.size(8);
  for (int32 i = 0; i < 8; ++i) index[i] = i % 3;
  clusterA.select(sourceA, index);
}

TEST_F(Cluster2D, ViewsOfItsOwnPoints) {
  // Assigning and mapping shrink the count to 3, which replaces the block only when it is fitted,
  // so those cases pass true. Adding needs 5 + 3 = 8 points and selecting needs 8, which outgrow
  // the block without the flag.
  fa_test::expectEachHoldsInChild({
      {"fitted 2-D cluster assigned",
       [] {
         return takesViewOfOwnPoints<ege_Cluster2D>(true, [](ege_Cluster2D& c, const ege_Cluster2D& v) { c = v; });
       }},
      {"fitted 3-D cluster assigned",
       [] {
         return takesViewOfOwnPoints<ege_Cluster3D>(true, [](ege_Cluster3D& c, const ege_Cluster3D& v) { c = v; });
       }},
      {"fitted 2-D cluster assigned a point array",
       [] {
         return takesViewOfOwnPoints<ege_Cluster2D, ets_Float2DVecArr>(
             true, [](ege_Cluster2D& c, const ets_Float2DVecArr& v) { c = v; });
       }},
      {"full 2-D cluster adding",
       [] {
         return takesViewOfOwnPoints<ege_Cluster2D>(false, [](ege_Cluster2D& c, const ege_Cluster2D& v) { c.add(v); });
       }},
      {"full 3-D cluster adding",
       [] {
         return takesViewOfOwnPoints<ege_Cluster3D>(false, [](ege_Cluster3D& c, const ege_Cluster3D& v) { c.add(v); });
       }},
      {"2-D cluster selecting more points than its block",
       [] { return takesViewOfOwnPoints<ege_Cluster2D>(false, selectEight<ege_Cluster2D>); }},
      {"3-D cluster selecting more points than its block",
       [] { return takesViewOfOwnPoints<ege_Cluster3D>(false, selectEight<ege_Cluster3D>); }},
      {"fitted cluster rescaled",
       [] {
         return takesViewOfOwnPoints<ege_Cluster2D>(true, [](ege_Cluster2D& c, const ege_Cluster2D& v) {
           // The section of 2 x 4 and the target of 8 x 8 give the factors 4 and 2, so a swap of
           // the axes would also show.
           c.rescale(v, ets_FloatRect(0, 0, 2, 4), 8, 8);
         });
       }},
      {"fitted cluster rescaled back",
       [] {
         return takesViewOfOwnPoints<ege_Cluster2D>(true, [](ege_Cluster2D& c, const ege_Cluster2D& v) {
           c.invRescale(v, ets_FloatRect(0, 0, 2, 4), 8, 8);
         });
       }},
      {"fitted cluster mapped by a radial-basis map",
       [] {
         return takesViewOfOwnPoints<ege_Cluster2D>(true, [](ege_Cluster2D& c, const ege_Cluster2D& v) {
           ege_RBFMap2D map;
           map.srcCluster(cluster({{0, 0}, {4, 0}, {0, 4}, {4, 4}}), true);
           map.dstCluster(cluster({{0, 1}, {4, 0}, {1, 4}, {4, 5}}), true);
           map.project(v, c);
         });
       }},
      {"fitted 3-D cluster mapped by a radial-basis map",
       [] {
         return takesViewOfOwnPoints<ege_Cluster3D>(true, [](ege_Cluster3D& c, const ege_Cluster3D& v) {
           ege_RBFMap3D map;
           ege_Cluster3D corners;
           for (float z : {0.0f, 4.0f}) {
             // add returns the cluster, so the calls chain. The two loops give eight corners of a
             // box of side 4, with those at x = 4 raised by 1 in z so that they do not line up
             // with the axes.
             for (float y : {0.0f, 4.0f}) corners.add(ets_Float3DVec(0, y, z)).add(ets_Float3DVec(4, y, z + 1));
           }
           map.srcCluster(corners);
           map.dstCluster(corners);
           map.map(v, c);
         });
       }},
  });
}

TEST_F(Cluster2D, RadialBasisMapCarriesTheSourceOntoTheDestination) {
  // The four corners alone fit one affine map: (0, 0) goes to (1, 1), and the sides become (4, -1)
  // and (-1, 5), which sends (4, 4) to (4, 5). That map would send (2, 1) to (2.75, 1.75), but the
  // fifth pair asks for (3, 3), so the radial part has to make up the difference.
  ege_Cluster2D src = cluster({{0, 0}, {4, 0}, {0, 4}, {4, 4}, {2, 1}});
  ege_Cluster2D dst = cluster({{1, 1}, {5, 0}, {0, 6}, {4, 5}, {3, 3}});
  ege_RBFMap2D map = src.rbfMap(dst, ets_LINEAR, ege_RBF_THIN_PLATE_SPLINE);
  EXPECT_EQ(ege_RBF_THIN_PLATE_SPLINE, map.type());
  EXPECT_EQ(ets_LINEAR, map.altType());
  ege_Cluster2D mapped(src);
  // Goes through the cluster's own transform, so the map is also tested as a general 2-D map and
  // in place.
  mapped.transform(map);
  for (int32 i = 0; i < dst.size(); ++i) {
    EXPECT_NEAR(dst[i].x, mapped[i].x, 1e-4);
    EXPECT_NEAR(dst[i].y, mapped[i].y, 1e-4);
  }
}

TEST_F(Cluster2D, PaintsGreenMarksOnAClone) {
  egr_test::Recording recording;
  egr_test::RecordingGraphics graphics(&recording);
  // Marks are rounded first and then moved by (10, 20): 1.5 goes to 2 and gives 12, 2.49 goes to 2
  // and gives 22, and -0.5 goes to 0 and gives 10. For 1e20, outside the int32 range, the expected
  // y equals 2147483647 + 20 wrapped to 32 bits.
  cluster({{1.5f, 2.49f}, {-0.5f, 1e20f}}).paint(graphics, ets_Int2DVec(10, 20));
  EXPECT_EQ((std::vector<std::string>{"setColor 0 255 0", "drawMark 12 22 2", "drawMark 10 -2147483629 2"}),
            recording.calls);
  EXPECT_EQ(1, recording.destroyed);  // the clone is let go
}

TEST_F(Cluster2D, StreamFormsAndHostileData) {
  ege_Cluster2D c = cluster({{1, 2}, {3.5f, -4}});
  EXPECT_EQ("ege_Cluster2D 1.00 size = 2\n( 1, 2 )\n( 3.5, -4 )\n", formOf(c));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    // The target starts with three other points, so a read that appended or left old points behind
    // would fail the comparison.
    ege_Cluster2D back = cluster({{9, 9}, {9, 9}, {9, 9}});
    readFrom(back, formOf(c, type), type);
    EXPECT_TRUE(c == static_cast<const ebs_Object&>(back));
  }
  // A read sizes the block to the count it holds and leaves fitMemory as it
  // was; from a stream of unknown length (a stream reference) the block grows
  // with the points read, fitMemory as it was there too.
  ege_Cluster2D five = cluster({{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}});
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    SCOPED_TRACE(static_cast<int>(type));
    ege_Cluster2D back;
    back.fitMemory = true;
    readFrom(back, formOf(five, type), type);
    EXPECT_TRUE(five == static_cast<const ebs_Object&>(back));
    // The block is exactly 5: growing by doubling would have ended at 8, so this shows that the
    // count was used to size it.
    EXPECT_EQ(5, back.allocatedSize);
    EXPECT_TRUE(back.fitMemory);

    const std::string form = formOf(five, type);
    esm_InStreamRef unknownLength;
    unknownLength.attachNew(new esm_InMemStream(form.data(), static_cast<int64>(form.size()), type));
    unknownLength.ioType(type);
    // A negative remaining length marks the length as unknown. It is asserted so that the read
    // below really takes the growing path.
    ASSERT_GT(0, unknownLength.remaining());
    ege_Cluster2D grown;
    grown.fitMemory = true;
    grown.read(unknownLength);
    EXPECT_TRUE(five == static_cast<const ebs_Object&>(grown));
    EXPECT_TRUE(grown.fitMemory);
  }
  std::string binary = formOf(c, esm_IO_BINARY);
  // The tag takes 6 bytes, the version 4 and the count 4; two points of two 4-byte floats take 16.
  // The count therefore lies in bytes 10 to 13, which the changed forms below rely on.
  ASSERT_EQ(6u + 4 + 4 + 16, binary.size());
  EXPECT_EQ(std::string("\x00\x00\x02\x30\x00\x00\x64\x00\x00\x00\x02\x00\x00\x00", 14), binary.substr(0, 14));

  struct Hostile {
    const char* name;
    std::string bytes;
    esm_IOType type;
  };
  std::string negative = binary, huge = binary, shortRead = binary.substr(0, binary.size() - 1);
  // All bits set in the four count bytes read as -1.
  negative[10] = '\xff', negative[11] = '\xff', negative[12] = '\xff', negative[13] = '\xff';
  // Changes the last and highest byte of the count, which turns 2 into 268435458, far more points
  // than the bytes that follow can hold.
  huge[13] = '\x10';
  const Hostile cases[] = {
      {"negative binary count", negative, esm_IO_BINARY},
      {"count beyond the bytes", huge, esm_IO_BINARY},
      {"cut short", shortRead, esm_IO_BINARY},
      {"negative text count", "ege_Cluster2D 1.00 size = -1\n", esm_IO_ASCII},
      {"text count beyond the points", "ege_Cluster2D 1.00 size = 2000000000 ( 1, 2 )\n", esm_IO_ASCII},
      {"newer version", "ege_Cluster2D 1.01 size = 0\n", esm_IO_ASCII},
      {"missing label", "ege_Cluster2D 1.00 2\n", esm_IO_ASCII},
  };
  for (const Hostile& h : cases) {
    SCOPED_TRACE(h.name);
    ege_Cluster2D back;
    EXPECT_NE("(no error)", errorOf([&] { readFrom(back, h.bytes, h.type); }));
    // The refusal alone is not enough: the block must stay at two points or fewer, which shows
    // that the stored count did not drive an allocation.
    EXPECT_LE(back.allocatedSize, 2);
  }
}

TEST_F(Cluster2D, PointersLoadAndCheck) {
  ege_Cluster2D c = cluster({{1, 2}, {3, 4}});
  const std::string text = formOf(c);
  ege_Cluster2DPtr ptr;
  esm_InMemStream in(text.data(), static_cast<int64>(text.size()), esm_IO_ASCII);
  ptr.load(in);
  ASSERT_FALSE(ptr.isNull());
  EXPECT_TRUE(c == static_cast<const ebs_Object&>(*ptr));
  EXPECT_EQ(1, ptr->refCount);

  ege_Object2DPtr object;
  esm_InMemStream again(text.data(), static_cast<int64>(text.size()), esm_IO_ASCII);
  // The pointer is of the base type, so the class to create has to come from the tag in the
  // stream.
  object.read(again);
  EXPECT_TRUE(c == static_cast<const ebs_Object&>(*object));
  // Replaces the object that was read with a new, empty one of the named class.
  object.create(ege_classIdOf(ege_CID_Cluster2D));
  EXPECT_EQ(0, static_cast<ege_Cluster2D&>(*object).size());

  ebs_ObjectPtr rect;
  rect.create(ebs_classId("ets_FloatRect"));
  EXPECT_EQ("ert_Error ege_Cluster2DPtr& ege_Cluster2DPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot "
            "convert class 'ets_FloatRect*' to 'ege_Cluster2D*'",
            errorOf([&] { ptr = rect; }));
  ebs_ObjectPtr shared = ptr;
  ege_Cluster2DPtr other;
  other = shared;
  // Assigning through the general pointer shares the object and does not clone it. ptr, shared and
  // other then each hold one reference, which makes 3; the refused assignment above left ptr as it
  // was.
  EXPECT_EQ(ptr.get(), other.get());
  EXPECT_EQ(3, ptr->refCount);
}

// Loading a file: the cluster pointers pass the file stream's own opening
// errors on, their class with their text.
TEST(ClusterPointers, LoadPassesTheFileStreamsOpeningErrorsOn) {
  // Each entry loads into a temporary pointer of its own, so the 2-D and the 3-D form are tried
  // independently with the same name.
  const std::function<void(const char*)> loads[] = {
      [](const char* nameA) { ege_Cluster2DPtr().load(nameA); },
      [](const char* nameA) { ege_Cluster3DPtr().load(nameA); },
  };
  const char* const missing = "/nonexistent/cluster.txt";
  for (const auto& load : loads) EXPECT_EQ(fa_test::fileNotFound(missing), errorOf([&] { load(missing); }));
}

}  // namespace
