// The compact creator: the downscale factor and work image, weights and
// layout, refusals, the stored forms (1.01 written, 1.00 read).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FeatureVector/compactfvc.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"
#include "Kernel/common/src/FeatureVector/testing/fv_test_util.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"

namespace {

vfv_CueInfoList compactCues() {
  vfv_CueInfoList list;
  list.listE.pushBack(vfv_test::gaborCue(-10, -2, 0, ets_Float3DVec(0, 0, -1), 2, 4));
  list.listE.pushBack(vfv_test::gaborCue(-8, 18, 2, ets_Float3DVec(-0.5f, 0.0f, -0.8f), 1, -3));
  return list;
}

vfv_CompactFvc compactCreator() {
  vfv_CompactFvc c;
  c.refGraphE.assign(vfv_test::faceReference());
  c.eyeDistanceE = 40.0f;  // the reference's own
  c.cueModel(compactCues());
  return c;
}

double rangeNorm(const ets_FloatVec& vA, int32 fromA, int32 countA) {
  double s = 0;
  for (int32 i = fromA; i < fromA + countA; ++i) s += double(vA[i]) * vA[i];
  return std::sqrt(s);
}

TEST(CompactFvcTest, FactorsWeightsAndLayout) {
  vfv_init();
  const eim_ByteImage image = vfv_test::texture(400, 400, 6);
  vfv_CompactFvc c = compactCreator();
  // The face scale less the margin, rounded (at least 1), halves to even;
  // the unturned faces have scales 2.5, 3.5 and 4.5 exactly.
  struct Case {
    double scale, angle;
    float margin;
    int32 factor;
  } cases[] = {{2.3, 0.1, 0, 2}, {3.7, 0.1, 0, 4}, {2.7, 0.1, 1, 2}, {2.4, 0.1, 1, 1}, {0.5, 0.1, 0, 1},
               {2.5, 0, 0, 2},   {3.5, 0, 0, 4},   {3.5, 0, 1, 2},   {4.5, 0, 1, 4}};
  for (const Case& k : cases) {
    c.scaleMarginE = k.margin;
    ets_FloatVec v;
    EXPECT_EQ(1.0f, c.process(image, vfv_test::movedFace(vfv_test::faceReference(), k.scale, k.angle, 200, 180), v));
    EXPECT_EQ(k.factor, c.factor()) << k.scale;
    ASSERT_EQ(11, v.size());
    for (int32 i = 0; i < v.size(); ++i) EXPECT_EQ(0.0f, v[i]);  // default depth angle 0: weight 0
  }
  // Weight influence 0: unit jets; with a depth angle, the frontal cue
  // keeps 1 - cos(max) and the tilted one less.
  c.scaleMarginE = 0;
  const egp_SpatialGraph face = vfv_test::movedFace(vfv_test::faceReference(), 1.2, 0.1, 200, 180);
  c.weightInfluenceE = 0.0f;
  ets_FloatVec unit;
  c.process(image, face, unit);
  EXPECT_NEAR(1.0, rangeNorm(unit, 0, 8), 1e-5);
  EXPECT_NEAR(1.0, rangeNorm(unit, 8, 3), 1e-5);
  c.weightInfluenceE = 1.0f;
  c.maxDepthAngleE = 60.0f;
  ets_FloatVec weighted;
  c.process(image, face, weighted);
  EXPECT_NEAR(0.5, rangeNorm(weighted, 0, 8), 1e-3);  // 1 - cos 60
  EXPECT_NEAR(0.8 / std::sqrt(0.89) - 0.5, rangeNorm(weighted, 8, 3), 2e-2);
  // Symmetric: each cue's jet, then its mirror's.
  c.symmetricE = true;
  ets_FloatVec pairs;
  c.process(image, face, pairs);
  ASSERT_EQ(22, pairs.size());
  EXPECT_EQ(16, c.vecSize(0));
  // The per-cue count is virtual: a derived creator's own answers through
  // the base.
  struct Counted : vfv_CompactFvc {
    int32 vecSize(int32) const override { return 5; }
  };
  const Counted counted;
  EXPECT_EQ(5, static_cast<const vfv_CompactFvc&>(counted).vecSize(0));
  // A face partly outside the image: the work image keeps its size, the
  // outside pixels 0.
  c.symmetricE = false;
  c.process(image, vfv_test::movedFace(vfv_test::faceReference(), 1.0, 0.0, 5, 200), weighted);
  EXPECT_LT(c.workX0(), 0);
  EXPECT_EQ(0, c.workImage().row(0)[0]);
}

// The creator's own work image and work graph given back to it: the run
// overwrote them while it still read them (the work image resized under
// the downscale's reads). The result is that of copies of them.
TEST(CompactFvcTest, OwnWorkImageAndGraphTakenAsGiven) {
  vfv_init();
  const eim_ByteImage image = vfv_test::texture(400, 400, 6);
  const egp_SpatialGraph face = vfv_test::movedFace(vfv_test::faceReference(), 2.5, 0.1, 200, 180);
  auto values = [](const ets_FloatVec& vA) { return std::vector<float>(vA.data, vA.data + vA.size()); };
  for (const float margin : {0.0f, -2.0f}) {  // downscale factors 1 and 3 on the work image
    auto afterOneRun = [&] {
      vfv_CompactFvc c = compactCreator();
      c.maxDepthAngleE = 60.0f;
      ets_FloatVec first;
      c.process(image, face, first);
      c.scaleMarginE = margin;
      return c;
    };
    vfv_CompactFvc fresh = afterOneRun();
    const eim_ByteImage workImage = fresh.workImage();
    const egp_SpatialGraph workGraph = fresh.workGraph();
    ets_FloatVec want;
    fresh.process(workImage, workGraph, want);
    ASSERT_GT(want.size(), 0);
    for (const bool ownImage : {true, false}) {
      vfv_CompactFvc c = afterOneRun();
      ets_FloatVec got;
      c.process(ownImage ? c.workImage() : workImage, ownImage ? workGraph : c.workGraph(), got);
      EXPECT_EQ(fresh.factor(), c.factor()) << margin << ownImage;
      EXPECT_EQ(values(want), values(got)) << margin << ownImage;
    }
  }
}

TEST(CompactFvcTest, Refusals) {
  vfv_init();
  const eim_ByteImage image = vfv_test::texture(128, 128, 2);
  const egp_SpatialGraph face = vfv_test::movedFace(vfv_test::faceReference(), 1.0, 0.0, 64, 50);
  const std::string sig =
      "ert_Error float vfv_CompactFvc::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
      "ets_FloatVec& vecA ) const:\n";
  egp_SpatialGraph noEyes = vfv_test::faceReference();
  noEyes.node(0).id = 20;
  vfv_CueInfoList bigPrec = compactCues();
  static_cast<vfv_CueInfo&>(bigPrec.listE.object(0)).precisionE = 0.5f;
  struct Case {
    std::function<void(vfv_CompactFvc&)> set;
    std::string error;
  } cases[] = {
      {[](vfv_CompactFvc& c) { c.cueModelE.release(); }, sig + "cue model missing"},
      {[](vfv_CompactFvc& c) { c.cueModelE.assign(vfv_Gabor()); }, sig + "invalid cue model"},
      {[](vfv_CompactFvc& c) { c.refGraphE.assign(vfv_Gabor()); },
       "ert_Error ebs_Object& egp_RawGraph::operator=( const ebs_Object& objectA ) : cannot convert class "
       "'vfv_Gabor&' into 'egp_RawGraph&'"},
      {[](vfv_CompactFvc& c) { c.refGraphE.release(); }, sig + "ref graph of class 'NULL' is not a egp_SpatialGraph"},
      {[&](vfv_CompactFvc& c) { c.refGraphE.assign(noEyes); }, sig + "reference graph has no eye nodes"},
      {[](vfv_CompactFvc& c) { c.eyeDistanceE = 0; }, sig + "eye distance 0 must be a positive number"},
      {[](vfv_CompactFvc& c) { c.vectorMapE.assign(vfv_Gabor()); },
       sig + "vector map of class 'vfv_Gabor' is not a ets_VectorMap"},
      {[](vfv_CompactFvc& c) { c.cueModel(vfv_CueInfoList()); },
       sig + "face rectangle corner 3.40282e+38 is out of range"},
      {[&](vfv_CompactFvc& c) { c.cueModel(bigPrec); }, "ert_Error float vfv_CueInfo::effRadius() const:\nprecision < 1"},
  };
  for (const Case& k : cases) {
    vfv_CompactFvc c = compactCreator();
    k.set(c);
    ets_FloatVec v;
    v.size(1);
    v[0] = 3;
    EXPECT_EQ(k.error, fa_test::errorOf([&] { c.process(image, face, v); }));
    EXPECT_EQ(1, v.size());
    EXPECT_EQ(3.0f, v[0]);
  }
  vfv_CompactFvc c = compactCreator();
  ets_FloatVec v;
  // A face 2000 times the reference's size is taken: a factor beyond the
  // image's section leaves the work image empty.
  EXPECT_EQ("(no error)",
            fa_test::errorOf([&] { c.process(image, vfv_test::movedFace(vfv_test::faceReference(), 2000, 0, 0, 0), v); }));
  EXPECT_EQ(2000, c.factor());
  EXPECT_EQ(0, c.workImage().width());
  EXPECT_EQ(0, c.workImage().height());
  EXPECT_EQ(c.cueModel().vecSize(), v.size());
  // A factor above 2902: k * k white pixels sum past 2^31 in one entry
  // (signed overflow in int32 sums); the block's mean stays white.
  eim_ByteImage white(3000, 3000);
  std::fill(white.data, white.data + 3000 * 3000, uint8(255));
  EXPECT_EQ("(no error)", fa_test::errorOf([&] {
              c.process(white, vfv_test::movedFace(vfv_test::faceReference(), 2904, 0, 27636, -57306), v);
            }));
  EXPECT_EQ(2904, c.factor());
  ASSERT_EQ(1, c.workImage().width());
  ASSERT_EQ(1, c.workImage().height());
  EXPECT_EQ(255, c.workImage().row(0)[0]);
  c.cueModelE.release();
  EXPECT_EQ(sig + "imageA must be eim_ByteImage", fa_test::errorOf([&] { c.process(eim_RGBByteImage(2, 2), face, v); }));
}

TEST(CompactFvcTest, StoredForms) {
  vfv_init();
  vfv_CompactFvc c;
  EXPECT_EQ(
      "vfv_CompactFvc 1.01\n"
      "ref graph =         ebs_ObjectRef to NULL \n"
      "eye distance =      0\n"
      "scale margin =      0\n"
      "cue model =         ebs_ObjectRef to NULL \n"
      "symmetric =         false\n"
      "hist equalization = false\n"
      "max depth angle =   0\n"
      "weight influence =  1\n"
      "vector map =        ebs_ObjectRef to NULL \n",
      fa_test::formOf(c));
  c.weightInfluenceE = 0.25f;
  c.readFromString(
      "vfv_CompactFvc 1.00 ref graph = NULL eye distance = 30 scale margin = 1 cue model = NULL symmetric = true "
      "hist equalization = true max depth angle = 45 vector map = NULL");
  EXPECT_EQ(30.0f, c.eyeDistanceE);
  EXPECT_TRUE(c.symmetricE);
  EXPECT_EQ(45.0f, c.maxDepthAngleE);
  EXPECT_EQ(0.25f, c.weightInfluenceE);  // kept
  EXPECT_NE("(no error)", fa_test::errorOf([&] { c.readFromString("vfv_CompactFvc 1.02 ref graph = NULL"); }));
}

}  // namespace
