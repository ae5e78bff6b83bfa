#include "Kernel/common/src/API/poseest.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "Kernel/common/src/API/testing/api_test_util.h"
#include "Kernel/common/src/Basic/filesearch.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/rawgraph.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Graph/spatialnode.h"

namespace {

using epi_test::err;
using epi_test::errorOf;
using epi_test::formOf;

const char kPoseEstWrap[] =
    "ert_Error const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In module 'epi_PoseEst':\n-> ";

struct Node {
  int32 id;
  float x, y, z;
};

egp_SpatialGraph graph(std::initializer_list<Node> nodesA) {
  egp_SpatialGraph g;
  for (const Node& n : nodesA) {
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(g.appendNode());
    node.id = n.id;
    node.position = ets_Float3DVec(n.x, n.y, n.z);
  }
  return g;
}

ets_Int3DVecArr triangles(std::initializer_list<ets_Int3DVec> trianglesA) {
  ets_Int3DVecArr arr;
  arr.size(static_cast<int32>(trianglesA.size()));
  int32 i = 0;
  for (const ets_Int3DVec& t : trianglesA) arr[i++] = t;
  return arr;
}

// A unit-corner reference (ids 10, 11, 12, 13) with one triangle.
epi_PoseEst cornerModule() {
  epi_PoseEst est;
  est.referenceGraph(
      ebs_ObjectFRef(graph({{10, 0, 0, 0}, {11, 1, 0, 0}, {12, 0, 1, 0}, {13, 1, 1, 1}})));
  est.triangleArr(triangles({ets_Int3DVec(0, 1, 2)}));
  return est;
}

epi_CommonDCR carrier(const egp_SpatialGraph& graphA, epi_DCRID idA = epi_MAIN_SPATIAL_GRAPH) {
  epi_CommonDCR dcr;
  static_cast<egp_SpatialGraph&>(dcr.set(idA, egp_classIdOf(egp_CID_SpatialGraph))) = graphA;
  dcr.setApproved(true);
  return dcr;
}

void expectMat(const ets_Float3DMat& matA, std::initializer_list<float> valuesA, float tolA) {
  const float* v = valuesA.begin();
  const float got[9] = {matA.xx, matA.xy, matA.xz, matA.yx, matA.yy, matA.yz, matA.zx, matA.zy, matA.zz};
  for (int32 i = 0; i < 9; ++i) EXPECT_NEAR(got[i], v[i], tolA) << "element " << i;
}

class PoseEst : public epi_test::ApiTest {};

TEST_F(PoseEst, DoubledCornerGivesTwiceTheIdentityFromBothCandidates) {
  epi_PoseEst est = cornerModule();
  EXPECT_TRUE(est.processApprovedOnlyE);
  // Observed: the first three corners doubled; node 13 is missing.
  epi_CommonDCR dcr = carrier(graph({{12, 0, 2, 0}, {10, 0, 0, 0}, {11, 2, 0, 0}}));
  est.in(dcr);
  EXPECT_TRUE(est.poseFound());
  expectMat(dcr.spatialGraph(epi_MAIN_SPATIAL_GRAPH).principalMat, {2, 0, 0, 0, 2, 0, 0, 0, 2}, 0);
  const ebs_IntArr& map = est.correspondence();
  ASSERT_EQ(map.size(), 4);
  EXPECT_EQ(map[0], 1);
  EXPECT_EQ(map[2], 0);
  EXPECT_EQ(map[3], -1);

  // The averaging search with every candidate's weight 0 (at the threshold,
  // here below float's range): the fallback fit decides, over all four
  // pairs once node 13 is seen, and gives the same 2 I. With a threshold so
  // large that the float sums of the weights (its square) overflow, or the
  // weights themselves, the mean of the two equal candidates is that 2 I
  // too (node 13 lies off, so the fallback fit would not give it).
  struct Averaged {
    float threshold, node13;
  };
  for (const Averaged& row : {Averaged{1e-30f, 2}, Averaged{1e19f, 9}, Averaged{1e30f, 9}}) {
    SCOPED_TRACE(row.threshold);
    est.maxAverageNodeDeviationE = row.threshold;
    epi_CommonDCR all = carrier(graph({{12, 0, 2, 0}, {10, 0, 0, 0}, {11, 2, 0, 0}, {13, row.node13, row.node13, 0}}));
    est.in(all);
    EXPECT_TRUE(est.poseFound());
    expectMat(all.spatialGraph(epi_MAIN_SPATIAL_GRAPH).principalMat, {2, 0, 0, 0, 2, 0, 0, 0, 2}, 1e-5f);
  }
}

// Corners so far apart that the float squares of their in-plane map pass
// the float range still give their scale times the identity: the lift of
// 3e30 apart corners had an infinite zz.
TEST_F(PoseEst, CornersBeyondTheFloatSquaresGiveTheirScale) {
  for (float s : {1e20f, 3e30f, 3e38f}) {
    SCOPED_TRACE(s);
    epi_PoseEst est = cornerModule();
    epi_CommonDCR dcr = carrier(graph({{10, 0, 0, 0}, {11, s, 0, 0}, {12, 0, s, 0}}));
    est.in(dcr);
    EXPECT_TRUE(est.poseFound());
    expectMat(dcr.spatialGraph(epi_MAIN_SPATIAL_GRAPH).principalMat, {s, 0, 0, 0, s, 0, 0, 0, s}, 0);
  }
}

TEST_F(PoseEst, TurnedReferenceIsRecoveredAndTiesGoToTheFirstCandidate) {
  // A tilted 3-D reference (no three nodes on a line), rotated and scaled by 3.
  const float c = std::cos(0.3f), s = std::sin(0.3f);
  ets_Float3DMat rz(c, -s, 0, s, c, 0, 0, 0, 1);
  ets_Float3DMat ry(std::cos(0.2f), 0, std::sin(0.2f), 0, 1, 0, -std::sin(0.2f), 0, std::cos(0.2f));
  ets_Float3DMat truth = rz * ry;
  truth *= 3.0f;
  egp_SpatialGraph ref = graph({{0, 0, 0, 0}, {1, 4, 0, 1}, {2, 0, 5, 2}, {3, 3, 3, -2}, {4, -2, 1, 1}});
  egp_SpatialGraph observed;
  for (int32 i = 0; i < ref.numberOfNodes(); ++i) {
    ets_Float3DVec p = truth * ref.node(i).position;
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(observed.appendNode());
    node.id = i;
    node.position = ets_Float3DVec(p.x + 50, p.y + 40, 0);
  }
  epi_PoseEst est;
  est.referenceGraph(ebs_ObjectFRef(ref));
  // The same triangle twice: the second can only tie, never replace.
  est.triangleArr(triangles({ets_Int3DVec(0, 1, 2), ets_Int3DVec(0, 1, 2), ets_Int3DVec(1, 3, 4)}));
  epi_CommonDCR dcr = carrier(observed);
  est.in(dcr);
  const ets_Float3DMat& m = dcr.spatialGraph(epi_MAIN_SPATIAL_GRAPH).principalMat;
  expectMat(m, {truth.xx, truth.xy, truth.xz, truth.yx, truth.yy, truth.yz, truth.zx, truth.zy, truth.zz}, 2e-3f);

  // Averaging with a generous threshold recovers the same angles and scale.
  est.maxAverageNodeDeviationE = 0.5f;
  est.in(dcr);
  expectMat(m, {truth.xx, truth.xy, truth.xz, truth.yx, truth.yy, truth.yz, truth.zx, truth.zy, truth.zz}, 2e-3f);

  // No usable triangle (the select mask meets no node): the least-squares
  // fallback over all pairs.
  est.selectGroupMaskE.word = 0;
  est.in(dcr);
  EXPECT_TRUE(est.poseFound());
  EXPECT_NEAR(m.xx, truth.xx, 1e-3f);
  EXPECT_NEAR(m.yx, truth.yx, 1e-3f);

  // Flat corners lifted out of the plane: T0 and T1 differ only in the
  // signs of the lift, and with only the three corners (z = 0) evaluated
  // their deviations are the same to the bit, so the tie must go to T0
  // (positive zx and zy). The second row's lift z1 is the float nearest to
  // 1e-20, which lies below 1e-20: z2 follows the degenerate rule.
  struct Lift {
    float bx, cx, cy, zx, zy;
  };
  for (const Lift& row : {Lift{1, 0, 0.5f, 0, std::sqrt(0.75f)}, Lift{1e-16f, 1e-20f, 0, 1e-20f, 1.00000002e-16f}}) {
    epi_PoseEst flat = cornerModule();
    epi_CommonDCR lifted = carrier(graph({{10, 0, 0, 0}, {11, row.bx, 0, 0}, {12, row.cx, row.cy, 0}}));
    flat.in(lifted);
    const ets_Float3DMat& t0 = lifted.spatialGraph(epi_MAIN_SPATIAL_GRAPH).principalMat;
    EXPECT_EQ(t0.zx, row.zx) << row.bx;
    EXPECT_FLOAT_EQ(t0.zy, row.zy) << row.bx;
  }
}

TEST_F(PoseEst, AnglesOfAGimbalLockedRotation) {
  // The second zy is the float nearest to 1e-20, which lies below 1e-20.
  for (const ets_Float3DMat& lock :
       {ets_Float3DMat(0, 0.6f, 0, 0, 0.8f, 0, 1, 0, 0), ets_Float3DMat(0, 0.6f, 0, 0, 0.8f, 0, 0.5f, 1e-20f, 0)}) {
    float g = 1, b = 1, a = 1;
    epi_PoseEst::zyxAngles(lock, g, b, a);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(b, 1.5707964f);
    EXPECT_FLOAT_EQ(a, static_cast<float>(std::atan2(0.6, 0.8)));
  }
  ets_Float3DMat m;
  EXPECT_EQ(errorOf([&] { epi_PoseEst::computeFrontalMatrix(m, ets_Float3DVec(1, 0, 0), ets_Float3DVec(2, 0, 0)); }),
            err("epi_PosEstCnv::computeFrontalMatrix( ets_Float3DMat&, const ets_Float3DVec&, const ets_Float3DVec& "
                "): cannot compute transformation into image plane because vectors are colinear"));
}

TEST_F(PoseEst, RefusalsAndRebuiltTables) {
  epi_PoseEst est;
  epi_CommonDCR dcr = carrier(graph({{10, 0, 0, 0}, {11, 2, 0, 0}, {12, 0, 2, 0}, {13, 2, 2, 0}}));
  std::string sig = std::string(kPoseEstWrap) + "ert_Error void epi_PoseEst::inProcess() const: ";
  EXPECT_EQ(errorOf([&] { est.in(dcr); }), sig + "no reference graph specified, or file '' not accessible");

  epi_CommonDCR raw;
  raw.set(epi_MAIN_SPATIAL_GRAPH, egp_classIdOf(egp_CID_RawGraph));
  raw.setApproved(true);
  EXPECT_EQ(errorOf([&] { est.in(raw); }), sig + "cannot determine node positions from input RAW graph");
  est.outGraphIdE = epi_USER1;
  est.inGraphIdE = epi_TOOLKIT_GRAPH;
  epi_CommonDCR toolkit = carrier(graph({{10, 0, 0, 0}}), epi_TOOLKIT_GRAPH);
  EXPECT_EQ(errorOf([&] { est.in(toolkit); }), sig + "cannot write result to graph object of type 'epi_USER1'");
  est.outGraphIdE = epi_MAIN_SPATIAL_GRAPH;
  est.referenceGraph(ebs_ObjectFRef(egp_RawGraph()));
  EXPECT_EQ(errorOf([&] { est.in(toolkit); }),
            sig + "reference graph is RawGraph, cannot compute node transformation");
  // The main graph was already made a copy of the input.
  EXPECT_EQ(toolkit.spatialGraph(epi_MAIN_SPATIAL_GRAPH).numberOfNodes(), 1);

  // A triangle with a corner beyond the reference graph (or below 0) takes
  // no part; the others pose as usual (node 13 lies off, so the fallback
  // fit over all pairs would not give twice the identity).
  for (const ets_Int3DVec& bad : {ets_Int3DVec(0, 4, 2), ets_Int3DVec(-1, 1, 2)}) {
    est = cornerModule();
    est.triangleArr(triangles({bad, ets_Int3DVec(0, 1, 2), bad}));
    epi_CommonDCR posedDcr = carrier(graph({{10, 0, 0, 0}, {11, 2, 0, 0}, {12, 0, 2, 0}, {13, 9, 9, 0}}));
    EXPECT_EQ(errorOf([&] { est.in(posedDcr); }), "(no error)");
    EXPECT_TRUE(est.poseFound());
    const ets_Float3DMat& posed = posedDcr.spatialGraph(epi_MAIN_SPATIAL_GRAPH).principalMat;
    expectMat(posed, {2, 0, 0, 0, 2, 0, 0, 0, 2}, 1e-5f);
  }
  est.triangleArr(ets_Int3DVecArr());
  EXPECT_EQ(errorOf([&] { est.in(dcr); }),
            std::string(kPoseEstWrap) + "ert_RangeError void epi_PoseEst::linearRansacInit() const: cannot apply RANSAC "
                                 "algorithm because triangle array is empty");
  // A build that fails on an empty array or a colinear triangle leaves the
  // flag set: the next call raises nothing and poses from what that build
  // left (the triangle before the colinear one, or the fallback fit). The
  // triangles it did not reach have no model, also where an earlier build
  // of as many triangles left one (another triangle's frame).
  struct Failed {
    const char* name;
    ets_Int3DVecArr before;
    ets_Int3DVecArr tris;
    const char* error;
  };
  for (const Failed& f :
       {Failed{"empty", ets_Int3DVecArr(), ets_Int3DVecArr(), "triangle array is empty"},
        Failed{"colinear second", ets_Int3DVecArr(), triangles({ets_Int3DVec(0, 1, 2), ets_Int3DVec(0, 1, 1)}),
               "because vectors are colinear"},
        Failed{"colinear first after a build", triangles({ets_Int3DVec(0, 1, 2), ets_Int3DVec(0, 1, 3)}),
               triangles({ets_Int3DVec(0, 1, 1), ets_Int3DVec(0, 1, 2)}), "because vectors are colinear"}}) {
    SCOPED_TRACE(f.name);
    epi_PoseEst failing = cornerModule();
    if (f.before.size() > 0) {
      failing.triangleArr(f.before);
      epi_CommonDCR built = carrier(graph({{10, 0, 0, 0}, {11, 2, 0, 0}, {12, 0, 2, 0}, {13, 2, 2, 0}}));
      failing.in(built);
    }
    failing.triangleArr(f.tris);
    EXPECT_NE(errorOf([&] { failing.in(dcr); }).find(f.error), std::string::npos);
    epi_CommonDCR next = carrier(graph({{10, 0, 0, 0}, {11, 2, 0, 0}, {12, 0, 2, 0}, {13, 2, 2, 0}}));
    EXPECT_EQ(errorOf([&] { failing.in(next); }), "(no error)");
    EXPECT_TRUE(failing.poseFound());
    const ets_Float3DMat& posed = next.spatialGraph(epi_MAIN_SPATIAL_GRAPH).principalMat;
    EXPECT_NEAR(posed.xx, 2, 1e-5f);
    EXPECT_NEAR(posed.yy, 2, 1e-5f);
  }
  // Coinciding first corners give no candidate (the fallback fits instead),
  // not a matrix of NaNs.
  est.triangleArr(triangles({ets_Int3DVec(0, 0, 2)}));
  est.in(dcr);
  const ets_Float3DMat& m = dcr.spatialGraph(epi_MAIN_SPATIAL_GRAPH).principalMat;
  EXPECT_NEAR(m.xx, 2, 1e-5f);
  EXPECT_NEAR(m.yy, 2, 1e-5f);

  // Another graph with other ids: the table follows it; no pairs at all keep
  // the identity.
  est.triangleArr(triangles({ets_Int3DVec(0, 1, 2)}));
  epi_CommonDCR other = carrier(graph({{7, 0, 0, 0}, {8, 2, 0, 0}, {9, 0, 2, 0}}));
  est.in(other);
  EXPECT_EQ(est.correspondence()[0], -1);
  expectMat(other.spatialGraph(epi_MAIN_SPATIAL_GRAPH).principalMat, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0);

  // A mode outside the enumeration fails when its name is formed.
  est.poseEstModeE = static_cast<epi_PoseEstMode>(2);
  EXPECT_EQ(errorOf([&] { est.in(dcr); }),
            std::string(kPoseEstWrap) + "ert_Error const char* epi_name( epi_PoseEstMode poseEstModeA ): unhandled type "
                                 "value '2'");
  EXPECT_EQ(errorOf([&] { est = ebs_IntObj(1); }),
            err("ebs_Object& epi_PoseEst::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'ebs_IntObj&' into 'epi_PoseEst&'"));
  est.free();
  EXPECT_EQ(errorOf([&] { est.in(dcr); }), sig + "no reference graph specified, or file '' not accessible");
}

TEST_F(PoseEst, StoredFormsAndOlderLayouts) {
  epi_PoseEst est;
  est.referenceGraph(ebs_ObjectFRef("head.grf"));
  est.triangleArr(triangles({ets_Int3DVec(0, 1, 2)}));
  est.maxAverageNodeDeviationE = 2.5f;
  est.evaluationGroupMaskE.word = 0x10;
  std::string text = formOf(est);
  size_t body = text.find("epi_PoseEst version");
  ASSERT_NE(body, std::string::npos);
  std::string tri = formOf(est.triangleArr());
  EXPECT_EQ(text.substr(body),
            "epi_PoseEst version =            2.02 \n"
            "in graph id =                    epi_MAIN_SPATIAL_GRAPH\n"
            "out graph id =                   epi_MAIN_SPATIAL_GRAPH\n"
            "select group mask =              0XFFFFFFFF\n"
            "evaluation group mask =          0X10\n"
            "pose estimation mode =           epi_LINEAR_RANSAC\n"
            "reference graph ebs_ObjectFRef to \"head.grf\"\n"
            "triangle arr =                   " +
                tri +
                "\n"
                "maximal average node deviation = 2.5\n"
                "#### END OF epi_PoseEst ####\n");
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    epi_PoseEst back;
    epi_test::readFrom(back, formOf(est, type), type);
    EXPECT_TRUE(back == est);
    EXPECT_EQ(formOf(back, type), formOf(est, type));
  }
  // 2.01 carries a dropped "trafo threshold"; 2.00 the older file pointer.
  std::string head = text.substr(0, body);
  std::string older = head +
                      "epi_PoseEst version = 2.00\nin graph id = epi_USER1\nout graph id = epi_MAIN_SPATIAL_GRAPH\n"
                      "select group mask = 0X3\nevaluation group mask = 0X1\npose estimation mode = LinearRansac\n"
                      "reference graph file = old.grf\ntriangle arr = " +
                      tri + "\ntrafo threshold = 7\nmaximal average node deviation = 1.5\n";
  epi_PoseEst back;
  epi_test::readFrom(back, older);
  EXPECT_EQ(back.inGraphIdE, epi_USER1);
  EXPECT_EQ(std::string(back.referenceGraph().ptr().fileName().cStr()), "old.grf");
  EXPECT_EQ(back.maxAverageNodeDeviationE, 1.5f);
  EXPECT_EQ(back.triangleArr().size(), 1);
  EXPECT_EQ("ert_Error void ebs_Version::checkNewer( const ebs_Version& versionA, ebs_ClassId classIdA ) const: in "
            "class 'epi_PoseEst' of version '2.02':\nDetected data block with higher version number '2.03'.\nProbably an "
            "update of the Orn library is required.",
            errorOf([&] { epi_test::readFrom(back, head + "epi_PoseEst version = 2.03\n"); }));
  epi_PoseEst copied(est);
  EXPECT_TRUE(copied == est);
  copied.maxAverageNodeDeviationE = 3;
  EXPECT_FALSE(copied == est);
  EXPECT_TRUE(copied == static_cast<const ebs_Object&>(est));  // the class comparison
}

