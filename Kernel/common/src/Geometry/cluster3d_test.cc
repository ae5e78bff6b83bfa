// The 3-D point cluster: measures, moving, grids and the sphere sampling,
// conversions to and from the 2-D cluster, checks of paired sizes and
// indices, drawing and the stream form with its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/Geometry/cluster3d.h"
#include "Kernel/common/src/Geometry/testing/cluster_test_util.h"
#include "Kernel/common/src/Geometry/testing/geometry_test_util.h"
#include "Kernel/common/src/Graphics/testing/recording_graphics.h"

namespace {

using ege_test::cluster;
using ege_test::cluster3;
using ege_test::errorOf;
using ege_test::formOf;
using ege_test::points;
using ege_test::points3;
using ege_test::Points2D;
using ege_test::Points3D;
using ege_test::readFrom;

class Cluster3D : public ege_test::GeometryTest {};

TEST_F(Cluster3D, Measures) {
  ege_Cluster3D empty;
  EXPECT_EQ((Points3D{{0, 0, 0}}), points3(std::vector<ets_Float3DVec>{empty.center()}));
  EXPECT_EQ(0, empty.rmsRadius());
  EXPECT_TRUE(empty.scatterMat() == ets_Float3DMat());
  EXPECT_TRUE(empty.boundingBox() == ets_FloatRect(2147483647.0f, 2147483647.0f, -2147483648.0f, -2147483648.0f));
  EXPECT_EQ(0, empty.aboveZ(0).size());
  EXPECT_EQ(0, cluster3({{1, 2, 3}}).rmsRadius());

  ege_Cluster3D c = cluster3({{0.5f, 0.5f, 9}, {3.7f, 2.9f, -9}});
  EXPECT_TRUE(c.boundingBox() == ets_FloatRect(0, 0, 3, 2));  // truncated, as stored models expect
  EXPECT_EQ((Points3D{{2.1f, 1.7f, 0}}), points3(std::vector<ets_Float3DVec>{c.center()}));
  ets_Float3DMat scatter = cluster3({{1, 0, 0}, {-1, 0, 2}}).scatterMat();
  EXPECT_TRUE(scatter == ets_Float3DMat(2, 0, -2, 0, 0, 0, -2, 0, 2));
  ebs_IntArr above = cluster3({{0, 0, 1}, {0, 0, -1}, {0, 0, 2}, {0, 0, NAN}}).aboveZ(0.5f);
  EXPECT_EQ((std::vector<int32>{0, 2}), std::vector<int32>(above.data, above.data + above.size()));
}

TEST_F(Cluster3D, MovingAndRotating) {
  ege_Cluster3D c = cluster3({{1, 2, 3}, {-1, 0, 0.5f}});
  c.translate(ets_Float3DVec(0, 0, 0));
  c.translate(ets_Float3DVec(0, 2, 0));
  EXPECT_EQ((Points3D{{1, 4, 3}, {-1, 2, 0.5f}}), points3(c));
  c.translate(ets_Float3DVec(1, 0, -1));
  c.scale(2, ets_Float3DVec(0, 1, 0));
  c.zScale(0.5f, 1);
  EXPECT_EQ((Points3D{{4, 7, 2.5f}, {0, 3, 0}}), points3(c));

  const float quarter = static_cast<float>(M_PI / 2);
  ege_Cluster3D r = cluster3({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  r.rotateZ(quarter, ets_Float3DVec());  // x towards y
  r.rotateX(quarter, ets_Float3DVec());  // y towards z
  r.rotateY(quarter, ets_Float3DVec(0, 0, 1));  // z towards x about (0, 0, 1)
  const Points3D expected = {{0, 0, 1}, {-1, 0, 2}, {-1, -1, 1}};
  Points3D got = points3(r);
  for (size_t i = 0; i < expected.size(); ++i) {
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(expected[i][k], got[i][k], 1e-6) << i << "," << k;
  }

  ege_Cluster3D shifted = cluster3({{1, 1, 1}, {2, 2, 2}});
  ets_Float2DVecArr offsets;
  offsets.size(2);
  offsets[0] = ets_Float2DVec(1, -1), offsets[1] = ets_Float2DVec(0.5f, 0);
  shifted.translateXY(offsets);
  EXPECT_EQ((Points3D{{2, 0, 1}, {2.5f, 2, 2}}), points3(shifted));
  offsets.size(1);
  ets_Float3DVecArr one;
  one.size(1);
  ebs_FloatArr distances;
  for (const auto& call : std::vector<std::function<void()>>{
           [&] { shifted.translateXY(offsets); },
           [&] { shifted += one; },
           [&] { shifted -= one; },
           [&] { shifted.distance2Arr(cluster3({{0, 0, 0}}), distances); },
           [&] { shifted.diffArr(cluster3({{0, 0, 0}})); },
           [&] { shifted.copyPoint(2, shifted, 0); },
           [&] { shifted.copyPoint(0, shifted, -1); },
       }) {
    EXPECT_EQ(0u, errorOf(call).find("ert_RangeError "));
  }
  EXPECT_EQ((Points3D{{2, 0, 1}, {2.5f, 2, 2}}), points3(shifted));
  ebs_FloatArr d = shifted.distance2Arr(cluster3({{0, 0, 0}, {2.5f, 0, 0}, {9, 9, 9}}));
  EXPECT_EQ((std::vector<float>{5, 8}), std::vector<float>(d.data, d.data + d.size()));
}

TEST_F(Cluster3D, GridsAndSphere) {
  ege_Cluster3D g;
  g.grid(2, 2, 2, 0, 0, 0, 1);
  EXPECT_EQ((Points3D{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}),
            points3(g));
  EXPECT_NE("(no error)", errorOf([&] { g.grid(2000, 2000, 2000, 0, 0, 0, 1); }));
  EXPECT_NE("(no error)", errorOf([&] { g.grid(-1, -1, 5, 0, 0, 0, 1); }));
  EXPECT_EQ(8, g.size());

  ege_Cluster3D s;
  s.sphere(1, 0.5f, 0.5f);
  ASSERT_EQ(47, s.size());
  // No point at the north pole; circles of 6, 10, 12, 11, 7 and 1 points,
  // each starting at (rho, height, 0).
  int32 first = 0;
  for (int32 count : {6, 10, 12, 11, 7, 1}) {
    SCOPED_TRACE(count);
    const ets_Float3DVec& start = s[first];
    EXPECT_EQ(0, start.z);
    EXPECT_GT(start.x, 0);
    for (int32 i = first; i < first + count; ++i) EXPECT_EQ(start.y, s[i].y);
    first += count;
    if (first < s.size()) {
      EXPECT_NE(start.y, s[first].y);
    }
  }
  for (int32 i = 0; i < s.size(); ++i) EXPECT_NEAR(1, s[i].norm(), 1e-6);
  // A negative spacing is taken as it stands: with the radius negated too
  // every circle keeps its count and each point turns to its opposite; with
  // a positive radius the counts are negative and no circle gets a point.
  ege_Cluster3D opposite;
  opposite.sphere(-1, -0.5f, -0.5f);
  ASSERT_EQ(47, opposite.size());
  for (int32 i = 0; i < s.size(); ++i) {
    EXPECT_EQ(-s[i].x, opposite[i].x);
    EXPECT_EQ(-s[i].y, opposite[i].y);
    EXPECT_EQ(-s[i].z, opposite[i].z);
  }
  // So is a latitude step that is not a number (a radius of 0 and a
  // latitude spacing of 0, or a spacing that is none): the walk ends after
  // the first circle, which at the pole holds no point.
  for (const auto& args : std::vector<std::vector<float>>{{1, -0.5f, 0.5f}, {0, 0.5f, 0}, {1, 0.5f, NAN}}) {
    ege_Cluster3D none = cluster3({{1, 2, 3}});
    EXPECT_EQ("(no error)", errorOf([&] { none.sphere(args[0], args[1], args[2]); }));
    EXPECT_EQ(0, none.size());
  }

  // Refused before any point changes: a latitude step that cannot move, and
  // a spacing asking for more points than the bound (0, or 1e-9 against a
  // radius of 1: some 2^31 points a circle).
  ege_Cluster3D kept = cluster3({{1, 2, 3}});
  const struct {
    std::vector<float> args;
    const char* error;
  } refused[] = {
      {{1, 0.5f, 0}, "cannot sample a sphere"},
      {{1, 0.5f, 1e-9f}, "cannot sample a sphere"},
      {{-1, 0.5f, 0.5f}, "cannot sample a sphere"},
      // Half the last place of the latitude moves it once at the pole, then
      // never; with circles of no point the walk ran without end.
      {{1, 1e30f, 0x1p-24f}, "cannot sample a sphere"},
      {{1, 0, 0.5f}, "ask for more than 89478485 points"},
      {{1, 1e-9f, 0.5f}, "ask for more than 89478485 points"},
      {{1e6f, 0.01f, 1e5f}, "ask for more than 89478485 points"},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.error);
    std::string error = errorOf([&] { kept.sphere(row.args[0], row.args[1], row.args[2]); });
    EXPECT_EQ(0u, error.find("ert_RangeError ")) << error;
    EXPECT_NE(std::string::npos, error.find(row.error)) << error;
  }
  EXPECT_EQ((Points3D{{1, 2, 3}}), points3(kept));
}

TEST_F(Cluster3D, ConversionsAssignmentAndSelection) {
  ege_Cluster2D flat = cluster({{1, 2}, {3, 4}});
  ege_Cluster3D lifted;
  lifted = static_cast<const ebs_Object&>(flat);
  EXPECT_EQ((Points3D{{1, 2, 0}, {3, 4, 0}}), points3(lifted));
  lifted[1].z = 7;
  ege_Cluster2D dropped;
  dropped = static_cast<const ebs_Object&>(lifted);
  EXPECT_EQ((Points2D{{1, 2}, {3, 4}}), points(dropped));
  EXPECT_EQ((Points2D{{1, 2}, {3, 4}}), points(ege_Cluster2D(lifted)));
  lifted.xy(cluster({{5, 6}, {7, 8}}));
  EXPECT_EQ((Points3D{{5, 6, 0}, {7, 8, 7}}), points3(lifted));
  EXPECT_EQ("ert_Error void ege_Cluster3D::xy( const ege_Cluster2D& cluster2DA ): *this and clusterA differ in size (2 "
            "vs. 1)",
            errorOf([&] { lifted.xy(cluster({{0, 0}})); }));
  ets_FloatRect rect;
  EXPECT_EQ("ert_Error ebs_Object& ege_Cluster3D::operator=( const ebs_Object& objectA ): cannot convert class "
            "'ets_FloatRect&' into 'ege_Cluster3D&'",
            errorOf([&] { lifted = static_cast<const ebs_Object&>(rect); }));
  EXPECT_EQ(2, lifted.size());

  ebs_IntArr pick;
  pick.size(3);
  pick[0] = 1, pick[1] = 1, pick[2] = 0;
  ege_Cluster3D fromCopy;
  fromCopy.select(ege_Cluster3D(lifted), pick);
  lifted.select(lifted, pick);
  EXPECT_EQ(points3(fromCopy), points3(lifted));
  lifted.add(lifted);
  EXPECT_EQ(6, lifted.size());
  EXPECT_TRUE(ege_Cluster3D(lifted) == static_cast<const ebs_Object&>(lifted));
  EXPECT_FALSE(lifted == static_cast<const ebs_Object&>(flat));
}

TEST_F(Cluster3D, PaintsTheXYPart) {
  egr_test::Recording recording;
  egr_test::RecordingGraphics graphics(&recording);
  cluster3({{1.5f, -2.5f, 100}}).paint(graphics, 1, 1);
  EXPECT_EQ((std::vector<std::string>{"setColor 0 255 0", "drawMark 3 -1 2"}), recording.calls);
}

TEST_F(Cluster3D, StreamFormsAndHostileData) {
  EXPECT_EQ("ege_Cluster3D ege_Object3D version = 1.00 \nversion nr. of ege_Cluster3D = 1.00 \nsize = 0\n",
            formOf(ege_Cluster3D()));
  ege_Cluster3D c = cluster3({{1, 2, 3}, {-0.5f, 0, 1e-7f}});
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ege_Cluster3D back;
    readFrom(back, formOf(c, type), type);
    EXPECT_TRUE(c == static_cast<const ebs_Object&>(back));
  }
  std::string binary = formOf(c, esm_IO_BINARY);
  ASSERT_EQ(6u + 4 + 4 + 4 + 24, binary.size());
  EXPECT_EQ(std::string("\x00\x00\x06\x30\x00\x00\x64\x00\x00\x00\x64\x00\x00\x00\x02\x00\x00\x00", 18),
            binary.substr(0, 18));
  std::string negative = binary, huge = binary, newer = binary;
  negative[17] = '\x80';
  huge[16] = '\x01';
  newer[10] = 101;
  for (const std::string& bytes : {negative, huge, newer, binary.substr(0, 30)}) {
    ege_Cluster3D back;
    EXPECT_NE("(no error)", errorOf([&] { readFrom(back, bytes, esm_IO_BINARY); }));
    EXPECT_LE(back.allocatedSize, 2);
  }
  ege_Cluster3D back;
  EXPECT_NE("(no error)", errorOf([&] {
              readFrom(back, "ege_Cluster3D ege_Object3D version = 1.00 version nr. of ege_Cluster3D = 1.01 size = 0");
            }));
  EXPECT_NE("(no error)", errorOf([&] {
              readFrom(back, "ege_Cluster3D ege_Object3D version = 1.00 version nr. of ege_Cluster3D = 1.00 size = -4");
            }));

  ege_Cluster3DPtr ptr;
  const std::string text = formOf(c);
  esm_InMemStream in(text.data(), static_cast<int64>(text.size()), esm_IO_ASCII);
  ptr.load(in);
  EXPECT_TRUE(c == static_cast<const ebs_Object&>(*ptr));
}

}  // namespace
