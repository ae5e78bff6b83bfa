// The eigen-shape map on a small square model: a rigidly moved input comes
// back in its own frame with the full model, a single kept eigen shape
// leaves the average plus a multiple of it, the output takes the reference
// nodes, and models that would read past the shape vector are refused.
#include "Kernel/common/src/Operator/eigenshapemap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/Operator/testing/op_test_util.h"

namespace {

using vop_test::errorOf;
using vop_test::formOf;
using vop_test::vecOf;

class EigenShape : public vop_test::OperatorTest {};

egp_SpatialGraph graphOf(std::initializer_list<ets_Float2DVec> pointsA, int32 firstIdA = 0) {
  egp_SpatialGraph g;
  g.numberOfNodes(static_cast<int32>(pointsA.size()));
  int32 i = 0;
  for (const ets_Float2DVec& p : pointsA) {
    g.node(i).id = firstIdA + i;
    g.node(i).position = ets_Float3DVec(p.x, p.y, 5.0f);
    ++i;
  }
  return g;
}

const egp_SpatialGraph& reference() {
  static const egp_SpatialGraph g = graphOf({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 6}});
  return g;
}

// The model's stored form: the reference graph, an average, eigen rows.
std::string modelForm(const ets_FloatVec& avgA, const ets_FloatMat& eigenA, int32 subDimA,
                      const egp_SpatialGraph& refA = reference()) {
  return "vop_EigenShapeMap 1.00\nref graph = " + formOf(refA) + "avg = " + formOf(avgA) +
         "\neigen mat = " + formOf(eigenA) + "\nsub dim = " + std::to_string(subDimA) + "\n";
}

ets_FloatMat identityRows(int32 nA) {
  ets_FloatMat m;
  m.setIdentity(nA);
  return m;
}

ets_FloatVec flat(const egp_SpatialGraph& gA) {
  ets_FloatVec v;
  v.size(2 * gA.numberOfNodes());
  for (int32 i = 0; i < gA.numberOfNodes(); ++i) {
    v[2 * i] = gA.node(i).position.x;
    v[2 * i + 1] = gA.node(i).position.y;
  }
  return v;
}

TEST_F(EigenShape, FullModelKeepsARigidlyMovedShape) {
  vop_EigenShapeMap map;
  map.readFromString(modelForm(flat(reference()), identityRows(10), -1).c_str());
  // The reference turned by 30 degrees and moved; one point pushed aside.
  const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
  egp_SpatialGraph in = reference();
  for (int32 i = 0; i < in.numberOfNodes(); ++i) {
    ets_Float3DVec& p = in.node(i).position;
    p = ets_Float3DVec(c * p.x - s * p.y + 10, s * p.x + c * p.y - 3, 7);
  }
  in.node(4).position.x += 0.5f;
  egp_SpatialGraph out;
  map.map(in, out);
  ASSERT_EQ(5, out.numberOfNodes());
  for (int32 i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(in.node(i).position.x, out.node(i).position.x, 2e-4);
    EXPECT_NEAR(in.node(i).position.y, out.node(i).position.y, 2e-4);
    EXPECT_EQ(0.0f, out.node(i).position.z);
    EXPECT_EQ(i, out.node(i).id);
  }
  // One graph as input and output; sub dim 0 and >= k keep everything too.
  for (int32 subDim : {0, 10, 12}) {
    map.readFromString(modelForm(flat(reference()), identityRows(10), subDim).c_str());
    egp_SpatialGraph same = in;
    map.map(same, same);
    EXPECT_NEAR(in.node(4).position.x, same.node(4).position.x, 2e-4) << subDim;
  }
}

TEST_F(EigenShape, OneEigenShapeLeavesTheAverageAndAMultiple) {
  // First eigen shape: node 4 moving along x; the input moves node 4 by 1
  // in x, which the one kept coefficient carries (up to the refit).
  ets_FloatMat eigen = identityRows(10);
  eigen[0] = vecOf({0, 0, 0, 0, 0, 0, 0, 0, 1, 0});
  eigen[8] = vecOf({1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  vop_EigenShapeMap map;
  map.readFromString(modelForm(flat(reference()), eigen, 1).c_str());
  egp_SpatialGraph in = reference();
  in.node(4).position.x += 1;
  egp_SpatialGraph out;
  map.map(in, out);
  EXPECT_NEAR(3.0, out.node(4).position.x, 0.05);
  // An input without node 4: the warp places it, the output still has it.
  egp_SpatialGraph four = graphOf({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  egp_SpatialGraph back;
  map.map(four, back);
  EXPECT_EQ(5, back.numberOfNodes());
  EXPECT_EQ(4, back.node(4).id);
}

// Finite models whose rebuilt shape has no float form: eigen rows of
// length 1e20 rebuild 1e40 times the input's shape, and rows of 1e18 a shape
// of some 6e36 that the move back into an input 1000 times the reference's
// size takes past the float range. The positions came back inf and NaN,
// reported as mapped.
TEST_F(EigenShape, RebuiltShapesPastTheFloatRangeAreRefused) {
  struct Case {
    const char* name;
    float eigen, inputScale;
  };
  const Case kCases[] = {{"rows of length 1e20", 1e20f, 1.0f}, {"moved back past the range", 1e18f, 1000.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ets_FloatMat eigen = identityRows(10);
    for (int32 r = 0; r < 10; ++r) eigen[r][r] = c.eigen;
    vop_EigenShapeMap map;
    map.readFromString(modelForm(vecOf({}), eigen, -1).c_str());
    egp_SpatialGraph in = reference();
    for (int32 i = 0; i < in.numberOfNodes(); ++i) {
      ets_Float3DVec& p = in.node(i).position;
      p = ets_Float3DVec(p.x * c.inputScale, p.y * c.inputScale, p.z);
    }
    egp_SpatialGraph out;
    EXPECT_NE(std::string::npos, errorOf([&] { map.map(in, out); }).find("the rebuilt shape leaves the float range"));
    EXPECT_EQ(0, out.numberOfNodes());
  }
}

TEST_F(EigenShape, ModelsThatWouldReadPastTheShapeAreRefused) {
  vop_EigenShapeMap map;
  EXPECT_NE(std::string::npos, errorOf([&] { map.readFromString(modelForm(vecOf({1, 2}), identityRows(10), -1).c_str()); })
                                   .find("average has 2 values, the 5 reference nodes need 10"));
  EXPECT_NE(std::string::npos, errorOf([&] { map.readFromString(modelForm(vecOf({}), identityRows(8), -1).c_str()); })
                                   .find("eigen row 0 has 8 values, the 5 reference nodes need 10"));
  EXPECT_EQ(0, map.refGraph().numberOfNodes());
  std::string swapped = modelForm(vecOf({}), identityRows(10), -1);
  swapped.replace(swapped.find("avg = "), 6, "sub dim = ");
  EXPECT_NE(std::string::npos, errorOf([&] { map.readFromString(swapped.c_str()); }).find("expected 'avg ='"));
  std::string form = formOf(vop_EigenShapeMap());
  EXPECT_EQ(0u, form.find("vop_EigenShapeMap 1.00\nref graph = egp_SpatialGraph"));
  EXPECT_NE(std::string::npos, form.find("\nsub dim =   -1\n"));
}

}  // namespace
