// The standard rigid fit: the three modes over nodes paired by id, the
// refused mode, tiny pairings and the stored form with optional labels.
#include "Kernel/common/src/Graph/rigidfit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Kernel/common/src/Graph/testing/graph_test_util.h"

namespace {

using egp_test::errorOf;
using egp_test::formOf;
using egp_test::readFrom;

// The body is empty because each test builds its own graphs and fits; shared setup can only come
// from the base fixture.
class RigidFit : public egp_test::GraphTest {};

// Gives the graph exactly the listed nodes in list order, writing ids and positions only. Calling
// it again on the same graph changes the node count, which Modes relies on when it reuses dst.
void place(egp_SpatialGraph& graphA, std::initializer_list<std::pair<int32, ets_Float3DVec>> nodesA) {
  graphA.numberOfNodes(static_cast<int32>(nodesA.size()));
  int32 i = 0;
  for (const auto& n : nodesA) {
    graphA.node(i).id = n.first;
    graphA.node(i++).position = n.second;
  }
}

// Compares exactly, without tolerance, so rounding left in a computed fit would fail the check.
bool isIdentity(const ets_Float3DAlt& altA) {
  return altA.mat == ets_Float3DMat(1, 0, 0, 0, 1, 0, 0, 0, 1) && altA.vec.norm2() == 0;
}

TEST_F(RigidFit, Modes) {
  // The arguments are the source limit and then the destination limit: onto flattens dst alone,
  // planar flattens both, and refused asks for src alone.
  egp_StdRigidFit full, onto(false, true), planar(true, true), refused(true, false);
  egp_SpatialGraph src, dst;
  place(src, {{1, {0, 0, 0}}, {2, {1, 0, 0}}});
  place(dst, {{7, {0, 0, 0}}});
  // Ids 1 and 2 meet only id 7, so there is no pair at all and the fit falls back to the identity.
  EXPECT_TRUE(isIdentity(full.alt(src, dst)));
  EXPECT_TRUE(isIdentity(planar.alt(src, dst)));

  place(dst, {{2, {4, 5, 6}}, {-1, {0, 0, 0}}});
  // Only id 2 occurs in both graphs, and one pair fixes just a shift: (4,5,6) - (1,0,0) = (3,5,6).
  // The planar fit drops the z part and keeps zz at 1.
  ets_Float3DAlt one = full.alt(src, dst);
  EXPECT_TRUE(one.vec == ets_Float3DVec(3, 5, 6));
  ets_Float3DAlt onePlanar = planar.alt(src, dst);
  EXPECT_TRUE(onePlanar.vec == ets_Float3DVec(3, 5, 0));
  EXPECT_EQ(1.0f, onePlanar.mat.zz);

  // Pairing is by id whatever the node order: a planar rotation by 90
  // degrees with scale 2 and a shift.
  place(src, {{1, {0, 0, 1}}, {2, {1, 0, 1}}, {3, {0, 1, 1}}, {4, {1, 1, 1}}});
  place(dst, {{4, {8, 12, 0}}, {3, {8, 10, 0}}, {2, {10, 12, 0}}, {1, {10, 10, 0}}});
  // Node 1 goes to (10,10), node 2 one step along x goes to (10,12), and node 3 one step along y
  // goes to (8,10). So the x axis maps to (0,2) and the y axis to (-2,0), which gives xx 0, xy -2
  // and the shift 10.
  ets_Float3DAlt lifted = planar.alt(src, dst);
  EXPECT_NEAR(0, lifted.mat.xx, 1e-5);
  EXPECT_NEAR(-2, lifted.mat.xy, 1e-5);
  EXPECT_NEAR(2, lifted.mat.zz, 1e-5);
  EXPECT_NEAR(10, lifted.vec.x, 1e-4);
  EXPECT_EQ(0, lifted.vec.z);
  ets_Float3DAlt projected = onto.alt(src, dst);
  ets_Float3DVec image = projected * src.node(3).position;
  EXPECT_NEAR(8, image.x, 1e-3);
  EXPECT_NEAR(12, image.y, 1e-3);

  // All destination nodes at one place: scale 0, determinant 0, zz 0.
  place(dst, {{1, {5, 5, 0}}, {2, {5, 5, 0}}, {3, {5, 5, 0}}});
  EXPECT_EQ(0, planar.alt(src, dst).mat.zz);

  // Three ids pair up here, so the error comes from the mode and not from a lack of pairs.
  EXPECT_EQ("ert_Error ets_Float3DAlt egp_StdRigidFit::alt( const egp_SpatialGraph& srcA, const egp_SpatialGraph& "
            "dstA ) const:\nlimitSrcToXYE && !limitDstToXYE is not implemented",
            errorOf([&] { refused.alt(src, dst); }));
}

// The planar fit's z scale follows its x-y scale also where the square of
// that scale leaves the float range (it came back infinite above about
// 1.8e19).
TEST_F(RigidFit, PlanarScaleBeyondTheSquareRange) {
  egp_StdRigidFit planar(true, true);
  // The square of 1e20 is 1e40, far above the float limit of about 3.4e38; 3e38 lies just below
  // that limit itself, and 2 is the ordinary case.
  const float scales[] = {1e20f, 3e38f, 2.0f};
  for (float scale : scales) {
    SCOPED_TRACE(scale);
    egp_SpatialGraph src, dst;
    place(src, {{1, {0, 0, 0}}, {2, {1, 0, 0}}, {3, {0, 1, 0}}});
    place(dst, {{1, {0, 0, 0}}, {2, {scale, 0, 0}}, {3, {0, scale, 0}}});
    ets_Float3DAlt lifted = planar.alt(src, dst);
    // Dividing in double makes the tolerance relative, so one bound serves all three scales.
    EXPECT_NEAR(1.0, static_cast<double>(lifted.mat.xx) / scale, 1e-4);
    EXPECT_FLOAT_EQ(lifted.mat.xx, lifted.mat.zz);
  }
}

TEST_F(RigidFit, FormAndClassChecks) {
  egp_StdRigidFit fit(true, false);
  EXPECT_EQ("egp_StdRigidFit 1.00\nlimit src to xy = true\nlimit dst to xy = false\n", formOf(fit));
  // The explicit length is needed because the bytes contain zeros, at which a plain C string would
  // end.
  EXPECT_EQ(std::string("\0\0\x19\x70\0\0\x64\0\0\0\x01\0", 12), formOf(fit, esm_IO_BINARY));
  egp_StdRigidFit back;
  readFrom(back, formOf(fit));
  EXPECT_TRUE(back.limitSrcToXYE);
  EXPECT_FALSE(back.limitDstToXYE);
  egp_StdRigidFit unlabelled;
  // The line for the source limit is left out, and the flag is then expected to be false.
  readFrom(unlabelled, "egp_StdRigidFit 1.00\nlimit dst to xy = true\n");
  EXPECT_FALSE(unlabelled.limitSrcToXYE);
  EXPECT_TRUE(unlabelled.limitDstToXYE);
  readFrom(back, formOf(fit, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_TRUE(back.limitSrcToXYE);

  egp_StdRigidFit copy;
  // Assigning through base references must still carry the flags of the concrete class across.
  static_cast<egp_RigidFit&>(copy) = static_cast<const egp_RigidFit&>(fit);
  EXPECT_TRUE(copy.limitSrcToXYE);
  egp_SpatialGraph graph;
  EXPECT_EQ("ert_Error ebs_Object& egp_StdRigidFit::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'egp_SpatialGraph&' into 'egp_StdRigidFit&'",
            errorOf([&] { static_cast<ebs_Object&>(copy) = static_cast<const ebs_Object&>(graph); }));
  // The qualified call switches off virtual dispatch, so the base class's own check answers and
  // names itself in the message; the call through ebs_Object above reaches the derived one.
  EXPECT_EQ("ert_Error ebs_Object& egp_RigidFit::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'egp_SpatialGraph&' into 'egp_RigidFit&'",
            errorOf([&] { copy.egp_RigidFit::operator=(static_cast<const ebs_Object&>(graph)); }));
}

}  // namespace
