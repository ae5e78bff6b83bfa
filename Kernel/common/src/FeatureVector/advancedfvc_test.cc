// The advanced Gabor-jet creator: layout and counts, pair weights, the
// default and limited kernel tilt, refusals and the stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FeatureVector/advancedfvc.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"
#include "Kernel/common/src/FeatureVector/testing/fv_test_util.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"

namespace {

// The last two arguments of gaborCue multiply, sign aside, to the length of the jet: 2 * 4 = 8, 1
// * 3 = 3 and 3 * 0 = 0. Mirrored, that makes (8 + 3 + 0) * 2 = 22 entries, the number the tests
// below build on. The first normal points straight along the viewing axis, the second leans
// sideways, so that pair weights and the tilt limit have something to act on.
vfv_CueInfoList advancedCues() {
  vfv_CueInfoList list;
  list.listE.pushBack(vfv_test::gaborCue(-12, -2, 0, ets_Float3DVec(0, 0, -1), 2, 4));
  list.listE.pushBack(vfv_test::gaborCue(-20, 20, 3, ets_Float3DVec(-0.6f, 0.1f, -0.8f), 1, -3));
  list.listE.pushBack(vfv_test::gaborCue(0, 30, 0, ets_Float3DVec(0, 0, -1), 3, 0));  // no entries
  return list;
}

// A complete creator that the tests then alter in one respect. No vector map is set, so process()
// returns the weighted jets themselves and their entries can be checked by position.
vfv_AdvancedFvc advancedCreator() {
  vfv_AdvancedFvc c;
  c.refGraphE.assign(vfv_test::faceReference());
  c.cueModel(advancedCues());
  c.borderE = 12.0f;
  return c;
}

// Euclidean length of countA entries from fromA on, summed in double so that rounding stays well
// below the tolerances used. The range must lie inside the vector; it is not checked here.
double normOf(const ets_FloatVec& vA, int32 fromA, int32 countA) {
  double s = 0;
  for (int32 i = fromA; i < fromA + countA; ++i) s += double(vA[i]) * vA[i];
  return std::sqrt(s);
}

// The weights are not visible from outside, but they can be read back: a jet has length 1 before
// weighting, so the length of its slice in the result is its weight.
TEST(AdvancedFvcTest, LayoutAndPairWeights) {
  vfv_init();
  const eim_ByteImage image = vfv_test::texture(160, 160, 8);
  const egp_SpatialGraph face = vfv_test::movedFace(vfv_test::faceReference(), 1.4, -0.25, 80, 70);
  vfv_AdvancedFvc c = advancedCreator();
  // One creator serves all three exponents, which also shows that a repeated call does not depend
  // on what the previous one left in the working members.
  for (float weightExp : {0.0f, 1.0f, 3.0f}) {
    c.weightExpE = weightExp;
    ets_FloatVec v;
    EXPECT_EQ(1.0f, c.process(image, face, v));
    // jet 0 (8), its mirror (8), jet 1 (3), its mirror (3); cue 2 nothing.
    ASSERT_EQ(22, v.size());
    // Slices start where the jets before them end: 0, 0 + 8 = 8, 8 + 8 = 16 and 16 + 3 = 19.
    const double a0 = normOf(v, 0, 8), b0 = normOf(v, 8, 8), a1 = normOf(v, 16, 3), b1 = normOf(v, 19, 3);
    EXPECT_NEAR(1.0, a0 + b0, 1e-5);
    EXPECT_NEAR(1.0, a1 + b1, 1e-5);
    // With exponent 0 the direction a point faces has no influence, so each side gets exactly
    // half, the tilted cue included.
    if (weightExp == 0.0f) {
      EXPECT_NEAR(0.5, a0, 1e-6);
      EXPECT_NEAR(0.5, b1, 1e-6);
    } else {
      // Frontal normals weigh the same; cue 1 turns away (x -0.6), its
      // mirror toward the other side: equal tilt, equal share.
      EXPECT_NEAR(0.5, a0, 1e-5);
      EXPECT_NEAR(a1, b1, 1e-3);
    }
  }
  // A tilt limit changes only the tilted cue's jets.
  ets_FloatVec free, limited;
  // weightExpE is still 3 from the last round of the loop in both runs, so the tilt limit is the
  // only difference between them.
  c.process(image, face, free);
  // The normal (-0.6, 0.1, -0.8) leans about 37 degrees from the viewing axis (sideways part 0.608
  // against depth 0.8), well past a limit of 20, while the normal of cue 0 does not lean at all.
  c.maxGaborDepthAngleE = 20.0f;
  c.process(image, face, limited);
  // Exact equality is intended: for cue 0 and its mirror the limit does not apply, so the
  // arithmetic is the same in both runs.
  for (int32 i = 0; i < 16; ++i) EXPECT_EQ(free[i], limited[i]);
  double change = 0;
  for (int32 i = 16; i < 22; ++i) change += std::fabs(free[i] - limited[i]);
  EXPECT_GT(change, 1e-3);
  // The canvas: the posed cue points and their mirrors plus the border.
  EXPECT_EQ(40 + 24, c.normalizer().warpedImageE.width());
  // Height 32 spans y from -2 (cue 0) to 30 (cue 2, which counts for the canvas although it has no
  // entries). Width 40 spans x from -20 (cue 1) to its mirror at 20. The border of 12 on both
  // sides adds 24 to each.
  EXPECT_EQ(32 + 24, c.normalizer().warpedImageE.height());
}

// Each row spoils one setting of a working creator and expects one exact message, with the output
// vector untouched. Further down come settings that look odd but are accepted.
TEST(AdvancedFvcTest, Refusals) {
  vfv_init();
  const eim_ByteImage image = vfv_test::texture(96, 96, 3);
  const egp_SpatialGraph face = vfv_test::movedFace(vfv_test::faceReference(), 1.0, 0.0, 48, 40);
  // The two prefixes tell the stages apart: sig stands for checks made on behalf of process() as a
  // whole, jetSig for a refusal while a cue is being sampled, when the face has already been
  // normalised.
  const std::string sig =
      "ert_Error float vfv_AdvancedFvc::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
      "ets_FloatVec& vecA ) const:\n";
  const std::string jetSig = "ert_Error void vfv_AdvancedFvc::getJet(....):\n";
  // Separate lists, so that each row meets a single defect and the message cannot come from
  // another one.
  vfv_CueInfoList badSigma = advancedCues(), badPrec = advancedCues();
  static_cast<vfv_CueInfo&>(badSigma.listE.object(0)).sigmaE = 0;
  static_cast<vfv_CueInfo&>(badPrec.listE.object(1)).precisionE = 0.5f;
  // A wave number shrunk over 258 levels to 1e-37: its window would take in
  // any image from any distance.
  vfv_CueInfoList fading = advancedCues();
  // The number of entries stays far below the vector limit, so this row reaches getJet() and fails
  // on the window width, not on the count.
  static_cast<vfv_CueInfo&>(fading.listE.object(0)).levelsE = 258;
  static_cast<vfv_CueInfo&>(fading.listE.object(0)).factorE = 0.719f;
  vfv_CueInfoList countless = advancedCues();
  // 4097 * 4096 = 16781312 entries, 4096 more than the limit of 16777216, and the mirror doubles
  // that. The prefix expected is that of process(), because the size is bounded before any jet is
  // sampled.
  static_cast<vfv_CueInfo&>(countless.listE.object(0)).levelsE = 4097;
  static_cast<vfv_CueInfo&>(countless.listE.object(0)).spinE = 4096;
  // One change to apply to a fresh creator and the full text it must lead to.
  struct Case {
    std::function<void(vfv_AdvancedFvc&)> set;
    std::string error;
  } cases[] = {
      {[](vfv_AdvancedFvc& c) { c.cueModelE.release(); }, sig + "cue model missing"},
      {[](vfv_AdvancedFvc& c) { c.cueModelE.assign(vfv_test::faceReference()); }, sig + "invalid cue model"},
      {[](vfv_AdvancedFvc& c) { c.refGraphE.release(); }, sig + "ref graph of class 'NULL' is not a egp_SpatialGraph"},
      {[](vfv_AdvancedFvc& c) { c.eyeDistanceE = NAN; }, sig + "eye distance nan is not a finite number"},
      {[](vfv_AdvancedFvc& c) { c.vectorMapE.assign(vfv_test::faceReference()); },
       sig + "vector map of class 'egp_SpatialGraph' is not a ets_VectorMap"},
      {[&](vfv_AdvancedFvc& c) { c.cueModel(badSigma); }, jetSig + "sigma == 0"},
      {[&](vfv_AdvancedFvc& c) { c.cueModel(badPrec); }, jetSig + "precision < 1"},
      {[&](vfv_AdvancedFvc& c) { c.cueModel(fading); }, jetSig + "envelope width 3.46479e+37 above 65536"},
      // The counts are taken as stored; the whole vector is bounded before
      // it is allocated.
      {[&](vfv_AdvancedFvc& c) { c.cueModel(countless); }, sig + "feature vector above 16777216 elements"},
  };
  for (const Case& k : cases) {
    // Built anew for each row, so that the changes do not add up.
    vfv_AdvancedFvc c = advancedCreator();
    k.set(c);
    ets_FloatVec v;
    // A marked vector: a resize or a partial write by a refused call would show in its size or in
    // the 5.
    v.size(2);
    v[1] = 5;
    EXPECT_EQ(k.error, fa_test::errorOf([&] { c.process(image, face, v); }));
    EXPECT_EQ(2, v.size());
    EXPECT_EQ(5.0f, v[1]);
  }
  // Any finite eye distance is taken (0 collapses the reference, a negative
  // one turns it): the vector has its full length.
  for (float eyes : {0.0f, -1.0f}) {
    vfv_AdvancedFvc c = advancedCreator();
    c.eyeDistanceE = eyes;
    ets_FloatVec v;
    EXPECT_EQ("(no error)", fa_test::errorOf([&] { c.process(image, face, v); })) << eyes;
    // vecSize() of the model counts the cues without their mirrors, here 11, hence the factor 2.
    EXPECT_EQ(c.cueModel().vecSize() * 2, v.size()) << eyes;
  }
  // The image check first, even without a cue model.
  vfv_AdvancedFvc empty;
  ets_FloatVec v;
  // This creator lacks the reference graph and the cue model too; getting the image message shows
  // that process() looks at the image before either of them.
  EXPECT_EQ(sig + "imageA must be eim_ByteImage",
            fa_test::errorOf([&] { empty.process(eim_RGBByteImage(4, 4), face, v); }));
  // Precision 0 samples with 100.
  vfv_CueInfoList zeroPrec = advancedCues();
  vfv_AdvancedFvc c = advancedCreator(), d = advancedCreator();
  // Only d is given an explicit 100; c keeps the cue as gaborCue builds it, and the vectors must
  // agree bit for bit.
  static_cast<vfv_CueInfo&>(zeroPrec.listE.object(0)).precisionE = 100.0f;
  d.cueModel(zeroPrec);
  ets_FloatVec a, b;
  c.process(image, face, a);
  d.process(image, face, b);
  ASSERT_EQ(a.size(), b.size());
  for (int32 i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]);
  // A precision that is not a number has no logarithm: its windows hold no
  // pixel and the jet is zero.
  vfv_CueInfo nan = vfv_test::gaborCue(4, 2, 0, ets_Float3DVec(0, 0, -1), 2, 4);
  vfv_Gabor bank;
  // process() does this for its own bank; a caller of getJet() that brings a bank has to do it
  // first.
  bank.initTables();
  ets_FloatVec jet;
  // Works on the canvas, pose and residual map left by the last c.process() above, so that call
  // has to come first.
  c.getJet(nan, c.normalizer().warpedImageE, c.normalizer().poseE, c.normalizer().rbfMapE, bank, jet);
  ASSERT_EQ(8, jet.size());
  // Shows that the place does give a response, so the zeros further down are due to the precision
  // alone.
  EXPECT_LT(0.0f, jet[0]);
  nan.precisionE = NAN;
  c.getJet(nan, c.normalizer().warpedImageE, c.normalizer().poseE, c.normalizer().rbfMapE, bank, jet);
  // The jet keeps its length of 2 * 4 = 8, and normalising it leaves the zeros as they are instead
  // of dividing by a length of 0.
  ASSERT_EQ(8, jet.size());
  for (int32 i = 0; i < 8; ++i) EXPECT_EQ(0.0f, jet[i]) << i;
}

