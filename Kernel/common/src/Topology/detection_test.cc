// The detection record: filling and counters, the covariance inversion, the
// affine transform of positions and precisions, the accumulators the fit
// reads, the stored forms and the refusal of records that do not hold
// together.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "Kernel/common/src/Topology/detection.h"
#include "Kernel/common/src/Topology/testing/tp_test_util.h"
#include "Kernel/common/src/Topology/topology.h"

namespace {

using vtp_test::err;
using vtp_test::errorOf;
using vtp_test::formOf;
using vtp_test::ids;
using vtp_test::readFrom;

class DetectionTest : public vtp_test::TopologyTest {};

std::string recordOf(const vtp_Detection& dA, int32 nodeA) {
  std::string s;
  const ets_FloatVec& v = dA.detArrE[nodeA];
  for (int32 i = 0; i < v.size(); ++i) s += (i ? " " : "") + testing::PrintToString(v[i]);
  return s;
}

TEST_F(DetectionTest, FillingKeepsTheCounters) {
  vtp_Detection d;
  d.init(ids({5, 9, 17}));
  ASSERT_EQ(3, d.detArrE.size());
  EXPECT_EQ(0, d.detectionsE);
  d.remove(9);
  d.remove(4);
  EXPECT_EQ(0, d.positionsE);
  d.addPrecision(1, 1, 2, 3, 4, 5);
  d.addPrecision(1, 6, 7, 8, 9, 10);
  d.addPrecision(2, 0, 0, 1, 0, 1);
  EXPECT_EQ(3, d.detectionsE);
  EXPECT_EQ(2, d.positionsE);
  EXPECT_EQ("1 2 3 4 5 6 7 8 9 10", recordOf(d, 1));
  d.remove(9);
  EXPECT_EQ(1, d.detectionsE);
  EXPECT_EQ(1, d.positionsE);
  // Covariance (2, 1, 1) inverts to precision (1, -1, 2); a singular one
  // adds nothing.
  d.addCovariance(0, 3, 4, 2, 1, 1);
  EXPECT_EQ("3 4 1 -1 2", recordOf(d, 0));
  d.addCovariance(0, 3, 4, 1, 1, 1);
  d.addCovariance(0, 3, 4, NAN, 1, 1);
  EXPECT_EQ(2, d.detectionsE);
  EXPECT_EQ(2, d.positionsE);
  // The layers' names reach the same operations.
  d.add(2, 0, 0, 4, 0, 4);
  EXPECT_EQ("0 0 1 0 1 0 0 0.25 -0 0.25", recordOf(d, 2));
  d.reset(17);
  EXPECT_EQ(1, d.detectionsE);
  EXPECT_EQ(1, d.positionsE);
  // reset keeps the ids, free keeps everything.
  d.free();
  EXPECT_EQ("3 4 1 -1 2", recordOf(d, 0));
  d.reset();
  EXPECT_EQ(3, d.idArrE.size());
  EXPECT_EQ(0, d.detArrE[0].size());
  EXPECT_EQ(0, d.detectionsE + d.positionsE);
}

TEST_F(DetectionTest, CovarianceWhoseInverseLeavesTheFloatRangeAddsNothing) {
  // Finite covariances whose determinant is finite and not 0, but whose
  // inverse is not: they are singular at float precision.
  const struct {
    float xx, xy, yy;
  } cases[] = {
      {1e-20f, 0.0f, 1e-20f},  // determinant 1e-40, reciprocal infinite
      {1e-40f, 0.0f, 1e10f},   // reciprocal finite, 1e10 times it is not
  };
  for (const auto& c : cases) {
    vtp_Detection d;
    d.init(ids({5}));
    d.addCovariance(0, 1, 2, c.xx, c.xy, c.yy);
    EXPECT_EQ(0, d.detArrE[0].size()) << c.xx << " " << c.yy << ": " << recordOf(d, 0);
    EXPECT_EQ(0, d.detectionsE + d.positionsE);
  }
}

TEST_F(DetectionTest, NodeIndicesAreChecked) {
  vtp_Detection d;
  d.init(ids({5, 9}));
  for (int32 index : {-1, 2}) {
    EXPECT_NE(std::string::npos, errorOf([&] { d.addPrecision(index, 0, 0, 1, 0, 1); }).find("node index"));
    EXPECT_NE(std::string::npos, errorOf([&] { d.addCovariance(index, 0, 0, 1, 0, 1); }).find("node index"));
  }
  EXPECT_EQ(0, d.detectionsE);
}

TEST_F(DetectionTest, RecordsFromAGraph) {
  egp_SpatialGraph g;
  g.numberOfNodes(3);
  const int32 graphIds[3] = {9, 4, 5};
  for (int32 k = 0; k < 3; ++k) {
    g.node(k).id = graphIds[k];
    g.node(k).position = ets_Float3DVec(1.0f + k, 2.0f * k, 7.0f);
  }
  vtp_Detection d;
  // The id 5 twice: its node goes to the first position.
  d.init(ids({5, 9, 5}), g, 2.0f);
  EXPECT_EQ("1 0 0.25 0 0.25", recordOf(d, 1));
  EXPECT_EQ("3 4 0.25 0 0.25", recordOf(d, 0));
  EXPECT_EQ(0, d.detArrE[2].size());
  EXPECT_EQ(2, d.detectionsE);
  EXPECT_EQ(2, d.positionsE);
  for (float dev : {0.0f, -1.0f, NAN}) {
    d.init(ids({5, 9}), g, dev);
    EXPECT_EQ("1 0 0 0 0", recordOf(d, 1));
    EXPECT_EQ(2, d.detectionsE);
  }
}

TEST_F(DetectionTest, TransformMovesPositionsAndPrecisions) {
  vtp_Detection d;
  d.init(ids({1, 2}));
  d.addPrecision(0, 3, 4, 1, 0, 1);
  d.addPrecision(1, -1, 2, 2, 0.5f, 3);
  ets_Float2DAlt alt;
  alt.mat = ets_Float2DMat(2, 0, 0, 2);
  alt.vec = ets_Float2DVec(1, 0);
  vtp_Detection moved(d);
  moved.transform(alt);
  EXPECT_EQ("7 8 0.25 0 0.25", recordOf(moved, 0));
  // A general map and its inverse restore the record.
  ets_Float2DAlt shear;
  shear.mat = ets_Float2DMat(1.5f, 0.5f, -0.25f, 2.0f);
  shear.vec = ets_Float2DVec(3, -4);
  ets_Float2DAlt back = shear;
  back.invert();
  moved = d;
  moved.transform(shear);
  moved.transform(back);
  for (int32 i = 0; i < 5; ++i) EXPECT_NEAR(d.detArrE[1][i], moved.detArrE[1][i], 1e-5f) << i;
  // Singular: the positions move, every precision becomes 0.
  ets_Float2DAlt flat;
  flat.mat = ets_Float2DMat(1, 1, 1, 1);
  flat.vec = ets_Float2DVec(0, 0);
  moved = d;
  moved.transform(flat);
  EXPECT_EQ("7 7 0 0 0", recordOf(moved, 0));
  EXPECT_EQ(2, moved.detectionsE);
}

TEST_F(DetectionTest, AccumulatorsAndTheirSizes) {
  vtp_Detection d;
  d.init(ids({1, 2, 3}));
  d.addPrecision(1, 2, 3, 2, 0.5f, 4);
  d.addPrecision(1, 1, 1, 1, 0, 1);
  ets_FloatMat iso(3, 3);
  iso.fill(1.0f);
  d.accumulateIsotropicPrecision(iso);
  EXPECT_EQ(1.0f, iso[0][0]);
  EXPECT_EQ(5.0f, iso[1][1]);
  EXPECT_EQ(1.0f, iso[1][0]);
  ets_FloatVec x, y;
  d.isotropicWeightedPositions(x, y);
  ASSERT_EQ(3, x.size());
  EXPECT_EQ(0.0f, x[0]);
  EXPECT_EQ(3.0f * 2 + 1.0f, x[1]);
  EXPECT_EQ(3.0f * 3 + 1.0f, y[1]);
  ets_FloatMat full(9, 9);
  full.fill(0.0f);
  d.accumulatePrecision(full);
  EXPECT_EQ(3.0f, full[3][3]);
  EXPECT_EQ(0.5f, full[3][4]);
  EXPECT_EQ(0.5f, full[4][3]);
  EXPECT_EQ(5.0f, full[4][4]);
  EXPECT_EQ(0.0f, full[5][5]);
  ets_FloatVec b = vtp_test::floats({0, 0, 0, 0, 0, 0, 0, 0, 9});
  d.accumulateWeightedPositions(b);
  EXPECT_EQ(2 * 2 + 0.5f * 3 + 1.0f, b[3]);
  EXPECT_EQ(0.5f * 2 + 4 * 3 + 1.0f, b[4]);
  EXPECT_EQ(9.0f, b[8]);
  ets_FloatVec bi = vtp_test::floats({0, 0, 0, 0, 0, 0, 0, 0});
  d.accumulateIsotropicWeightedPositions(bi);
  EXPECT_EQ(x[1], bi[3]);
  EXPECT_EQ(y[1], bi[4]);
  // The output one of the record's own node vectors: unmended, the sums
  // read that vector after the nodes before it had been written into it
  // (or after it was resized), so its node added what it did not hold. The
  // result must be that of a copy of the vector.
  const struct {
    const char* name;
    std::function<void(const vtp_Detection&, ets_FloatVec&)> run;
  } outputs[] = {
      {"accumulateWeightedPositions", [](const vtp_Detection& dA, ets_FloatVec& vA) { dA.accumulateWeightedPositions(vA); }},
      {"accumulateIsotropicWeightedPositions",
       [](const vtp_Detection& dA, ets_FloatVec& vA) { dA.accumulateIsotropicWeightedPositions(vA); }},
      {"isotropicWeightedPositions, x",
       [](const vtp_Detection& dA, ets_FloatVec& vA) { ets_FloatVec y; dA.isotropicWeightedPositions(vA, y); }},
      {"isotropicWeightedPositions, y",
       [](const vtp_Detection& dA, ets_FloatVec& vA) { ets_FloatVec x; dA.isotropicWeightedPositions(x, vA); }},
  };
  vtp_Detection two = d;
  two.addPrecision(0, 5, 7, 1, 0, 2);
  for (const auto& o : outputs) {
    SCOPED_TRACE(o.name);
    vtp_Detection own = two;
    ets_FloatVec expected = own.detArrE[1];
    o.run(own, expected);
    o.run(own, own.detArrE[1]);
    ASSERT_EQ(expected.size(), own.detArrE[1].size());
    for (int32 i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i], own.detArrE[1][i]) << i;
  }
  // Too small for what they write: refused before anything changes.
  ets_FloatMat small(7, 7);
  ets_FloatVec shortVec = vtp_test::floats({0, 0, 0, 0, 0, 0, 0});
  ets_FloatMat smallIso(2, 3);
  EXPECT_NE("(no error)", errorOf([&] { d.accumulatePrecision(small); }));
  EXPECT_NE("(no error)", errorOf([&] { d.accumulateWeightedPositions(shortVec); }));
  EXPECT_NE("(no error)", errorOf([&] { d.accumulateIsotropicWeightedPositions(shortVec); }));
  EXPECT_NE("(no error)", errorOf([&] { d.accumulateIsotropicPrecision(smallIso); }));
  // Of 715827883 nodes the reach 3n - 1 passes int32: a small output is
  // still refused. The nodes are borrowed address space, never touched.
  fa_test::expectEachHoldsInChild({
      {"reach past int32", [] {
         const int32 nodes = 715827883;
         const size_t bytes = static_cast<size_t>(nodes) * sizeof(ets_FloatVec);
         void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
         if (block == MAP_FAILED) return false;
         vtp_Detection huge;
         huge.detArrE.data = static_cast<ets_FloatVec*>(block);
         huge.detArrE.sizeE = huge.detArrE.allocatedSize = nodes;
         ets_FloatMat one(1, 1);
         ets_FloatVec two = vtp_test::floats({0, 0});
         const bool refused = errorOf([&] { huge.accumulatePrecision(one); }).find("2147483648 x 2147483648") !=
                                  std::string::npos &&
                              errorOf([&] { huge.accumulateWeightedPositions(two); }).find("2147483648") !=
                                  std::string::npos &&
                              errorOf([&] { huge.accumulateIsotropicWeightedPositions(two); }).find("2147483648") !=
                                  std::string::npos;
         huge.detArrE.data = nullptr;
         huge.detArrE.sizeE = huge.detArrE.allocatedSize = 0;
         return refused;
       }},
  });
}

