// Box parameters (box from a graph, the brace and old forms) and the
// detection record (defaults, class checks).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/DetectionFramework/boxparam.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/DetectionFramework/detinfo.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/DetectionFramework/refdistance.h"

namespace {

using fa_test::errorOf;

class Records : public testing::Test {
 protected:
  static void SetUpTestSuite() { vde_init(); }
};

void place(egp_SpatialGraph& graphA, std::initializer_list<ets_Float3DVec> positionsA) {
  graphA.numberOfNodes(static_cast<int32>(positionsA.size()));
  int32 i = 0;
  for (const ets_Float3DVec& p : positionsA) graphA.node(i++).position = p;
}

std::string text(const ebs_Object& objectA) {
  esm_OutMemStream out(esm_IO_ASCII);
  objectA.write(out);
  return fa_test::bytesOf(out);
}

void readText(ebs_Object& objectA, const std::string& textA) {
  esm_InMemStream in(reinterpret_cast<const uint8*>(textA.data()), static_cast<int64>(textA.size()), esm_IO_ASCII);
  objectA.read(in);
}

TEST_F(Records, BoxFromGraph) {
  vde_BoxParam param;
  egp_SpatialGraph graph;
  ets_FloatRect empty = param.box(graph);
  EXPECT_EQ(0.0f, empty.vecMin.x);
  EXPECT_EQ(0.0f, empty.vecMax.y);

  // Unit square corners: RMS radius sqrt(2), so the square of side sqrt(2).
  place(graph, {{1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}});
  ets_FloatRect r = param.box(graph);
  EXPECT_NEAR(-0.70710678f, r.vecMin.x, 1e-6f);
  EXPECT_NEAR(-0.70710678f, r.vecMin.y, 1e-6f);
  EXPECT_NEAR(0.70710678f, r.vecMax.x, 1e-6f);
  EXPECT_NEAR(0.70710678f, r.vecMax.y, 1e-6f);

  // Corners far enough out that a squared length passes the float range keep a finite box.
  egp_SpatialGraph far;
  place(far, {{2e19f, 2e19f, 0}, {-2e19f, 2e19f, 0}, {-2e19f, -2e19f, 0}, {2e19f, -2e19f, 0}});
  r = param.box(far);
  EXPECT_FLOAT_EQ(-1.41421356e19f, r.vecMin.x);
  EXPECT_FLOAT_EQ(1.41421356e19f, r.vecMax.y);

  // Aspect ratio, offset and a pose offset turned by the principal matrix
  // (a quarter turn about z maps the graph's x onto the image's y).
  param.aspectRatio = 2.0f;
  param.offset = ets_Float2DVec(0.5f, 0.0f);
  param.poseOffset = ets_Float3DVec(0.25f, 0.0f, 0.0f);
  graph.principalMat = ets_Float3DMat(0, -1, 0, 1, 0, 0, 0, 0, 1);
  r = param.box(graph);
  float s = std::sqrt(2.0f);
  EXPECT_NEAR(0.5f * s - s, r.vecMin.x, 1e-5f);
  EXPECT_NEAR(0.5f * s + s, r.vecMax.x, 1e-5f);
  EXPECT_NEAR(0.25f * s - 0.25f * s, r.vecMin.y, 1e-5f);
  EXPECT_NEAR(0.25f * s + 0.25f * s, r.vecMax.y, 1e-5f);

  // Unflagged nodes count for the radius but not for the centre.
  egp_SpatialGraph half;
  place(half, {{0, 0, 0}, {2, 0, 0}});
  half.node(1).groupBF = ebs_BitField(0u);
  r = vde_BoxParam().box(half);
  EXPECT_NEAR(-std::sqrt(2.0f) / 2, r.vecMin.x, 1e-6f);  // side sqrt(4 / 2) around (0, 0)

  // Finite parameters at the float ends whose float arithmetic met inf - inf
  // or inf * 0: the box has no NaN corner (a half side within the floats).
  const struct {
    const char* name;
    float scale;
    ets_Float2DVec offset;
    ets_Float3DVec poseOffset;
    float minX, minY, maxX, maxY;
  } kEnds[] = {
      {"size past the floats, offset 0", 3e38f, ets_Float2DVec(0, 0), ets_Float3DVec(0, 0, 0), -2.1213203e38f,
       -2.1213203e38f, 2.1213203e38f, 2.1213203e38f},
      {"shifts of opposite sign past the floats", 1.0f, ets_Float2DVec(3e38f, 0), ets_Float3DVec(-3e38f, 0, 0),
       -0.70710678f, -0.70710678f, 0.70710678f, 0.70710678f},
  };
  for (const auto& row : kEnds) {
    SCOPED_TRACE(row.name);
    vde_BoxParam ends;
    ends.scale = row.scale;
    ends.offset = row.offset;
    ends.poseOffset = row.poseOffset;
    egp_SpatialGraph square;
    place(square, {{1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}});
    r = ends.box(square);
    EXPECT_FLOAT_EQ(row.minX, r.vecMin.x);
    EXPECT_FLOAT_EQ(row.minY, r.vecMin.y);
    EXPECT_FLOAT_EQ(row.maxX, r.vecMax.x);
    EXPECT_FLOAT_EQ(row.maxY, r.vecMax.y);
  }

  // clear gives back the defaults the box above was first computed with.
  param.scale = 3.0f;
  param.clear();
  EXPECT_EQ(1.0f, param.aspectRatio);
  EXPECT_EQ(1.0f, param.scale);
  EXPECT_EQ(0.0f, param.offset.x + param.offset.y);
  EXPECT_EQ(0.0f, std::fabs(param.poseOffset.x) + std::fabs(param.poseOffset.y) + std::fabs(param.poseOffset.z));
  graph.principalMat = ets_Float3DMat(1, 0, 0, 0, 1, 0, 0, 0, 1);
  r = param.box(graph);
  EXPECT_NEAR(-0.70710678f, r.vecMin.x, 1e-6f);
  EXPECT_NEAR(0.70710678f, r.vecMax.y, 1e-6f);
}

TEST_F(Records, BoxParamTextForms) {
  vde_BoxParam param;
  param.poseOffset = ets_Float3DVec(1, 2, 3);
  std::string written = text(param);
  EXPECT_NE(std::string::npos, written.find("vde_BoxParam 1.01\naspect ratio = 1\nscale =        1\n"));

  // Without pose offset and braces: the pose offset keeps its value.
  readText(param, "vde_BoxParam 1.01 aspect ratio = 2 scale = 3 offset = ( 0.5, 1 )");
  EXPECT_EQ(2.0f, param.aspectRatio);
  EXPECT_EQ(3.0f, param.scale);
  EXPECT_EQ(1.0f, param.offset.y);
  EXPECT_EQ(3.0f, param.poseOffset.z);
  readText(param, "vde_BoxParam 1.01 { aspect ratio = 4 scale = 3 offset = ( 0, 0 ) pose offset = ( 0, 0, 7 ) }");
  EXPECT_EQ(7.0f, param.poseOffset.z);
  EXPECT_NE("(no error)", errorOf([&] { readText(param, "vde_BoxParam 1.01 { aspect ratio = 4 scale = 3 offset = ( 0, 0 )"); }));
  EXPECT_NE("(no error)", errorOf([&] { readText(param, "vde_BoxParam 1.01 scale = 3 aspect ratio = 4 offset = ( 0, 0 )"); }));
  EXPECT_NE("(no error)", errorOf([&] { readText(param, "vde_BoxParam 1.02 aspect ratio = 4 scale = 3 offset = ( 0, 0 )"); }));
}

// Stored box parameters that leave no finite box for any graph are refused,
// in both forms, and the parameters keep their values; none is written.
TEST_F(Records, BoxParamWithoutFiniteBoxRefused) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float aspect, scale;
    ets_Float2DVec offset;
    ets_Float3DVec pose;
    const char* field;
  } kRows[] = {
      {0.0f, 1, {0, 0}, {0, 0, 0}, "aspect ratio"}, {-0.0f, 1, {0, 0}, {0, 0, 0}, "aspect ratio"},
      {nan, 1, {0, 0}, {0, 0, 0}, "aspect ratio"},  {inf, 1, {0, 0}, {0, 0, 0}, "aspect ratio"},
      {1, -inf, {0, 0}, {0, 0, 0}, "scale"},        {1, 1, {0, nan}, {0, 0, 0}, "offset"},
      {1, 1, {0, 0}, {0, 0, inf}, "pose offset"},
  };
  for (const auto& k : kRows) {
    SCOPED_TRACE(k.field);
    vde_BoxParam bad;
    bad.aspectRatio = k.aspect;
    bad.scale = k.scale;
    bad.offset = k.offset;
    bad.poseOffset = k.pose;
    esm_OutMemStream refused(esm_IO_BINARY);
    EXPECT_EQ(std::string("ert_Error esm_OutStream& vde_BoxParam::write( esm_OutStream& outA ) const:\n") +
                  k.field + " leaves no finite box",
              errorOf([&] { bad.write(refused); }));
    // The binary form as the reader meets it: the good form with the bad fields in place.
    vde_BoxParam good;
    esm_OutMemStream out(esm_IO_BINARY);
    good.write(out);
    std::string bytes = fa_test::bytesOf(out);
    const float fields[7] = {k.aspect, k.scale, k.offset.x, k.offset.y, k.pose.x, k.pose.y, k.pose.z};
    memcpy(&bytes[bytes.size() - sizeof fields], fields, sizeof fields);
    vde_BoxParam back;
    back.scale = 5.0f;
    esm_InMemStream in(reinterpret_cast<const uint8*>(bytes.data()), static_cast<int64>(bytes.size()), esm_IO_BINARY);
    EXPECT_EQ(std::string("ert_Error esm_InStream& vde_BoxParam::read( esm_InStream& inA ):\n") + k.field +
                  " leaves no finite box",
              errorOf([&] { back.read(in); }));
    EXPECT_EQ(5.0f, back.scale);
  }
  vde_BoxParam param;
  EXPECT_NE("(no error)", errorOf([&] { readText(param, "vde_BoxParam 1.01 aspect ratio = 0 scale = 3 offset = ( 0, 0 )"); }));
  EXPECT_EQ(1.0f, param.aspectRatio);
}