// A stored creator (found by fuzzing) whose cue shrinks its wave number
// over many levels, so a level's window would reach any image from any
// distance (the response's squared disc offsets overflowed 64 bits): refused
// when it runs.
TEST(AdvancedFvcTest, StoredCueWhoseWindowOutgrowsEveryImageIsRefused) {
  vfv_init();
  static const char kStored[] =
      "\x00\x00\x08\x80\x42\x00\x64\x00\x00\x00\x00\x00\x17\x00\x00\x00\x01\x00\x00\x0e\x70\x00\x00\x65\x00\x00\x00\x00"
      "\x00\x00\x00\x0d\x10\x00\x00\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x09\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x00\x00\x00"
      "\x00\x01\x00\x00\x00\x00\x00\xa0\x41\x00\x00\xb0\x41\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x01\x00\x00\x00"
      "\x02\x00\x00\x00\x00\x00\xf0\x41\x00\x00\xb0\x41\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x02\x00\x00\x00\x04"
      "\x00\x00\x00\x00\x00\x20\x42\x00\x00\xb0\x41\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x03\x00\x00\x00\x08\x00"
      "\x00\x00\x00\x00\xa0\x41\x00\x00\xf8\x41\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x14\x00\x00\x00\x01\x00\x00"
      "\x00\x00\x00\xf0\x41\x00\x00\xf8\x41\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x05\x00\x00\x00\x02\x00\x00\x00"
      "\x00\x00\x20\x42\x00\x00\xf8\x41\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x06\x00\x00\x00\x04\x00\x00\x00\x00"
      "\x00\xa0\xcd\x00\x00\x20\x42\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x07\x00\x00\x00\x08\x00\x00\x00\x00\x00"
      "\xf0\x41\x00\x00\x20\x42\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x08\x00\x00\x00\x01\x00\x00\x00\x00\x00\x20"
      "\x42\x00\x00\x20\x42\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x20\x41\x00\x00\x80\x40\x00\x00\x17\x00\x00\x00"
      "\x01\x00\x00\x03\x80\x42\x00\x64\x00\x00\x00\x00\x00\x15\x00\x00\x00\x02\x00\x00\x00\x00\x00\x17\x00\x00\x00\x01"
      "\x00\x00\x01\x80\x42\x00\x67\x00\x00\x00\x00\x00\x40\xc0\x00\x00\x00\x40\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x80\xbf\x9a\x99\x99\x3f\x30\x30\x38\x3f\x00\x00\x40\x40\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x02\x01\x00\x00\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x17\x00\x00\x00\x00\x00\x00\x17"
      "\x00\x00\x00\x00\x00\x00\x17\x00\x00\x00\x01\x00\x00\x01\x80\x42\x00\x67\x00\x00\x00\x00\x00\x40\x40\x00\x00\x00"
      "\xc0\xff\xff\xff\xff\x5c\x99\x99\x3e\x00\x00\x00\x00\x00\x00\x80\xbf\x9a\x99\x99\x3f\x33\x33\x33\x3f\x00\x00\x40"
      "\x40\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x00\x00\xfd\xff\xff\xff\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x17\x00\x00\x00\x00\x00\x00\x17\x00\x00\x00\x00\x01\x99\x00\x48\x43\x00\x00\x80\x3f\x00\x00\x17\x00"
      "\x00\x00\x00";
  // The data contains zero bytes, so its length must come from sizeof, less the terminating zero
  // that the literal adds; a string length function would stop at the first byte.
  esm_InMemStream in(kStored, static_cast<int64>(sizeof(kStored) - 1), esm_IO_DETECT);
  ebs_ObjectPtr object;
  ebs_readObject(in, object);
  // The cast on the next line is unchecked and relies on this assertion having stopped the test
  // for a null or foreign object.
  ASSERT_TRUE(!object.isNull() && object->isA(vfv_classIdOf(vfv_CID_AdvancedFvc)));
  const vfv_AdvancedFvc& c = static_cast<const vfv_AdvancedFvc&>(*object);
  const eim_ByteImage image = vfv_test::texture(64, 64, 3);
  const egp_SpatialGraph face = vfv_test::movedFace(vfv_test::faceReference(), 1.0, 0.0, 32, 28);
  ets_FloatVec v;
  // The prefix is that of getJet(): the stored values are accepted by the reader, and the width is
  // judged only when the cue is sampled.
  EXPECT_EQ(fa_test::errorOf([&] { c.process(image, face, v); }),
            "ert_Error void vfv_AdvancedFvc::getJet(....):\nenvelope width 1.39094e+37 above 65536");
}

