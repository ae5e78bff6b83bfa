// The face topology: the shape error and the matrices and vectors the fit
// assembles (the two-node example, empty and one-node shapes), transform and
// scale, the log-determinant, graphs, subsets, the stored forms and the
// refusal of stored arrays that do not fit the ids.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "Kernel/common/src/Topology/testing/tp_test_util.h"
#include "Kernel/common/src/Topology/topology.h"

namespace {

using vtp_test::err;
using vtp_test::errorOf;
using vtp_test::floats;
using vtp_test::formOf;
using vtp_test::ids;
using vtp_test::readFrom;

class TopologyShapeTest : public vtp_test::TopologyTest {};

vtp_Topology twoNodes() {
  vtp_Topology t;
  t.idArrE = ids({4, 8});
  t.posVecE = floats({0, 0, 0, 1, 0, 0});
  t.precVecE = floats({1, 0, 0, 1, 0, 1});
  return t;
}

// Four nodes with one general positive definite precision per pair.
vtp_Topology fourNodes() {
  vtp_Topology t;
  t.idArrE = ids({10, 20, 30, 40});
  t.posVecE = floats({0, 0, 0, 2, 0.5f, 0.25f, 1, 2, -0.5f, -1, 1, 1});
  t.precVecE.size(36);
  for (int32 k = 0; k < 6; ++k) {
    const float a = 1.0f + 0.25f * k;
    const float p[6] = {a, 0.1f * k, -0.2f, a + 0.5f, 0.05f, 2.0f - 0.1f * k};
    for (int32 e = 0; e < 6; ++e) t.precVecE[6 * k + e] = p[e];
  }
  return t;
}

std::string values(const ets_FloatVec& vA) {
  std::string s;
  for (int32 i = 0; i < vA.size(); ++i) s += (i ? " " : "") + testing::PrintToString(vA[i]);
  return s;
}

TEST_F(TopologyShapeTest, TwoNodeExample) {
  const vtp_Topology t = twoNodes();
  EXPECT_EQ(1.0f, t.error(floats({0, 0, 0, 2, 0, 0})));
  ets_FloatMat iso;
  t.isotropicMat(iso);
  ASSERT_EQ(2, iso.height());
  EXPECT_EQ("1 -1", values(iso[0]));
  EXPECT_EQ("-1 1", values(iso[1]));
  ets_FloatVec pv;
  t.precisionVec(pv);
  EXPECT_EQ("-1 0 0 1 0 0", values(pv));
  EXPECT_EQ(0.0f, t.logDet());
  ets_FloatVec x, y, z;
  t.isotropicVec(x, y, z);
  EXPECT_EQ("-1 1", values(x));
  EXPECT_EQ("0 0", values(y));
  ets_FloatVec inter;
  t.isotropicVec(inter);
  EXPECT_EQ("-1 0 0 1 0 0", values(inter));
  ets_FloatMat full;
  t.precisionMat(full);
  ASSERT_EQ(6, full.height());
  EXPECT_EQ("1 0 0 -1 -0 -0", values(full[0]));
  EXPECT_EQ("-0 -0 -1 0 0 1", values(full[5]));
  EXPECT_EQ(err("float vtp_Topology::error( const ets_FloatVec& pA ) const:\npA has incorrect size"),
            errorOf([&] { t.error(floats({0, 0, 0, 2, 0, 0, 1})); }));
  EXPECT_EQ(err("egp_SpatialGraph vtp_Topology::graph( const ets_FloatVec& pA ) const:\npA has incorrect size"),
            errorOf([&] { t.graph(floats({0, 0})); }));
}

TEST_F(TopologyShapeTest, EmptyAndOneNode) {
  vtp_Topology one;
  one.idArrE = ids({7});
  one.posVecE = floats({1, 2, 3});
  for (const vtp_Topology* t : {new vtp_Topology(), new vtp_Topology(one)}) {
    const int32 n = t->nodes();
    EXPECT_EQ(0.0f, t->error(t->posVecE));
    EXPECT_EQ(0.0f, t->logDet());
    ets_FloatMat m;
    t->precisionMat(m);
    EXPECT_EQ(3 * n, m.height());
    ets_FloatVec v;
    t->precisionVec(v);
    EXPECT_EQ(3 * n, v.size());
    EXPECT_EQ(n, t->graph().numberOfNodes());
    delete t;
  }
}

TEST_F(TopologyShapeTest, ErrorIsTheQuadraticFormAndTranslationFree) {
  const vtp_Topology t = fourNodes();
  EXPECT_EQ(0.0f, t.error(t.posVecE));
  ets_FloatVec shifted = t.posVecE;
  for (int32 k = 0; k < 4; ++k) shifted[3 * k] += 3, shifted[3 * k + 1] -= 1, shifted[3 * k + 2] += 0.5f;
  EXPECT_NEAR(0.0f, t.error(shifted), 1e-5f);
  ets_FloatVec p = floats({0.5f, -0.25f, 1, 2, 1, 0, 0.5f, 2.5f, -1, -1, 0, 2});
  ets_FloatMat m;
  t.precisionMat(m);
  ets_FloatVec d = p - t.posVecE;
  double q = 0;
  for (int32 r = 0; r < 12; ++r) {
    for (int32 c = 0; c < 12; ++c) q += static_cast<double>(d[r]) * m[r][c] * d[c];
  }
  EXPECT_NEAR(q, t.error(p), 1e-5 * std::fabs(q));
  // Transforming the topology and the shape by one map keeps the error.
  const ets_Float3DMat a(1.2f, 0.3f, -0.1f, -0.2f, 0.9f, 0.4f, 0.05f, -0.3f, 1.1f);
  vtp_Topology moved = t;
  moved.transform(a);
  ets_FloatVec pm = p;
  for (int32 k = 0; k < 4; ++k) {
    const ets_Float3DVec v = a * ets_Float3DVec(p[3 * k], p[3 * k + 1], p[3 * k + 2]);
    pm[3 * k] = v.x, pm[3 * k + 1] = v.y, pm[3 * k + 2] = v.z;
  }
  EXPECT_NEAR(t.error(p), moved.error(pm), 1e-4f * t.error(p));
  // A singular map zeroes every precision.
  moved = t;
  moved.transform(ets_Float3DMat(1, 0, 0, 1, 0, 0, 0, 0, 1));
  for (int32 i = 0; i < moved.precVecE.size(); ++i) EXPECT_EQ(0.0f, moved.precVecE[i]);
}

TEST_F(TopologyShapeTest, ScaleToAReferenceDistance) {
  vtp_Topology t = fourNodes();
  const float d = std::sqrt(2.0f * 2.0f + 0.5f * 0.5f + 0.25f * 0.25f);
  vtp_Topology s = t;
  s.scale(vde_RefDistance(10, 20, 2 * d));
  for (int32 i = 0; i < 12; ++i) EXPECT_NEAR(2 * t.posVecE[i], s.posVecE[i], 1e-5f) << i;
  for (int32 i = 0; i < 36; ++i) EXPECT_NEAR(t.precVecE[i] / 4, s.precVecE[i], 1e-6f) << i;
  EXPECT_EQ(err("void vtp_Topology::scale( const vde_RefDistance& refDistanceA ):\nrefernce nodes (10,99) not "
                "found"),
            errorOf([&] { s.scale(vde_RefDistance(10, 99, 1)); }));
  // A distance whose scale takes the precisions past float (1 / s^2) or the
  // positions (s) gave non-finite nodes: refused, the topology unchanged.
  // (1e30 only lets the precisions underflow to 0, as a singular map does.)
  for (float far : {1e-30f, -1e-30f, std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(far);
    vtp_Topology kept = t;
    EXPECT_NE(std::string::npos, errorOf([&] { kept.scale(vde_RefDistance(10, 20, far)); }).find("past the float range"));
    for (int32 i = 0; i < 12; ++i) EXPECT_EQ(t.posVecE[i], kept.posVecE[i]);
    for (int32 i = 0; i < 36; ++i) EXPECT_EQ(t.precVecE[i], kept.precVecE[i]);
  }
  vtp_Topology collapsed = t;
  collapsed.scale(vde_RefDistance(10, 20, 0));  // a zero scale stays: the singular map zeroes the precisions
  EXPECT_EQ(0.0f, collapsed.precVecE[0]);
  t.posVecE[3] = t.posVecE[4] = t.posVecE[5] = 0;
  EXPECT_EQ(err("void vtp_Topology::scale( const vde_RefDistance& refDistanceA ):\nreference nodes (10,20) "
                "coincide"),
            errorOf([&] { t.scale(vde_RefDistance(10, 20, 1)); }));
  EXPECT_EQ(0.0f, t.posVecE[6] - 1);
}

// Pairs turned four at a time answer what the same pair alone answers, bit
// for bit: seven nodes (21 pairs, the last one left over) with general,
// tiny, huge, signed-zero and non-finite precisions, each pair also the
// only one of a two-node topology.
TEST_F(TopologyShapeTest, PairsTurnedTogetherAsAlone) {
  vtp_Topology all;
  for (int32 k = 0; k < 7; ++k) all.idArrE.append(k);
  all.posVecE.size(21);
  all.posVecE.fill(0.0f);
  const float specials[] = {1e-40f, -0.0f, 3e38f, INFINITY, NAN, -1e-30f};
  all.precVecE.size(6 * 21);
  for (int32 k = 0; k < 21; ++k) {
    for (int32 e = 0; e < 6; ++e) {
      all.precVecE[6 * k + e] = (k * 7 + e) % 9 == 0 ? specials[(k + e) % 6] : 0.3f + 0.17f * k - 0.11f * e;
    }
  }
  const vtp_Topology before = all;
  const ets_Float3DMat turn(0.8f, -0.6f, 0.1f, 0.6f, 0.8f, -0.2f, 0.05f, 0.3f, 1.1f);
  all.transform(turn);
  for (int32 k = 0; k < 21; ++k) {
    vtp_Topology alone;
    alone.idArrE = ids({0, 1});
    alone.posVecE = floats({0, 0, 0, 0, 0, 0});
    alone.precVecE.size(6);
    for (int32 e = 0; e < 6; ++e) alone.precVecE[e] = before.precVecE[6 * k + e];
    alone.transform(turn);
    for (int32 e = 0; e < 6; ++e) {
      const float a = all.precVecE[6 * k + e], b = alone.precVecE[e];
      EXPECT_TRUE(std::memcmp(&a, &b, sizeof a) == 0) << "pair " << k << " entry " << e << ": " << a << " vs " << b;
    }
  }
}

TEST_F(TopologyShapeTest, LogDetSkipsNonPositivePairs) {
  vtp_Topology t;
  t.idArrE = ids({1, 2, 3});
  t.posVecE = floats({0, 0, 0, 0, 0, 0, 0, 0, 0});
  // diag(2, 3, 4); a singular pair; an indefinite pair.
  t.precVecE = floats({2, 0, 0, 3, 0, 4, 1, 1, 0, 1, 0, 1, -1, 0, 0, 1, 0, 1});
  EXPECT_NEAR(std::log(24.0), t.logDet(), 1e-6);
}

// Pair terms whose float products leave the range, though the result does
// not: the error of a deviation of 1e20 against a precision of 1e-30 came
// back infinite (or NaN with a mixed part), and a pair of precision 1e20 on
// the diagonal dropped out of the log-determinant or made it infinite.
TEST_F(TopologyShapeTest, PairTermsPastTheFloatRange) {
  const struct {
    float dx, dy;
    float prec[6];
    double error;
  } errors[] = {{1e20f, 0.0f, {1e-30f, 0, 0, 1e-30f, 0, 1e-30f}, 1e10},
                {1e20f, 1e20f, {1e-30f, 5e-31f, 0, 1e-30f, 0, 1e-30f}, 3e10}};
  for (const auto& c : errors) {
    vtp_Topology t;
    t.idArrE = ids({1, 2});
    t.posVecE = floats({0, 0, 0, 0, 0, 0});
    t.precVecE = floats({c.prec[0], c.prec[1], c.prec[2], c.prec[3], c.prec[4], c.prec[5]});
    const float e = t.error(floats({0, 0, 0, c.dx, c.dy, 0}));
    EXPECT_NEAR(c.error, e, c.error * 1e-6) << c.dx << " " << c.dy;
  }
  const struct {
    float prec[6];
    double logDet;
  } dets[] = {{{1e20f, 0, 0, 1e20f, 0, 1e20f}, 3 * std::log(1e20)},
              {{1e30f, 1e29f, 0, 1e30f, 0, 1e-20f}, std::log(0.99e40)}};
  for (const auto& c : dets) {
    vtp_Topology t;
    t.idArrE = ids({1, 2});
    t.posVecE = floats({0, 0, 0, 0, 0, 0});
    t.precVecE = floats({c.prec[0], c.prec[1], c.prec[2], c.prec[3], c.prec[4], c.prec[5]});
    EXPECT_NEAR(c.logDet, t.logDet(), 1e-4) << c.prec[0];
  }
}

// The vectors given one of the topology's own arrays as the output:
// unmended, the output was sized and zeroed before the mean shape and the
// precisions were read from it (zeros, or sums over a cut array). Each
// must give what it gives into another vector. Each row runs in a child.
TEST_F(TopologyShapeTest, VectorsIntoTheirOwnArrays) {
  const struct {
    const char* name;
    std::function<std::string(vtp_Topology&)> run;  // values of the outputs
  } rows[] = {
      {"precisionVec into pos vec", [](vtp_Topology& tA) { tA.precisionVec(tA.posVecE); return values(tA.posVecE); }},
      {"precisionVec into prec vec",
       [](vtp_Topology& tA) { tA.precisionVec(tA.precVecE); return values(tA.precVecE); }},
      {"isotropicVec x into pos vec",
       [](vtp_Topology& tA) {
         ets_FloatVec y, z;
         tA.isotropicVec(tA.posVecE, y, z);
         return values(tA.posVecE) + " | " + values(y) + " | " + values(z);
       }},
      {"isotropicVec z into prec vec",
       [](vtp_Topology& tA) {
         ets_FloatVec x, y;
         tA.isotropicVec(x, y, tA.precVecE);
         return values(x) + " | " + values(y) + " | " + values(tA.precVecE);
       }},
  };
  const vtp_Topology t = fourNodes();
  ets_FloatVec full, x, y, z;
  t.precisionVec(full);
  const std::string precision = values(full);
  t.isotropicVec(x, y, z);
  const std::string axes = values(x) + " | " + values(y) + " | " + values(z);
  const std::string expected[] = {precision, precision, axes, axes};
  for (size_t k = 0; k < std::size(rows); ++k) {
    SCOPED_TRACE(rows[k].name);
    EXPECT_EXIT(
        {
          vtp_Topology own = fourNodes();
          std::exit(rows[k].run(own) == expected[k] ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

TEST_F(TopologyShapeTest, GraphsAndSubsets) {
  const vtp_Topology t = fourNodes();
  const egp_SpatialGraph g = t.graph(floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  ASSERT_EQ(4, g.numberOfNodes());
  EXPECT_EQ(30, g.node(2).id);
  EXPECT_EQ(8.0f, g.node(2).position.y);
  EXPECT_EQ(0, g.numberOfEdges());
  // Values beyond the 3n of the nodes are not read.
  const egp_SpatialGraph longer = t.graph(floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  ASSERT_EQ(4, longer.numberOfNodes());
  EXPECT_EQ(12.0f, longer.node(3).position.z);
  vtp_Topology sub;
  sub.subset(t, ids({40, 99, 20}));
  EXPECT_EQ("20 40", testing::PrintToString(sub.idArrE[0]) + " " + testing::PrintToString(sub.idArrE[1]));
  EXPECT_EQ("2 0.5 0.25 -1 1 1", values(sub.posVecE));
  // Pair (node 40, node 20) is the source's pair (3, 1), number 4.
  ASSERT_EQ(6, sub.precVecE.size());
  for (int32 e = 0; e < 6; ++e) EXPECT_EQ(t.precVecE[24 + e], sub.precVecE[e]);
  sub.subset(sub, ids({40}));
  EXPECT_EQ(1, sub.nodes());
  EXPECT_EQ(0, sub.precVecE.size());
}

TEST_F(TopologyShapeTest, ObjectMachineryAndForms) {
  const vtp_Topology t = twoNodes();
  vtp_Topology other;
  EXPECT_TRUE(other == t);
  EXPECT_FALSE(other == static_cast<const ebs_Object&>(t.idArrE));
  EXPECT_EQ(err("ebs_Object& vtp_Topology::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'ebs_IntArr&' into 'vtp_Topology&'"),
            errorOf([&] { other = static_cast<const ebs_Object&>(t.idArrE); }));
  EXPECT_EQ("vtp_Topology 1.00\n{\n\tid arr =   ebs_IntArr size = 2 ( 4, 8 )\n\tpos vec =  ets_FloatVec size = 6 ( "
            "0, 0, 0, 1, 0, 0 )\n\tprec vec = ets_FloatVec size = 6 ( 1, 0, 0, 1, 0, 1 )\n}\n",
            formOf(t));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vtp_Topology back;
    readFrom(back, formOf(t, type), type);
    EXPECT_EQ(formOf(t, esm_IO_BINARY), formOf(back, esm_IO_BINARY));
  }
  // Any order; a missing key keeps the member; an unknown key is refused.
  vtp_Topology back = fourNodes();
  readFrom(back, "vtp_Topology 1.00 { prec vec = ets_FloatVec size = 6 ( 1, 0, 0, 1, 0, 1 ) id arr = ebs_IntArr size "
                 "= 2 ( 4, 8 ) pos vec = ets_FloatVec size = 6 ( 0, 0, 0, 1, 0, 0 ) }");
  EXPECT_EQ(formOf(t), formOf(back));
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(back, "vtp_Topology 1.00 { size = 2 }"); }).find("'}' expected"));
  const char* const kBad[] = {
      "vtp_Topology 1.00 { id arr = ebs_IntArr size = 3 ( 4, 8, 9 ) }",
      "vtp_Topology 1.00 { pos vec = ets_FloatVec size = 5 ( 0, 0, 0, 1, 0 ) }",
      "vtp_Topology 1.00 { prec vec = ets_FloatVec size = 0 ( ) }",
  };
  for (const char* text : kBad) {
    vtp_Topology kept = twoNodes();
    const std::string e = errorOf([&] { readFrom(kept, text); });
    EXPECT_NE(std::string::npos, e.find("esm_InStream& vtp_Topology::read( esm_InStream& inA ):\n")) << e;
    EXPECT_EQ(formOf(t), formOf(kept));
  }
}

}  // namespace