TEST_F(Records, BoxParamOldBinaryHasNoPoseOffset) {
  vde_BoxParam param;
  param.aspectRatio = 0.5f;
  param.poseOffset = ets_Float3DVec(9, 9, 9);
  esm_OutMemStream out(esm_IO_BINARY);
  param.write(out);
  std::string bytes = fa_test::bytesOf(out);
  // Version 1.00 and without the last three floats.
  int32 old = 100;
  size_t versionAt = bytes.size() - 4 * 7 - 4;
  memcpy(&bytes[versionAt], &old, 4);
  bytes.resize(bytes.size() - 12);
  vde_BoxParam back;
  back.poseOffset = ets_Float3DVec(1, 1, 1);
  esm_InMemStream in(reinterpret_cast<const uint8*>(bytes.data()), static_cast<int64>(bytes.size()), esm_IO_BINARY);
  back.read(in);
  EXPECT_EQ(0.5f, back.aspectRatio);
  EXPECT_EQ(1.0f, back.poseOffset.x);
}

TEST_F(Records, DetInfoDefaultsAndClassChecks) {
  vde_DetInfo info(ets_Float3DVec(1, 2, 3), 0.5f, 10, 20, 30, 4, 7);
  info.clear();
  EXPECT_EQ("vde_DetInfo 1.00\nuls =  ( 0, 0, 0 )\ntilt = 0\npan =  0\nroll = 0\nact =  0\ngdx =  0\nhit =  1\n",
            text(info));
  vde_BoxParam param;
  EXPECT_EQ("ert_Error ebs_Object& vde_DetInfo::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'vde_BoxParam&' into 'vde_DetInfo&'",
            errorOf([&] { static_cast<ebs_Object&>(info) = static_cast<const ebs_Object&>(param); }));
  EXPECT_EQ("ert_Error ebs_Object& vde_BoxParam::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'vde_DetInfo&' into 'vde_BoxParam&'",
            errorOf([&] { static_cast<ebs_Object&>(param) = static_cast<const ebs_Object&>(info); }));
  EXPECT_EQ(1, info.hit);
  vde_DetInfoArr arr;
  EXPECT_EQ("ert_Error ebs_Object& vde_DetInfoArr::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'vde_DetInfo&' into 'vde_DetInfoArr&'",
            errorOf([&] { static_cast<ebs_Object&>(arr) = static_cast<const ebs_Object&>(info); }));
  EXPECT_TRUE(info == vde_DetInfo());
  EXPECT_FALSE(info == static_cast<const ebs_Object&>(param));

  // A form cut or refused after its first fields leaves the record as it was.
  for (const char* form : {"vde_DetInfo 1.00 uls = ( 5, 6, 7 ) tilt = 1 pan = 2",
                           "vde_DetInfo 1.00 uls = ( 5, 6, 7 ) tilt = 1 pan = 2 roll = 3 act = 4 gdx = 5 hit = x"}) {
    SCOPED_TRACE(form);
    vde_DetInfo held(ets_Float3DVec(1, 2, 3), 0.5f, 10, 20, 30, 4, 7);
    EXPECT_NE("(no error)", errorOf([&] { readText(held, form); }));
    EXPECT_EQ(1.0f, held.uls.x);
    EXPECT_EQ(0.5f, held.act);
    EXPECT_EQ(7, held.hit);
  }
}