// A stored creator (found by fuzzing) whose first cue has no orientations
// but 1612709992 levels: sampling its empty jet stepped through every
// level for minutes. Read as stored, its empty jet visits no level.
TEST(AdvancedFvcTest, StoredCueWithCountlessLevelsVisitsNoLevel) {
  vfv_init();
  static const char kStored[] =
      "\x00\x00\x08\x80\x42\x00\x64\x00\x00\x00\x00\x00\x17\x00\x00\x00\x01\x00\x00\x0e\x70\x00\x00\x65\x00\x00\x00\x00"
      "\x00\x00\x00\x0d\x10\x00\x00\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x09\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x00\x00\x00"
      "\x00\x01\x00\x00\x00\x00\x00\xa0\x41\x00\x00\xb0\x41\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x01\x00\x00\x00"
      "\x02\x00\x00\x00\x00\x00\xf0\x41\x00\x00\xb0\x41\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x02\x00\x00\x00\x04"
      "\x00\x00\x00\x00\x00\xe0\xbd\xff\xff\x4f\xc5\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x03\x00\x00\x00\x08\x00"
      "\x00\x00\x00\x00\xa0\x41\x00\x00\xf8\x41\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x04\x00\x00\x00\x01\x00\x00"
      "\x00\x00\x00\xf0\x41\x00\x00\xf8\x41\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x05\x00\x00\x00\x02\x00\x00\x00"
      "\x00\x00\x20\x42\x00\x00\xf8\x41\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x06\x00\x00\x00\x04\x00\x00\x00\x00"
      "\x00\xa0\x41\x00\x00\x20\x42\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x07\x00\x00\x00\x08\x00\x00\x00\x00\x00"
      "\xf0\x41\x00\x00\x20\x42\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x08\x00\x00\x00\x01\x00\x00\x00\x00\x00\x20"
      "\x42\x00\x00\x20\x42\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x20\x41\x00\x00\x80\x40\x00\x00\x17\x00\x00\x00"
      "\x01\x00\x00\x03\x80\x42\x00\x64\x00\x00\x00\x00\x00\x15\x00\x00\x00\x02\x00\x00\x00\x00\x00\x17\x00\x00\x00\x01"
      "\x00\x00\x01\x80\x42\x00\x67\x00\x00\x00\x00\x00\x40\xc0\x00\x00\x00\x40\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x80\xbf\x9a\x99\x99\x3f\x33\x33\x33\x3f\x00\x00\x40\x40\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\xd0\x77\x68\x00\x20\x60\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x17\x00\x00\x00\x00\x00\x00\x17"
      "\x00\x00\x00\x00\x00\x00\x17\x00\x00\x00\x01\x00\x00\x01\x80\x42\x00\x67\x00\x00\x00\x00\x00\x40\x40\x00\x00\x00"
      "\x40\x00\x00\x00\x00\x9a\x99\x99\x3e\x00\x00\x00\x00\x00\x00\x80\xbf\x9a\x99\x99\x3f\x33\x33\x32\x3f\x00\x00\x40"
      "\x40\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x00\x00\xfd\xff\xff\xff\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x17\x00\x00\x00\x00\x00\x00\x17\x00\x00\x00\x00\x01\x00\x00\x48\x43\x00\x00\x80\x3f\x00\x00\x17\x00"
      "\x00\x00\x00";
  esm_InMemStream in(kStored, static_cast<int64>(sizeof(kStored) - 1), esm_IO_DETECT);
  ebs_ObjectPtr object;
  // Reading has to succeed, otherwise the test would end before the sampling it is about.
  ASSERT_EQ("(no error)", fa_test::errorOf([&] { ebs_readObject(in, object); }));
  const vfv_AdvancedFvc* c = dynamic_cast<const vfv_AdvancedFvc*>(object.get());
  ASSERT_NE(nullptr, c);
  const eim_ByteImage image = vfv_test::texture(160, 160, 8);
  const egp_SpatialGraph face = vfv_test::movedFace(vfv_test::faceReference(), 1.0, 0.0, 80, 70);
  ets_FloatVec v;
  // The value at stake is the running time as well as the result: a loop over the levels of an
  // empty jet would still give the right vector, but only after minutes.
  EXPECT_EQ("(no error)", fa_test::errorOf([&] { c->process(image, face, v); }));
  // The first cue and its mirror add nothing; what remains gives 6 entries on each side.
  EXPECT_EQ(12, v.size());
}