class PoseEstFiles : public epi_test::OrnPathTest {};

TEST_F(PoseEstFiles, NamedReferenceLoadsOnlyWhenTheAccessTestAccepts) {
  writeFile("ref.grf", formOf(graph({{10, 0, 0, 0}, {11, 1, 0, 0}, {12, 0, 1, 0}})));
  epi_PoseEst est;
  est.referenceGraph(ebs_ObjectFRef("ref.grf"));
  est.triangleArr(triangles({ets_Int3DVec(0, 1, 2)}));
  epi_CommonDCR dcr = carrier(graph({{10, 0, 0, 0}, {11, 2, 0, 0}, {12, 0, 2, 0}}));
  refuseAll();
  EXPECT_EQ(errorOf([&] { est.in(dcr); }),
            std::string(kPoseEstWrap) +
                "ert_Error void epi_PoseEst::inProcess() const: no reference graph specified, or file 'ref.grf' not "
                "accessible");
  EXPECT_EQ(errorOf([&] { est.collectivate(); }),
            err("void epi_PoseEst::collectivate(): file 'ref.grf' not accessible"));
  acceptReadable();
  est.in(dcr);
  EXPECT_NEAR(dcr.spatialGraph(epi_MAIN_SPATIAL_GRAPH).principalMat.xx, 2, 1e-6f);
  est.collectivate();
  EXPECT_EQ(est.referenceGraph().ptr().fileName().length, 0);
  EXPECT_NE(formOf(est).find("reference graph ebs_ObjectFRef to egp_SpatialGraph"), std::string::npos);
}

}  // namespace
