// The ball cluster: radii kept in step with the points through sizing,
// appends, assignments and point copies; radii scaled with the points;
// painting; the stream form with its fixed text; hostile stored counts; and
// its counted pointer.
#include "Kernel/common/src/Geometry/ballcluster2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Geometry/testing/cluster_test_util.h"
#include "Kernel/common/src/Geometry/testing/geometry_test_util.h"
#include "Kernel/common/src/Graphics/testing/recording_graphics.h"
#include "Kernel/common/src/Tensor/float2dalt.h"

namespace {

using ege_test::cluster;
using ege_test::errorOf;
using ege_test::formOf;
using ege_test::points;
using ege_test::readFrom;

// Builds the cluster one ball at a time through add(point, radius), so the radius block grows by
// doubling: three balls take it through capacities 1, 2 and 4.
ege_BallCluster2D balls(const std::vector<std::pair<ets_Float2DVec, float>>& ballsA) {
  ege_BallCluster2D c;
  for (const auto& b : ballsA) c.add(b.first, b.second);
  return c;
}

// Copies the radius array as stored, by its own count and not the point count. A cluster with
// fewer radii than points therefore gives a shorter vector here, where radiusOf would answer 0.
std::vector<float> radii(const ege_BallCluster2D& cA) {
  return std::vector<float>(cA.radiusArrE.data, cA.radiusArrE.data + cA.radiusArrE.size());
}

class BallCluster2D : public ege_test::GeometryTest {};

TEST_F(BallCluster2D, AppendsKeepRadiiInStep) {
  ege_BallCluster2D c;
  c.add(ets_Float2DVec(1, 1));
  c.add(ets_Float2DVec(2, 2), 3.5f);
  EXPECT_EQ(radii(c), (std::vector<float>{0, 3.5f}));
  EXPECT_EQ(c.size(), 2);

  ege_BallCluster2D five = balls({{ets_Float2DVec(0, 0), 5}});
  // The argument arrives as an ege_Cluster2D reference; its class id is what tells add that there
  // are radii to take along.
  five.add(balls({{ets_Float2DVec(1, 0), 1}, {ets_Float2DVec(2, 0), 2}}));
  EXPECT_EQ(radii(five), (std::vector<float>{5, 1, 2}));
  five.add(cluster({{3, 0}, {4, 0}}));
  EXPECT_EQ(radii(five), (std::vector<float>{5, 1, 2, 0, 0}));
  EXPECT_EQ(five.size(), 5);
  // Appending itself appends what it held.
  ege_BallCluster2D twice = balls({{ets_Float2DVec(0, 0), 1}, {ets_Float2DVec(1, 0), 2}});
  // Growing frees the blocks that the argument would still be read from, so add works from a
  // snapshot when it is handed itself.
  twice.add(static_cast<const ege_Cluster2D&>(twice));
  EXPECT_EQ(radii(twice), (std::vector<float>{1, 2, 1, 2}));
  EXPECT_EQ(points(twice), (ege_test::Points2D{{0, 0}, {1, 0}, {0, 0}, {1, 0}}));

  // Growth one by one with the fitMemory flag set on the radii keeps them.
  ege_BallCluster2D fitted = balls({{ets_Float2DVec(0, 0), 7}});
  // With this flag set, sizing to anything but the exact capacity reallocates, and size then
  // zeroes every radius. The radii survive only because add holds the flag off while it resizes.
  fitted.radiusArrE.fitMemory = true;
  fitted.fitMemory = true;
  for (int32 i = 1; i < 6; ++i) fitted.add(ets_Float2DVec(static_cast<float>(i), 0), static_cast<float>(i));
  EXPECT_EQ(radii(fitted), (std::vector<float>{7, 1, 2, 3, 4, 5}));
}

TEST_F(BallCluster2D, AssignmentsAndGridsSetTheRadii) {
  ege_BallCluster2D fromPlain(cluster({{1, 2}, {3, 4}, {5, 6}}));
  EXPECT_EQ(radii(fromPlain), (std::vector<float>{0, 0, 0}));

  // A plain cluster assigned over held balls sizes the radii as size does:
  // within the radius block the held radii stay, a larger one zeroes them.
  ege_BallCluster2D held = balls({{ets_Float2DVec(0, 0), 9}, {ets_Float2DVec(1, 1), 8}, {ets_Float2DVec(2, 2), 7}});
  // The next expectation holds only while the new size fits the radius block, so the test stops
  // here if the block is too small. Sizing from 3 to 2 then neither reallocates nor fills, and 9
  // and 8 stay in place under the new points.
  ASSERT_GE(held.radiusArrE.allocatedSize, 3);
  static_cast<ebs_Object&>(held) = cluster({{5, 5}, {6, 6}});
  EXPECT_EQ(radii(held), (std::vector<float>{9, 8}));
  EXPECT_EQ(points(held), (ege_test::Points2D{{5, 5}, {6, 6}}));
  ege_BallCluster2D grown = balls({{ets_Float2DVec(0, 0), 9}});
  // Three points outgrow the block of a single ball, so size reallocates and fills with 0; the 9
  // is lost even though its index still exists.
  static_cast<ebs_Object&>(grown) = cluster({{5, 5}, {6, 6}, {7, 7}});
  EXPECT_EQ(radii(grown), (std::vector<float>{0, 0, 0}));

  ege_BallCluster2D source = balls({{ets_Float2DVec(1, 1), 1.5f}, {ets_Float2DVec(2, 2), 2.5f}});
  ege_BallCluster2D copy(source);
  EXPECT_EQ(radii(copy), (std::vector<float>{1.5f, 2.5f}));
  ege_Cluster2D& asCluster = held;
  // Assigning through the base reference still copies the radii: the virtual operator checks the
  // source's class id and passes a ball cluster on to the full copy. Sizing alone would have left
  // 9 and 8.
  asCluster = source;
  EXPECT_EQ(radii(held), (std::vector<float>{1.5f, 2.5f}));
  ets_Float2DAlt notACluster;
  EXPECT_EQ(errorOf([&] { static_cast<ebs_Object&>(held) = notACluster; }),
            "ert_Error ebs_Object& ege_BallCluster2D::operator=( const ebs_Object& objectA ): cannot convert class "
            "'ets_Float2DAlt&' into 'ege_BallCluster2D&'");

  // Going from two balls to six grows the radius array, and size zeroes all of it on growth,
  // including the two radii held before.
  held.grid(3, 2, 0, 0, 1, 1);
  EXPECT_EQ(points(held), (ege_test::Points2D{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
  EXPECT_EQ(radii(held), (std::vector<float>(6, 0.0f)));
  // Equality ignores the radii.
  ege_BallCluster2D other = balls({{ets_Float2DVec(1, 1), 9}, {ets_Float2DVec(2, 2), 9}});
  EXPECT_TRUE(other == static_cast<const ebs_Object&>(source));
}

TEST_F(BallCluster2D, CopyPointAndBallBoxCheckTheirIndices) {
  ege_BallCluster2D c = balls({{ets_Float2DVec(0, 0), 1}, {ets_Float2DVec(1, 1), 2}});
  c.copyPoint(0, cluster({{7, 7}, {8, 8}}), 1);
  EXPECT_EQ(radii(c), (std::vector<float>{1, 2}));
  EXPECT_EQ(points(c)[0], (std::pair<float, float>{8, 8}));
  c.copyPoint(0, balls({{ets_Float2DVec(3, 3), 4}, {ets_Float2DVec(5, 5), 6}}), 1);
  EXPECT_EQ(radii(c), (std::vector<float>{6, 2}));
  EXPECT_EQ(points(c)[0], (std::pair<float, float>{5, 5}));
  // setPoint is the same operation under the ball cluster's name.
  ege_BallCluster2D d(c);
  ets_Float2DVec& set = d.setPoint(1, balls({{ets_Float2DVec(9, 8), 7}}), 0);
  // The returned reference is to the destination's point, so it stays valid after the temporary
  // source cluster is gone.
  EXPECT_EQ(&set, &d[1]);
  EXPECT_EQ(radii(d), (std::vector<float>{6, 7}));
  EXPECT_EQ(points(d)[1], (std::pair<float, float>{9, 8}));
  d.setPoint(1, cluster({{2, 3}}), 0);
  EXPECT_EQ(radii(d), (std::vector<float>{6, 7}));
  EXPECT_EQ(points(d)[1], (std::pair<float, float>{2, 3}));

  // Ball 1 is still at (1, 1) with radius 2, as the copies above wrote to index 0 only: 1 - 2 = -1
  // and 1 + 2 = 3 on both axes.
  ets_FloatRect box = c.ballBox(1);
  EXPECT_EQ(box.vecMin.x, -1);
  EXPECT_EQ(box.vecMin.y, -1);
  EXPECT_EQ(box.vecMax.x, 3);
  EXPECT_EQ(box.vecMax.y, 3);
  // With two points, -1 and 2 are the nearest indices outside the valid range 0 to 1.
  for (int32 bad : {-1, 2}) {
    EXPECT_NE(errorOf([&] { c.ballBox(bad); }).find("ert_RangeError"), std::string::npos) << bad;
    EXPECT_NE(errorOf([&] { c.copyPoint(bad, c, 0); }).find("ert_RangeError"), std::string::npos) << bad;
  }
  // Past the stored radii a radius is 0; a negative index read before them.
  EXPECT_EQ(c.radiusOf(2), 0);
  for (int32 bad : {-1, INT32_MIN}) {
    EXPECT_EQ(errorOf([&] { c.radiusOf(bad); }),
              "ert_RangeError float ege_BallCluster2D::radiusOf( int32 indexA ) const: index " + std::to_string(bad) +
                  " is negative");
  }
}

TEST_F(BallCluster2D, RadiiFollowScalingButNotMoving) {
  ege_BallCluster2D c = balls({{ets_Float2DVec(0, 0), 1}, {ets_Float2DVec(2, 0), 3}});
  c.scale(2.0f, ets_Float2DVec(5, 5));
  EXPECT_EQ(radii(c), (std::vector<float>{2, 6}));
  // The one-argument form scales about center(). The factor's sign is kept, so a negative factor
  // turns the radii negative: 2 * -1 = -2.
  c.scale(-1.0f);
  EXPECT_EQ(radii(c), (std::vector<float>{-2, -6}));
  c.translate(ets_Float2DVec(3, 4));
  c.rotate(1.0f, ets_Float2DVec(0, 0));
  EXPECT_EQ(radii(c), (std::vector<float>{-2, -6}));

  ege_BallCluster2D t = balls({{ets_Float2DVec(1, 1), 1}, {ets_Float2DVec(2, 1), 0.5f}});
  // The determinant is 2 * 8 = 16 and its root 4, so 1 becomes 4 and 0.5 becomes 2. The
  // translation part plays no role for the radii.
  t.transform(ets_Float2DAlt(ets_Float2DVec(0, 0), ets_Float2DMat(2, 0, 0, 8)));
  EXPECT_EQ(radii(t), (std::vector<float>{4, 2}));
  // A mirror scales areas by its determinant's magnitude.
  t.transform(ets_Float2DMat(-1, 0, 0, 1));
  EXPECT_EQ(radii(t), (std::vector<float>{4, 2}));
  // The first point went from (1, 1) to (2, 8) under the diagonal map, and the mirror then negated
  // x.
  EXPECT_EQ(points(t)[0], (std::pair<float, float>{-2, 8}));
  ege_RBFMap2D rbf;
  // This map is neither an affine map nor a matrix, so there is no determinant to take and only
  // the points are mapped.
  t.transform(rbf);
  EXPECT_EQ(radii(t), (std::vector<float>{4, 2}));

  ege_BallCluster2D r = balls({{ets_Float2DVec(10, 20), 1}, {ets_Float2DVec(60, 45), 3}});
  // The section is 100 by 50, so both factors are 200 / 100 = 100 / 50 = 2, and so is their mean.
  // The second point lands on ((60 - 10) * 2, (45 - 20) * 2) = (100, 50). The inverse below uses
  // 100 / 200 = 0.5 and restores both.
  r.rescale(r, ets_FloatRect(10, 20, 110, 70), 200, 100);
  EXPECT_EQ(radii(r), (std::vector<float>{2, 6}));
  EXPECT_EQ(points(r), (ege_test::Points2D{{0, 0}, {100, 50}}));
  r.invRescale(r, ets_FloatRect(10, 20, 110, 70), 200, 100);
  EXPECT_EQ(radii(r), (std::vector<float>{1, 3}));
  EXPECT_EQ(points(r), (ege_test::Points2D{{10, 20}, {60, 45}}));
}

// Maps and frames at the ends of the float range scale the radii as the
// points: a float determinant that overflowed made them infinite, one that
// underflowed made them 0, and a mean of two factors that overflowed made
// them infinite.
TEST_F(BallCluster2D, RadiiFollowMapsAtTheEndsOfTheFloatRange) {
  struct Row {
    const char* what;
    float radius;
    std::function<void(ege_BallCluster2D&)> apply;
    float want;
  };
  const Row rows[] = {
      {"affine diag(1e20, 1e20)", 2, [](ege_BallCluster2D& cA) {
         // The float determinant would be 1e40, which is infinite, while the elements are finite.
         // That selects the double path, with root 1e20 and radius 2 * 1e20.
         cA.transform(ets_Float2DAlt(ets_Float2DVec(0, 0), ets_Float2DMat(1e20f, 0, 0, 1e20f)));
       }, 2e20f},
      {"matrix diag(1e-23, 1e-23)", 2, [](ege_BallCluster2D& cA) {
         // The determinant 1e-46 lies below the smallest float and becomes 0; in double its root
         // is still 1e-23.
         cA.transform(ets_Float2DMat(1e-23f, 0, 0, 1e-23f));
       }, 2e-23f},
      {"root beyond float", 1e-10f, [](ege_BallCluster2D& cA) {
         cA.transform(ets_Float2DMat(3e38f, 0, 0, 3e38f));
       }, 3e28f},
      {"rescale onto 1e38 times the section", 1, [](ege_BallCluster2D& cA) {
         // Each factor is about 3e38 and fits a float, but their sum does not, so the mean is
         // taken as 1.5e38 + 1.5e38. The expected value repeats the float division because 1e-38f
         // is subnormal and already rounded.
         cA.rescale(cA, ets_FloatRect(0, 0, 1e-38f, 1e-38f), 3, 3);
       }, 3.0f / 1e-38f},
      {"invRescale from 1e-38 of the section", 1, [](ege_BallCluster2D& cA) {
         cA.invRescale(cA, ets_FloatRect(0, 0, 3e38f, 3e38f), 1, 1);
       }, 3e38f},
      // Sections wider than the float range: the float width was infinite,
      // every radius 0 (rescale) or infinite (invRescale).
      {"rescale of a section wider than the float range", 1e30f, [](ege_BallCluster2D& cA) {
         // The width 6e38 exists only in double: 60 / 6e38 = 1e-37, and 1e30 * 1e-37 = 1e-7.
         cA.rescale(cA, ets_FloatRect(-3e38f, -3e38f, 3e38f, 3e38f), 60, 60);
       }, 1e-7f},
      {"invRescale onto a section wider than the float range", 1, [](ege_BallCluster2D& cA) {
         // Only the x side needs the double width, 6e38 / 60 = 1e37. The y side stays in float
         // with 6e37 / 6 = 1e37, so the mean is 1e37 as well.
         cA.invRescale(cA, ets_FloatRect(-3e38f, 0, 3e38f, 6e37f), 60, 6);
       }, 1e37f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ege_BallCluster2D c = balls({{ets_Float2DVec(0, 0), row.radius}});
    row.apply(c);
    // Fatal on purpose, as the next line reads element 0.
    ASSERT_EQ(radii(c).size(), 1u);
    EXPECT_FLOAT_EQ(row.want, radii(c)[0]);
  }
}

TEST_F(BallCluster2D, PaintsOneCircleABall) {
  egr_test::Recording recording;
  egr_test::RecordingGraphics graphics(&recording);
  // Centres are rounded by floor(v + 0.5) before the offset is added: 1.5 gives 2 + 10 = 12, 2.49
  // gives 2 + 20 = 22, and -0.5 gives 0 + 10 = 10. Radii are truncated towards zero, so 3.9
  // becomes 3 and -2.5 becomes -2.
  balls({{ets_Float2DVec(1.5f, 2.49f), 3.9f}, {ets_Float2DVec(-0.5f, 0), -2.5f}}).paint(graphics, 10, 20);
  EXPECT_EQ((std::vector<std::string>{"setColor 0 255 0", "drawCircle 12 22 3", "drawCircle 10 20 -2"}),
            recording.calls);
  // The one surface destroyed is the clone that paint drew on, released when paint returns; the
  // caller's graphics is still alive here.
  EXPECT_EQ(1, recording.destroyed);
}

TEST_F(BallCluster2D, StreamFormsAndStoredCounts) {
  ege_BallCluster2D c = balls({{ets_Float2DVec(10, 20), 1.5f}, {ets_Float2DVec(30.5f, 40), 2}});
  EXPECT_EQ(formOf(c),
            "ege_BallCluster2D 1.00 size = 2\n( 10, 20 )\n( 30.5, 40 )\nege_BallCluster2D version = 1.00 \n"
            "radius arr = ets_FloatVec size = 2 ( 1.5, 2 )\n");
  EXPECT_NE(formOf(ege_BallCluster2D()).find("radius arr = ets_FloatVec size = 0 (  )\n"), std::string::npos);
  for (esm_IOType kind : {esm_IO_ASCII, esm_IO_BINARY}) {
    // The target starts with a ball of its own, so the comparison also shows that read drops the
    // old points and radii first.
    ege_BallCluster2D back = balls({{ets_Float2DVec(9, 9), 9}});
    readFrom(back, formOf(c, kind), kind);
    EXPECT_EQ(points(back), points(c));
    EXPECT_EQ(radii(back), radii(c));
    ege_BallCluster2D empty;
    readFrom(empty, formOf(ege_BallCluster2D(), kind), kind);
    EXPECT_EQ(empty.size(), 0);
    EXPECT_EQ(empty.radiusArrE.size(), 0);
  }
  // A stored radius count of its own stands; nothing reads past it.
  std::string fewer = formOf(c);
  // The search text includes the first radius, so it matches the radius array's count and not the
  // point count, which stays 2.
  fewer.replace(fewer.find("size = 2 ( 1.5, 2 )"), 19, "size = 1 ( 1.5 )");
  ege_BallCluster2D odd;
  readFrom(odd, fewer);
  EXPECT_EQ(odd.size(), 2);
  EXPECT_EQ(radii(odd), (std::vector<float>{1.5f}));
  // The point without a radius reads as a ball of radius 0.
  ets_FloatRect box = odd.ballBox(1);
  EXPECT_EQ(box.vecMin.x, 30.5f);
  EXPECT_EQ(box.vecMax.y, 40.0f);
  egr_test::Recording recording;
  egr_test::RecordingGraphics graphics(&recording);
  // The second ball has no stored radius and is drawn with 0; its centre 30.5 rounds up to 31.
  odd.paint(graphics, 0, 0);
  EXPECT_EQ((std::vector<std::string>{"setColor 0 255 0", "drawCircle 10 20 1", "drawCircle 31 40 0"}),
            recording.calls);
  ege_BallCluster2D target = odd;
  // Index 1 lies past the single stored radius, so copyPoint first extends the array to the point
  // count and then sets 7.
  target.copyPoint(1, balls({{ets_Float2DVec(0, 0), 7}}), 0);
  EXPECT_EQ(radii(target), (std::vector<float>{1.5f, 7}));
  // The source point has no stored radius, so 0 is copied over the 1.5 held here.
  target.copyPoint(0, odd, 1);
  EXPECT_EQ(radii(target), (std::vector<float>{0, 7}));
  // The new radius is placed by the point count, at index 2, and not directly after the one stored
  // radius.
  odd.add(ets_Float2DVec(1, 1), 4);
  EXPECT_EQ(odd.size(), 3);
  EXPECT_EQ(odd.radiusArrE.size(), 3);
  EXPECT_EQ(odd.radiusArrE[2], 4.0f);

  // A newer version is refused; a huge or negative stored count is refused
  // before anything is allocated.
  std::string newer = formOf(c);
  // The heading line writes its version without "version =", so this search finds the ball class's
  // own version.
  newer.replace(newer.find("version = 1.00"), 14, "version = 1.01");
  EXPECT_NE(errorOf([&] { readFrom(odd, newer); }).find("higher version number"), std::string::npos);
  std::string binary = formOf(c, esm_IO_BINARY);
  std::string hostile = binary;
  int32 huge = 0x7fffffff;
  // The binary form ends with the radius count and two 4-byte floats, so the count starts 12 bytes
  // before the end.
  hostile.replace(binary.size() - 12, 4, reinterpret_cast<const char*>(&huge), 4);
  EXPECT_NE(errorOf([&] { readFrom(odd, hostile, esm_IO_BINARY); }), "(no error)");
}

TEST_F(BallCluster2D, PointerTakesBallClustersOnly) {
  ebs_ObjectPtr plain;
  plain.adopt(new ege_Cluster2D());
  ege_BallCluster2DPtr ptr;
  // The class is checked on the object held, at run time, since both pointers may be assigned as
  // far as the compiler can tell.
  EXPECT_EQ(errorOf([&] { ptr = plain; }),
            "ert_Error ege_BallCluster2DPtr& ege_BallCluster2DPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot "
            "convert class 'ege_Cluster2D*' to 'ege_BallCluster2D*'");
  EXPECT_EQ(errorOf([&] { ptr.load("/nonexistent/balls.txt"); }),
            "ert_Error ege_BallCluster2DPtr::load: could not open /nonexistent/balls.txt");
  ebs_ObjectPtr ball;
  ball.adopt(ege_create(ege_CID_BallCluster2D));
  ptr = ball;
  // Both pointers share one object, each holding one count.
  EXPECT_EQ(ball->refCount, 2);
}

}  // namespace