// Every kernel window of a cue as wide as a canvas of 240 x 232 pixels:
// 4096 of them would sum 2.3e8 pixels for one jet (and as many for its
// mirror). Refused before the first is summed.
TEST(AdvancedFvcTest, KernelWindowsBeyondTheCallsBudgetAreRefused) {
  vfv_init();
  const eim_ByteImage image = vfv_test::texture(96, 96, 3);
  const egp_SpatialGraph face = vfv_test::movedFace(vfv_test::faceReference(), 1.0, 0.0, 48, 40);
  vfv_CueInfoList wide = advancedCues();
  vfv_CueInfo& cue = static_cast<vfv_CueInfo&>(wide.listE.object(0));
  // 1 * 4096 entries are far below the limit on the vector, so the pixel budget is what stops this
  // call.
  cue.levelsE = 1;
  cue.spinE = 4096;
  cue.kAbsE = 0.001f;
  vfv_AdvancedFvc c = advancedCreator();
  c.cueModel(wide);
  // The border of 100 on both sides enlarges the 40 x 32 span of the cue points to 240 x 232, and
  // with it the windows, which are counted as far as they lie on the canvas.
  c.borderE = 100.0f;
  ets_FloatVec v;
  const std::string error = fa_test::errorOf([&] { c.process(image, face, v); });
  // The canvas can be inspected although the call threw, because normalisation is finished before
  // the first jet is sampled.
  const eim_ByteImage& canvas = c.normalizer().warpedImageE;
  ASSERT_EQ(40 + 200, canvas.width());
  ASSERT_EQ(32 + 200, canvas.height());
  // 4096 * 240 * 232 = 228065280 pixels, about 3.4 times the budget of 67108864. The product still
  // fits a 32-bit int.
  EXPECT_EQ("ert_Error void vfv_AdvancedFvc::getJet(....):\nkernel windows of " + std::to_string(4096 * 240 * 232) +
                " pixels pass what is left of a call's 67108864",
            error);
  EXPECT_EQ(0, v.size());
}

