// The patch creator on the normalised face: layout and counts, mirrored
// patches of pairs, pair weights, the refusals in their order and the
// stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FeatureSpace/subvecmap.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"
#include "Kernel/common/src/FeatureVector/patchfvc.h"
#include "Kernel/common/src/FeatureVector/symcuemodel.h"
#include "Kernel/common/src/FeatureVector/testing/fv_test_util.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"

namespace {

// Has to match the creator's kProcessSig character for character, since the refusals are compared
// as whole strings.
const std::string kPatchProcessErr =
    "ert_Error float vfv_PatchFvc::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, ets_FloatVec& "
    "vecA ) const:\n";

// The cues differ on purpose: cue 0 has spin 2, so that its mirror is flipped, and cue 1 has a
// normal tilted in x, so that a pan separates the weights of its pair. Beyond three cues the
// positions repeat.
vfv_CueInfoList facePatchCues(float radiusA, int32 countA) {
  const float xyz[3][3] = {{-12, -4, 0}, {6, 14, 3}, {-3, 28, 0}};
  vfv_CueInfoList list;
  for (int32 i = 0; i < countA; ++i) {
    vfv_CueInfo c;
    c.positionE = ets_Float3DVec(xyz[i % 3][0], xyz[i % 3][1], xyz[i % 3][2]);
    c.surfaceE = ets_Float3DVec(i == 1 ? 0.4f : 0.0f, 0.0f, -1.0f);
    c.radiusE = radiusA;
    c.spinE = i == 0 ? 2 : 0;
    list.listE.pushBack(c);
  }
  return list;
}

// Histogram equalization, the depth limit and the weight exponent keep their defaults, so pairs
// are weighted with exponent 1 until a test changes it.
vfv_PatchFvc facePatchCreator(const vfv_CueInfoList& modelA) {
  vfv_PatchFvc c;
  c.refGraphE.assign(vfv_test::faceReference());
  c.eyeDistanceE = 40.0f;
  c.borderE = 6.0f;
  c.cueModel(modelA);
  return c;
}

// The length of one block. As patches are unit vectors before weighting, this reads the weight
// back out of the finished vector.
double blockNorm(const ets_FloatVec& vA, int32 fromA, int32 countA) {
  double s = 0.0;
  for (int32 i = fromA; i < fromA + countA; ++i) s += static_cast<double>(vA[i]) * vA[i];
  return std::sqrt(s);
}

TEST(PatchFvcTest, LayoutMirrorsAndWeights) {
  vfv_init();
  const egp_SpatialGraph face = vfv_test::movedFace(vfv_test::faceReference(), 1.2, 0.2, 70, 60);
  const eim_ByteImage image = vfv_test::texture(150, 150, 9);
  vfv_PatchFvc c = facePatchCreator(facePatchCues(4.0f, 3));
  ets_FloatVec v;
  EXPECT_EQ(1.0f, c.process(image, face, v));
  ASSERT_EQ(384, v.size());  // 2 x 3 cues x 8 x 8
  // Each block is a weighted unit vector; a pair's two weights sum to 1.
  for (int32 k = 0; k < 3; ++k) {
    // A pair takes 128 values, the cue's 64 and then the mirror's 64: for k = 2 the blocks start
    // at 256 and 320.
    const double a = blockNorm(v, 128 * k, 64), b = blockNorm(v, 128 * k + 64, 64);
    EXPECT_NEAR(1.0, a + b, 1e-5) << k;
  }
  // On a face without pan the two normals of a pair face the camera alike.
  EXPECT_NEAR(0.5, blockNorm(v, 0, 64), 1e-3);
  // Offset 128 is cue 1, whose normal leans by 0.4 in x. Its mirror leans the other way by as
  // much, so a frontal face still shares evenly.
  EXPECT_NEAR(0.5, blockNorm(v, 128, 64), 1e-3);

  // Entry by entry through getData: cue 0 (spin 2) is not mirrored, its
  // mirror image (spin -2) is.
  const vfv_FaceNormalizer& n = c.normalizer();
  // Rebuilt the way process does it, so that cueInfo(e) is the entry behind block e.
  vfv_SymCueModel sym;
  sym.shareBase(c.cueModelE);
  ets_FloatVec one;
  for (int32 e = 0; e < 2; ++e) {
    c.getData(sym.cueInfo(e), n.warpedImageE, n.poseE, n.rbfMapE, one);
    ASSERT_EQ(64, one.size());
    const double w = blockNorm(v, 64 * e, 64);  // the block's weight
    for (int32 i = 0; i < 64; ++i) EXPECT_NEAR(one[i], v[64 * e + i] / w, 1e-5);
  }
  // A copy, since the next getData overwrites the patch. It holds entry 1, the last one taken in
  // the loop, and flipping it back must give what the same entry yields with spin 0.
  eim_ByteImage unflipped = c.patchImage();
  unflipped.mirrorX();
  vfv_CueInfo b = sym.cueInfo(1);
  b.spinE = 0;
  c.getData(b, n.warpedImageE, n.poseE, n.rbfMapE, one);
  for (int32 i = 0; i < 64; ++i) EXPECT_EQ(unflipped.data[i], c.patchImage().data[i]);
  // A refused cue map, or a vector map that raises on the patch's 64
  // values, leaves the output as it was.
  const ets_FloatVec before = one;
  // The graph is refused by its class in vfv_cueMap, with a known text. The second map raises only
  // while mapping, so just the presence of an error is checked.
  const struct {
    ebs_ObjectRef map;
    const char* error;
  } failingMaps[] = {
      {ebs_ObjectRef(vfv_test::faceReference()),
       "ert_Error void vfv_PatchFvc::getData(....):\ninvalid vector map egp_SpatialGraph"},
      {ebs_ObjectRef(vfs_SubVecMap(0, 100)), nullptr},
  };
  for (const auto& failing : failingMaps) {
    vfv_CueInfo refused = sym.cueInfo(0);
    refused.mapE = failing.map;
    const std::string error = fa_test::errorOf([&] { c.getData(refused, n.warpedImageE, n.poseE, n.rbfMapE, one); });
    if (failing.error != nullptr) {
      EXPECT_EQ(failing.error, error);
    }
    EXPECT_NE("(no error)", error);
    ASSERT_EQ(64, one.size());
    for (int32 i = 0; i < 64; ++i) EXPECT_EQ(before[i], one[i]);
  }

  // A panned head: the tilted cue and its mirror face the camera
  // differently, their shares still sum to 1.
  egp_SpatialGraph panned = vfv_test::faceReference();
  for (int32 i = 0; i < panned.numberOfNodes(); ++i) {
    ets_Float3DVec& p = panned.node(i).position;
    // A rotation about the y axis by about 25.8 degrees: 0.9 squared plus 0.43588989 squared is 1,
    // so distances are kept. The right side is built in full before p changes, so both uses of p.x
    // see the old value.
    p = ets_Float3DVec(0.9f * p.x + 0.43588989f * p.z, p.y, -0.43588989f * p.x + 0.9f * p.z);
  }
  c.process(image, vfv_test::movedFace(panned, 1.2, 0.1, 70, 60), v);
  EXPECT_NEAR(1.0, blockNorm(v, 128, 64) + blockNorm(v, 192, 64), 1e-5);
  EXPECT_GT(std::fabs(blockNorm(v, 128, 64) - blockNorm(v, 192, 64)), 0.02);
  // weight exp 0: every block weighs 0.5.
  c.weightExpE = 0.0f;
  c.process(image, face, v);
  for (int32 k = 0; k < 6; ++k) EXPECT_NEAR(0.5, blockNorm(v, 64 * k, 64), 1e-5);
  // Sides: radius 2.25 -> 4, 2.75 -> 6, 1 -> 2.
  const float radii[3] = {2.25f, 2.75f, 1.0f};
  const int32 sides[3] = {4, 6, 2};
  for (int32 i = 0; i < 3; ++i) {
    c.cueModel(facePatchCues(radii[i], 2));
    c.process(image, face, v);
    // Two cues, two images each: side 4 gives 64 values, side 6 gives 144, side 2 gives 16.
    EXPECT_EQ(2 * 2 * sides[i] * sides[i], v.size());
  }
  // A uniform face gives zeros.
  eim_ByteImage flat(150, 150);
  flat.fill(77);
  c.process(flat, face, v);
  for (int32 i = 0; i < v.size(); ++i) EXPECT_EQ(0.0f, v[i]);
  EXPECT_EQ(2 * 4, c.jetSize(0) + 8);  // spin x levels is 0 here
}

// The landmarks may be the creator's own normalised graph, as its
// normaliser shows it: the same vector as from a copy of that graph.
TEST(PatchFvcTest, OwnWorkGraphAsLandmarks) {
  vfv_init();
  const egp_SpatialGraph face = vfv_test::movedFace(vfv_test::faceReference(), 1.2, 0.2, 70, 60);
  const eim_ByteImage image = vfv_test::texture(150, 150, 9);
  vfv_PatchFvc c = facePatchCreator(facePatchCues(3.0f, 2));
  ets_FloatVec fromCopy, fromOwn;
  c.process(image, face, fromCopy);
  // Has to be a copy: the next process call writes to the work graph again.
  const egp_SpatialGraph own = c.normalizer().workGraphE;
  c.process(image, own, fromCopy);
  // Brings the work graph back to the state that own was copied from, so the last call starts from
  // the same landmarks, this time passed as the live member.
  c.process(image, face, fromOwn);
  c.process(image, c.normalizer().workGraphE, fromOwn);
  ASSERT_EQ(fromCopy.size(), fromOwn.size());
  for (int32 i = 0; i < fromCopy.size(); ++i) ASSERT_EQ(fromCopy[i], fromOwn[i]) << i;
}

TEST(PatchFvcTest, RefusalsInOrder) {
  vfv_init();
  const egp_SpatialGraph face = vfv_test::movedFace(vfv_test::faceReference(), 1.0, 0.0, 60, 60);
  const eim_ByteImage image = vfv_test::texture(120, 120, 2);
  vfv_PatchFvc c;
  ets_FloatVec v;
  // A length no run here would produce; it is checked at the end to show that the refusals left v
  // alone.
  v.size(5);
  // Captures by reference, so each use runs with the settings c has at that moment.
  auto run = [&] { c.process(image, face, v); };
  // The creator has no cue model yet either: the image's class is reported first.
  EXPECT_EQ(kPatchProcessErr + "imageA must be eim_ByteImage",
            fa_test::errorOf([&] { c.process(eim_RGBByteImage(4, 4), face, v); }));
  EXPECT_EQ(kPatchProcessErr + "cue model missing", fa_test::errorOf(run));
  c = facePatchCreator(vfv_CueInfoList());
  EXPECT_EQ(kPatchProcessErr + "cue model is empty", fa_test::errorOf(run));
  c.cueModel(facePatchCues(4.0f, 3));
  vfv_CueInfoList mixed = facePatchCues(4.0f, 2);
  vfv_CueInfo odd = mixed.cueInfo(1);
  // 0.5 is also below 1, but the comparison in process comes before getData looks at the radius,
  // so the mismatch is reported.
  odd.radiusE = 0.5f;
  mixed.listE.pushBack(odd);
  c.cueModel(mixed);
  EXPECT_EQ(kPatchProcessErr + "radius mismatch", fa_test::errorOf(run));
  const std::string getData = "ert_Error void vfv_PatchFvc::getData(....):\n";
  // All three cues share the radius, and sameRadius takes two NaN as equal, so both values get
  // past the comparison and are refused by vfv_patchSide under getData's signature.
  for (float r : {0.9f, std::numeric_limits<float>::quiet_NaN()}) {
    c.cueModel(facePatchCues(r, 3));
    EXPECT_EQ(getData + "radius < 1", fa_test::errorOf(run));
  }
  c.cueModel(facePatchCues(2000.0f, 1));
  EXPECT_EQ(getData + "patch side of radius 2000 is above 1024", fa_test::errorOf(run));
  c.cueModel(facePatchCues(2.0f, 1));
  c.vectorMapE.assign(face);
  EXPECT_EQ(kPatchProcessErr + "vector map of class 'egp_SpatialGraph' is not a ets_VectorMap", fa_test::errorOf(run));
  // Left in place, the wrong map would be refused before the reference graph is looked at.
  c.vectorMapE.release();
  egp_SpatialGraph oneEye = vfv_test::faceReference();
  // Changing the id of one node takes one eye away, which is enough for the refusal.
  oneEye.node(1).id = 9;
  c.refGraphE.assign(oneEye);
  EXPECT_EQ(kPatchProcessErr + "reference graph has no eye nodes", fa_test::errorOf(run));
  EXPECT_EQ(5, v.size());
  EXPECT_EQ("ert_Error int32 vfv_PatchFvc::jetSize( int32 indexA ) const:\ncue model missing",
            fa_test::errorOf([] { vfv_PatchFvc().jetSize(0); }));
}

TEST(PatchFvcTest, StoredForm) {
  vfv_init();
  vfv_PatchFvc c;
  // The only field changed, so the text below also pins the default of each other field.
  c.eyeDistanceE = 44.5f;
  const std::string text = fa_test::formOf(c);
  EXPECT_EQ(
      "vfv_PatchFvc 1.00\nref graph =         ebs_ObjectRef to NULL \neye distance =      44.5\nborder =            "
      "0\ncue model =         ebs_ObjectRef to NULL \nhist equalization = true\nmax depth angle =   200\nweight exp = "
      "       1\nvector map =        ebs_ObjectRef to NULL \n",
      text);
  vfv_PatchFvc back;
  esm_InMemStream in(text.data(), static_cast<int64>(text.size()), esm_IO_ASCII);
  back.read(in);
  EXPECT_EQ(44.5f, back.eyeDistanceE);
  // The keys are in the wrong order: reading stops at the first one expected, and the error names
  // it.
  const std::string swapped = "vfv_PatchFvc 1.00 eye distance = 1 ref graph = NULL";
  esm_InMemStream bad(swapped.data(), static_cast<int64>(swapped.size()), esm_IO_ASCII);
  EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { back.read(bad); }), "ref graph ="));
}

}  // namespace