TEST_F(DetectionTest, ObjectMachineryAndForms) {
  vtp_Detection d;
  d.init(ids({5, 9}));
  d.addPrecision(1, 1.5f, -2, 0.25f, 0, 4);
  vtp_Topology t;
  EXPECT_TRUE(d == vtp_Detection());
  EXPECT_FALSE(d == static_cast<const ebs_Object&>(t));
  EXPECT_EQ(err("ebs_Object& vtp_Detection::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vtp_Topology&' into 'vtp_Detection&'"),
            errorOf([&] { d = static_cast<const ebs_Object&>(t); }));
  const std::string text =
      "vtp_Detection 1.00\n{\n\tid arr =     ebs_IntArr size = 2 ( 5, 9 )\n\tdet arr =    ets_FloatVecArr "
      "ets_FloatVecArr version = 1.00 \n\tsize = 2 (\n\tets_FloatVec size = 0 (  ), \n\tets_FloatVec size = 5 ( 1.5, "
      "-2, 0.25, 0, 4 ) )\n\tdetections = 1\n\tpositions =  1\n}\n";
  EXPECT_EQ(text, formOf(d));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vtp_Detection back;
    readFrom(back, formOf(d, type), type);
    EXPECT_EQ(formOf(d, esm_IO_BINARY), formOf(back, esm_IO_BINARY));
  }
}