// Run by another creator (an array), a creator takes its kernel windows
// from that call's budget, not from a whole one of its own.
TEST(AdvancedFvcTest, KernelWindowsComeFromTheCallersBudget) {
  vfv_init();
  const eim_ByteImage image = vfv_test::texture(96, 96, 3);
  const egp_SpatialGraph face = vfv_test::movedFace(vfv_test::faceReference(), 1.0, 0.0, 48, 40);
  const vfv_AdvancedFvc c = advancedCreator();
  ets_FloatVec alone;
  // The control run: on a budget of its own the same creator gets through, so the refusal below
  // must come from what the caller has already taken.
  c.process(image, face, alone);
  EXPECT_GT(alone.size(), 0);
  // Has to stay alive across the nested process() call, whose own vcv_CallBudget then counts
  // against this one.
  const vcv_CallBudget caller;
  // Leaves 1000 pixels, fewer than the kernel windows of this creator need.
  ASSERT_TRUE(vcv_CallBudget::take(vfv_kMaxCallPixels - 1000));
  ets_FloatVec v;
  const std::string error = fa_test::errorOf([&] { c.process(image, face, v); });
  // Position 0 means the message starts with this text. The pixel count that follows is left open,
  // since it depends on the cue at which the budget runs out.
  EXPECT_EQ(0u, error.find("ert_Error void vfv_AdvancedFvc::getJet(....):\nkernel windows of ")) << error;
  EXPECT_NE(std::string::npos, error.find(" pixels pass what is left of a call's 67108864")) << error;
}

