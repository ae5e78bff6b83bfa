// The eigen-shape map: the identity cases (reference equal to the mean, a
// complete basis), the sub-space cut, reference nodes the input lacks and
// input nodes the reference lacks, the model checks on read and map, and
// the stored form. Projections on random orthonormal bases are checked
// against numpy in eigenshape_crosscheck_test.py.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/PoseFeature/eigenshapemap.h"
#include "Kernel/common/src/PoseFeature/testing/pf_test_util.h"

namespace {

using vpf_test::errorOf;
using vpf_test::formOf;

class EigenShapeMapTest : public vpf_test::PoseFeatureTest {};

const float kShape[5][2] = {{0, 0}, {10, 1}, {12, 9}, {3, 11}, {6, 5}};

egp_SpatialGraph shapeGraph(int32 nA = 5) {
  egp_SpatialGraph g;
  g.numberOfNodes(nA);
  for (int32 i = 0; i < nA; ++i) {
    g.node(i).id = 10 + i;
    g.node(i).groupBF = 0x80000001u;
    g.node(i).position = ets_Float3DVec(kShape[i][0], kShape[i][1], 2.0f);
  }
  return g;
}

// Identity basis rows (unit vectors) of 2n values; the mean is the
// reference shape.
vpf_EigenShapeMap identityModel(int32 rowsA) {
  vpf_EigenShapeMap m;
  m.refGraphE = shapeGraph();
  m.avgE.size(10);
  for (int32 i = 0; i < 5; ++i) m.avgE[2 * i] = kShape[i][0], m.avgE[2 * i + 1] = kShape[i][1];
  m.eigenMatE.size(10, rowsA);
  m.eigenMatE.fill(0.0f);
  for (int32 k = 0; k < rowsA; ++k) m.eigenMatE.data[k][k] = 1.0f;
  return m;
}

TEST_F(EigenShapeMapTest, CompleteBasesGiveTheWarpedShapeBack) {
  // A turned, shifted and slightly distorted input: with every coefficient
  // the output is the input brought back (z 0); the reference order and
  // ids stay.
  egp_SpatialGraph in = shapeGraph();
  const float c = std::cos(0.3f), s = std::sin(0.3f);
  for (int32 i = 0; i < 5; ++i) {
    const ets_Float3DVec p = in.node(i).position;
    const float dx = i == 2 ? 0.7f : 0.0f;
    in.node(i).position = ets_Float3DVec(c * (p.x + dx) - s * p.y + 40.0f, s * (p.x + dx) + c * p.y - 7.0f, 5.0f);
  }
  for (int32 subDim : {-1, 0, 10, 11}) {
    vpf_EigenShapeMap m = identityModel(10);
    m.subDimE = subDim;
    egp_SpatialGraph out;
    m.map(in, out);
    ASSERT_EQ(5, out.numberOfNodes());
    for (int32 i = 0; i < 5; ++i) {
      EXPECT_EQ(10 + i, out.node(i).id);
      EXPECT_NEAR(in.node(i).position.x, out.node(i).position.x, 2e-4f) << subDim << " " << i;
      EXPECT_NEAR(in.node(i).position.y, out.node(i).position.y, 2e-4f) << subDim << " " << i;
      EXPECT_EQ(0.0f, out.node(i).position.z);
    }
  }
  // The reference itself maps onto itself, in place.
  vpf_EigenShapeMap m = identityModel(3);
  m.subDimE = 1;
  egp_SpatialGraph same = shapeGraph();
  m.map(same, same);
  for (int32 i = 0; i < 5; ++i) {
    EXPECT_NEAR(kShape[i][0], same.node(i).position.x, 1e-4f);
    EXPECT_NEAR(kShape[i][1], same.node(i).position.y, 1e-4f);
  }
}

TEST_F(EigenShapeMapTest, SubSpaceKeepsOnlyItsCoefficients) {
  // One unit row (x of node 2): only that coordinate follows the input.
  vpf_EigenShapeMap m = identityModel(10);
  m.subDimE = 1;
  for (int32 k = 0; k < 10; ++k) m.eigenMatE.data[k].fill(0.0f);
  m.eigenMatE.data[0][4] = 1.0f;
  m.eigenMatE.data[1][0] = 1.0f;
  // An input missing node 13 and holding an id the reference lacks; node 2
  // pulled right. The warp still places every reference node.
  egp_SpatialGraph in = shapeGraph();
  in.node(2).position.x += 1.0f;
  in.node(3).id = 99;
  egp_SpatialGraph out;
  m.map(in, out);
  ASSERT_EQ(5, out.numberOfNodes());
  EXPECT_EQ(13, out.node(3).id);
  EXPECT_GT(out.node(2).position.x, kShape[2][0] + 0.1f);
  // Every other coordinate is the mean's, seen through the alignment: the
  // ratios of their distances are the mean's.
  auto dist = [&](int32 a, int32 b) {
    return std::hypot(out.node(a).position.x - out.node(b).position.x, out.node(a).position.y - out.node(b).position.y);
  };
  EXPECT_NEAR(std::hypot(10.0f, 1.0f) / std::hypot(6.0f, 5.0f), dist(0, 1) / dist(0, 4), 1e-4f);
  // An empty model maps anything to a graph without nodes.
  vpf_EigenShapeMap empty;
  empty.map(in, out);
  EXPECT_EQ(0, out.numberOfNodes());
}

TEST_F(EigenShapeMapTest, ProjectionsUseTheLibrarysDotProduct) {
  // Four reference nodes, the input the reference itself (no alignment, no
  // warp): s - a = (1e8, 1, -1e8, 1, 0, 0, 0, 0) against one row of ones.
  // Added in order the 1 after 1e8 is lost (c = 1); the dot product's four
  // lane sums keep both (c = 2). Node 0's y is then c - 1, node 1's c.
  vpf_EigenShapeMap m;
  m.refGraphE = shapeGraph(4);
  m.avgE.size(8);
  const float avg[8] = {-1e8f, -1.0f, 10.0f + 1e8f, 0.0f, 12.0f, 9.0f, 3.0f, 11.0f};
  for (int32 j = 0; j < 8; ++j) m.avgE[j] = avg[j];
  m.eigenMatE.size(8, 1);
  m.eigenMatE.fill(1.0f);
  egp_SpatialGraph out;
  m.map(shapeGraph(4), out);
  ASSERT_EQ(4, out.numberOfNodes());
  EXPECT_EQ(1.0f, out.node(0).position.y);
  EXPECT_EQ(2.0f, out.node(1).position.y);
  // Without eigen shapes the mean comes back.
  m.eigenMatE.size(8, 0);
  m.map(shapeGraph(4), out);
  EXPECT_EQ(9.0f, out.node(2).position.y);
}

TEST_F(EigenShapeMapTest, InconsistentModelsAreRefused) {
  const std::string mapSig = "void vpf_EigenShapeMap::map( const egp_SpatialGraph& inGraphA, egp_SpatialGraph& "
                             "outGraphA ) const:\n";
  // A short mean is refused by the subtraction of the mean itself.
  const std::string subSig = "ets_FloatVec& ets_FloatVec::operator-=( const ets_FloatVec& floatVecA ):\n";
  const struct {
    const char* name;
    void (*spoil)(vpf_EigenShapeMap&);
    std::string error;
    bool stored;  // read as stored, refused by map alone
  } cases[] = {
      {"short mean", [](vpf_EigenShapeMap& m) { m.avgE.size(9); }, subSig + "floatVecA.sizeE (9) != sizeE (10)",
       true},
      {"long row", [](vpf_EigenShapeMap& m) {
         m.eigenMatE.data[1].size(11);
         m.eigenMatE.data[1].fill(0.0f);
       }, mapSig + "eigen shape 1 holds 11 values", false},
      {"node without group", [](vpf_EigenShapeMap& m) { m.refGraphE.node(4).groupBF = 0u; },
       mapSig + "reference node 4 (id 14) has no group bit", false},
      // Coefficients of 1e31 and a shape of 1e61 from a finite input: the
      // positions were infinite and handed back.
      {"shapes beyond the float range", [](vpf_EigenShapeMap& m) {
         for (int32 k = 0; k < m.eigenMatE.height(); ++k) m.eigenMatE.data[k].fill(1e30f);
         for (int32 j = 0; j < m.avgE.size(); ++j) m.avgE[j] += 1.0f;
       }, mapSig + "the shape rebuilt from the model is not finite", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vpf_EigenShapeMap m = identityModel(2);
    c.spoil(m);
    egp_SpatialGraph out = shapeGraph(2);
    EXPECT_EQ(0u, errorOf([&] { m.map(shapeGraph(), out); }).find(vpf_test::err(c.error)));
    EXPECT_EQ(2, out.numberOfNodes());
    // Stored, a long row is refused by the reader; a short mean is read as
    // stored and refused by map alone (a node read without group bits gets
    // the default group, so that case cannot be stored).
    if (std::string(c.name) == "node without group") continue;
    vpf_EigenShapeMap back = identityModel(1);
    if (c.stored) {
      vpf_test::readFrom(back, formOf(m));
      EXPECT_EQ(m.avgE.size(), back.avgE.size());
      EXPECT_EQ(0u, errorOf([&] { back.map(shapeGraph(), out); }).find(vpf_test::err(c.error)));
      continue;
    }
    // The writer refuses it before it writes anything: the matrix refused
    // its rows only after the reference graph was written.
    esm_OutMemStream written(esm_IO_ASCII);
    EXPECT_EQ(0u, errorOf([&] { m.write(written); })
                      .find(vpf_test::err("esm_OutStream& vpf_EigenShapeMap::write( esm_OutStream& outA ) const:\n"
                                          "eigen shape 1 holds 11 values")));
    EXPECT_EQ(0, written.size());
    EXPECT_NE("(no error)", errorOf([&] { vpf_test::readFrom(back, formOf(m)); }));
    EXPECT_EQ(1, back.eigenMatE.height());
  }
}

TEST_F(EigenShapeMapTest, StoredFormCopiesAndEquality) {
  vpf_EigenShapeMap m = identityModel(2);
  m.subDimE = 1;
  const std::string text = formOf(m);
  EXPECT_EQ(0u, text.find("vpf_EigenShapeMap 1.00\nref graph = "));
  EXPECT_NE(std::string::npos, text.find("\navg =       "));
  EXPECT_NE(std::string::npos, text.find("\neigen mat = "));
  EXPECT_NE(std::string::npos, text.find("\nsub dim =   1\n"));
  vpf_EigenShapeMap back;
  vpf_test::readFrom(back, text);
  EXPECT_EQ(text, formOf(back));
  vpf_EigenShapeMap copy(m);
  EXPECT_EQ(text, formOf(copy));
  EXPECT_TRUE(copy == vpf_EigenShapeMap());
  EXPECT_NE(std::string::npos, errorOf([&] { copy = ebs_FloatArr(); }).find("cannot convert class"));
}

}  // namespace