TEST_F(DetectionTest, TextKeysInAnyOrderAndRefusals) {
  const std::string head = "vtp_Detection 1.00 { ";
  const std::string ids2 = "id arr = ebs_IntArr size = 2 ( 5, 9 ) ";
  const std::string dets = "det arr = ets_FloatVecArr ets_FloatVecArr version = 1.00 size = 2 ( ets_FloatVec size = 0 ( ), "
                           "ets_FloatVec size = 5 ( 1, 2, 3, 4, 5 ) ) ";
  vtp_Detection d;
  ASSERT_EQ("(no error)", errorOf([&] { readFrom(d, head + "positions = 1 " + dets + "detections = 1 " + ids2 + "}"); }));
  EXPECT_EQ(9, d.idArrE[1]);
  EXPECT_EQ(1, d.positionsE);
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(d, head + "size = 3 }"); }).find("'}' expected"));
  // A failed read leaves the fields read so far changed.
  vtp_Detection part;
  EXPECT_NE(std::string::npos,
            errorOf([&] { readFrom(part, head + ids2 + "detections = 7 size = 3 }"); }).find("'}' expected"));
  EXPECT_EQ(2, part.idArrE.size());
  EXPECT_EQ(7, part.detectionsE);
  EXPECT_EQ(0, part.detArrE.size());
  // Filled afterwards, its ids without node vectors hold nothing (a graph
  // node of id 9 was appended past the vectors).
  {
    egp_SpatialGraph g;
    g.numberOfNodes(1);
    g.node(0).id = 9;
    EXPECT_EXIT(
        {
          part.add(g, 1.0f);
          part.remove(9);
          part.reset();
          std::exit(part.detArrE.size() == 0 && part.detectionsE == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
  // A record in use, to read the refused ones into.
  vtp_Detection inUse;
  inUse.init(ids({3}));
  inUse.addPrecision(0, 1, 2, 3, 4, 5);
  const std::string inUseText = formOf(inUse), inUseBinary = formOf(inUse, esm_IO_BINARY);
  // An empty record's binary form whose detections counter, the last but
  // one int32, is -1.
  std::string negative = formOf(vtp_Detection(), esm_IO_BINARY);
  negative.replace(negative.size() - 8, 4, "\xff\xff\xff\xff");
  struct Case {
    std::string body, reason;
    esm_IOType type;
    int32 ids;  // as read, kept when the same body fails to parse after its fields
  };
  const Case kBad[] = {
      {"id arr = ebs_IntArr size = 1 ( 5 ) " + dets + "detections = 1 positions = 1 }", "1 ids but 2 node vectors",
       esm_IO_ASCII, 1},
      {ids2 + "det arr = ets_FloatVecArr ets_FloatVecArr version = 1.00 size = 2 ( ets_FloatVec size = 0 ( ), ets_FloatVec size = 4 ( 1, 2, 3, 4 ) ) "
              "detections = 0 positions = 1 }",
       "node 1 holds 4 values", esm_IO_ASCII, 2},
      {ids2 + dets + "detections = 2 positions = 1 }", "disagree", esm_IO_ASCII, 2},
      {ids2 + dets + "detections = 1 positions = 2 }", "disagree", esm_IO_ASCII, 2},
      {ids2 + dets + "detections = -1 positions = 1 }", "(-1 detections, 1 positions) disagree", esm_IO_ASCII, 2},
      {negative, "(-1 detections, 0 positions) disagree", esm_IO_BINARY, -1},
  };
  for (const Case& c : kBad) {
    SCOPED_TRACE(c.body);
    const std::string form = c.type == esm_IO_ASCII ? head + c.body : c.body;
    vtp_Detection fresh;
    const std::string e = errorOf([&] { readFrom(fresh, form, c.type); });
    EXPECT_NE(std::string::npos, e.find("vtp_Detection::read")) << e;
    EXPECT_NE(std::string::npos, e.find(c.reason)) << e;
    // Refused whole, a record is not kept: one in use stays as it was (it
    // kept the refused counters and wrote a form its read refused).
    vtp_Detection used(inUse);
    EXPECT_NE("(no error)", errorOf([&] { readFrom(used, form, c.type); }));
    EXPECT_EQ(inUseText, formOf(used));
    EXPECT_EQ(inUseBinary, formOf(used, esm_IO_BINARY));
    if (c.type != esm_IO_ASCII) continue;
    // The same record failing to parse after its fields keeps them as read;
    // its writer refuses it, in either form, for what its reader would (it
    // wrote a form its read refused), and the walks keep inside both arrays
    // and the whole records.
    vtp_Detection cut;
    std::string broken = form;
    broken.replace(broken.rfind('}'), 1, "size = 3 }");
    EXPECT_NE(std::string::npos, errorOf([&] { readFrom(cut, broken); }).find("'}' expected"));
    EXPECT_EQ(c.ids, cut.idArrE.size());
    EXPECT_EQ(2, cut.detArrE.size());
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      const std::string w = errorOf([&] { formOf(cut, type); });
      EXPECT_NE(std::string::npos, w.find("vtp_Detection::write")) << w;
      EXPECT_NE(std::string::npos, w.find(c.reason)) << w;
    }
    ets_FloatMat mat(6, 6);
    mat.fill(0.0f);
    cut.accumulatePrecision(mat);
  }
}

}  // namespace