// Pins down the text form in both directions, so a change of label, order or default that would
// break stored creators shows up here.
TEST(AdvancedFvcTest, StoredForm) {
  vfv_init();
  vfv_AdvancedFvc c;
  // A creator straight from the default constructor: the text lists the member defaults, and the
  // empty references are written as NULL.
  EXPECT_EQ(
      "vfv_AdvancedFvc 1.00\n"
      "ref graph =               ebs_ObjectRef to NULL \n"
      "eye distance =            50\n"
      "border =                  0\n"
      "cue model =               ebs_ObjectRef to NULL \n"
      "hist equalization =       true\n"
      "max gabor depth angle =   200\n"
      "weight exp =              1\n"
      "vector map =              ebs_ObjectRef to NULL \n",
      fa_test::formOf(c));
  // The reader takes the same fields on a single line, without the padding and with a bare NULL
  // for a reference. The values differ from the defaults, so a field that was skipped would be
  // noticed.
  c.readFromString(
      "vfv_AdvancedFvc 1.00 ref graph = NULL eye distance = 40 border = 2 cue model = NULL hist equalization = false "
      "max gabor depth angle = 60 weight exp = 0.5 vector map = NULL");
  EXPECT_EQ(40.0f, c.eyeDistanceE);
  EXPECT_FALSE(c.histEqualizationE);
  EXPECT_EQ(60.0f, c.maxGaborDepthAngleE);
  EXPECT_EQ(0.5f, c.weightExpE);
  // A version above kAdvancedVersion is refused, even though the text starts with the right class
  // name.
  EXPECT_NE("(no error)", fa_test::errorOf([&] { c.readFromString("vfv_AdvancedFvc 1.01 ref graph = NULL"); }));
  // The cast picks the overload taking any ebs_Object, so the mismatch is found at run time by the
  // class check and not by the compiler.
  EXPECT_EQ(
      "ert_Error ebs_Object& vfv_AdvancedFvc::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'vfv_Gabor&' into 'vfv_AdvancedFvc&'",
      fa_test::errorOf([&] { c = static_cast<const ebs_Object&>(vfv_Gabor()); }));
}

}  // namespace