TEST_F(Records, ReferenceDistance) {
  egp_SpatialGraph graph;
  vde_RefDistance d;
  EXPECT_EQ(-1.0f, d.distance(graph));
  place(graph, {{0, 0, 0}, {3, 4, 12}, {3, 4, 0}, {9, 9, 9}});
  graph.node(0).id = 0;
  graph.node(1).id = 1;
  graph.node(2).id = 1;  // met after the pair is whole: not used
  graph.node(3).id = 7;
  EXPECT_FLOAT_EQ(13.0f, d.distance(graph));
  EXPECT_FLOAT_EQ(5.0f, d.distanceXY(graph));
  struct Case {
    int32 id1, id2;
    float want;
  } cases[] = {{1, 0, 13.0f}, {0, 0, -1.0f}, {0, 5, -1.0f}, {7, 7, -1.0f}};
  for (const Case& c : cases) {
    d.set(c.id1, c.id2, 2.0f);
    EXPECT_FLOAT_EQ(c.want, d.distance(graph)) << c.id1 << " " << c.id2;
  }
  // A repeated id replaces the remembered position until the pair is whole.
  graph.node(3).id = 1;
  graph.node(1).id = 5;
  graph.node(2).id = 5;
  d.set(5, 1, 2.0f);
  EXPECT_FLOAT_EQ(std::sqrt(61.0f), d.distanceXY(graph));  // (3, 4) to (9, 9)
  // Only z differs: 0 on x and y, not the missing value.
  egp_SpatialGraph flat;
  place(flat, {{1, 1, 0}, {1, 1, 5}});
  flat.node(1).id = 1;
  d.set(0, 1, 2.0f);
  EXPECT_EQ(0.0f, d.distanceXY(flat));
  EXPECT_EQ(5.0f, d.distance(flat));

  vde_RefDistance stored(3, 4, 2.5f);
  EXPECT_EQ("vde_RefDistance 1.00\nid1 =  3\nid2 =  4\nvalue = 2.5\n", text(stored));
  vde_RefDistance back;
  readText(back, "vde_RefDistance 1.00 id1 = 3 id2 = 4 value = 2.5");
  EXPECT_EQ(4, back.id2);
  EXPECT_EQ(2.5f, back.value);
  back.free();
  EXPECT_EQ(3, back.id1);
  // A form cut after its first id leaves the pair as it was.
  EXPECT_NE("(no error)", errorOf([&] { readText(back, "vde_RefDistance 1.00 id1 = 8 id2 ="); }));
  EXPECT_EQ(3, back.id1);
  EXPECT_EQ(4, back.id2);
}

}  // namespace
