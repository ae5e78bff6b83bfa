// The image-transform Gabor creators: layouts and counts, mirror pairs
// against the mirrored image, maps and confidence, the mapped placement
// against fixed positions, refusals and stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/DetectionFramework/imagetrafo.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"
#include "Kernel/common/src/FeatureVector/imagetrafogaborfvc.h"
#include "Kernel/common/src/FeatureVector/testing/fv_test_util.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Operator/elementmaps.h"
#include "Kernel/common/src/Operator/operatorlib.h"
#include "Kernel/common/src/Tensor/scalarmap.h"

namespace {

// The sum of the elements (a confidence map for the tests).
class SumScalarMap : public ets_ScalarMap {
 public:
  // An empty vector gives 0. The sum scales with its input, so the confidence shows whether this
  // map ran before or after the global vector map.
  float map(const ets_FloatVec& vecA) const override {
    float s = 0;
    for (int32 i = 0; i < vecA.size(); ++i) s += vecA[i];
    return s;
  }
};

// Each jet holds levels times |spin| values: 2 * 4 = 8, then 1 * 3 = 3 for the negative spin, then
// 3 * 0 = 0. The sizes 8, 3, 11 and 22 in the tests below come from this list, so a change here
// moves the offsets they use.
vfv_CueInfoList trafoCues() {
  vfv_CueInfoList list;
  list.listE.pushBack(vfv_test::gaborCue(20.3f, 24.6f, 0, ets_Float3DVec(0, 0, -1), 2, 4));
  list.listE.pushBack(vfv_test::gaborCue(40.5f, 30.2f, 0, ets_Float3DVec(0.5f, -0.2f, -0.8f), 1, -3));
  list.listE.pushBack(vfv_test::gaborCue(30, 30, 0, ets_Float3DVec(0, 0, -1), 3, 0));  // no entries
  return list;
}

// Column x reads column width - 1 - x: at width 64, column 0 reads 63 and column 20 reads 43.
eim_ByteImage mirroredImage(const eim_ByteImage& imageA) {
  eim_ByteImage m(imageA.width(), imageA.height());
  for (int32 y = 0; y < imageA.height(); ++y) {
    for (int32 x = 0; x < imageA.width(); ++x) m.row(y)[x] = imageA.row(y)[imageA.width() - 1 - x];
  }
  return m;
}

// The squares are summed as double, so float rounding does not eat into the 1e-5 tolerance of the
// callers. The range must lie inside vA.
double lengthOf(const ets_FloatVec& vA, int32 fromA, int32 countA) {
  double s = 0;
  for (int32 i = fromA; i < fromA + countA; ++i) s += double(vA[i]) * vA[i];
  return std::sqrt(s);
}

TEST(TrafoGaborFvcTest, FixedLayoutsMirrorsAndMaps) {
  vfv_init();
  vop_init();
  const eim_ByteImage image = vfv_test::texture(64, 56, 11);
  vfv_ImageTrafoFixedGaborFvc c;
  c.cueModel(trafoCues());
  ets_FloatVec v;
  EXPECT_EQ(1.0f, c.process(image, egp_SpatialGraph(), v));
  ASSERT_EQ(8 + 3, v.size());
  EXPECT_NEAR(1.0, lengthOf(v, 0, 8), 1e-5);  // each jet unit length
  EXPECT_NEAR(1.0, lengthOf(v, 8, 3), 1e-5);

  // Pairs: jet, then the partner's, mirrored about the centre line; the
  // partner on the image equals the jet on the mirrored image.
  c.symmetrizeModelE = true;
  ets_FloatVec s;
  c.process(image, egp_SpatialGraph(), s);
  // The 22 values lie as jet 0 at 0..7, its partner at 8..15, jet 1 at 16..18 and its partner at
  // 19..21. Hence v[8 + i] meets s[16 + i], and m[8 + i] meets s[19 + i].
  ASSERT_EQ(22, s.size());
  for (int32 i = 0; i < 8; ++i) EXPECT_EQ(v[i], s[i]);
  for (int32 i = 0; i < 3; ++i) EXPECT_EQ(v[8 + i], s[16 + i]);
  // With pairing off, m has the plain 11-value layout and the mirroring comes from the image
  // alone.
  c.symmetrizeModelE = false;
  ets_FloatVec m;
  c.process(mirroredImage(image), egp_SpatialGraph(), m);
  for (int32 i = 0; i < 8; ++i) EXPECT_NEAR(m[i], s[8 + i], 0.02) << i;
  for (int32 i = 0; i < 3; ++i) EXPECT_NEAR(m[8 + i], s[19 + i], 0.02) << i;

  // Local map per jet (pair), confidence before the global map.
  c.symmetrizeModelE = true;
  // The factors 2 and 0.5 cancel, so mapped must equal s again, while the confidence, taken
  // between the two maps, is the sum of 2 * s[i]. Taken after the global map it would be half as
  // much.
  c.localVectorMapE.assign(vop_ScaleVecMap(2.0f));
  c.confMapE.ptr().adopt(new SumScalarMap());
  c.globalVectorMapE.assign(vop_ScaleVecMap(0.5f));
  ets_FloatVec mapped;
  const float confidence = c.process(image, egp_SpatialGraph(), mapped);
  ASSERT_EQ(22, mapped.size());
  double sum = 0;
  for (int32 i = 0; i < 22; ++i) {
    EXPECT_FLOAT_EQ(s[i], mapped[i]);
    sum += 2.0 * s[i];
  }
  EXPECT_NEAR(sum, confidence, 1e-4);

  // Through a transform: a 2x downscale of the whole image.
  vfv_ImageTrafoFixedGaborFvc t;
  t.cueModel(trafoCues());
  // Only the length is checked below: it follows from the levels and spins of the cues, not from
  // the size of the transformed image.
  t.imageTrafoE.assign(vde_DownscaleImageTrafo(2));
  ets_FloatVec small;
  t.process(image, egp_SpatialGraph(), small);
  EXPECT_EQ(11, small.size());
  // A colour input without transform is converted to gray: equal channels
  // give the gray image's vector.
  vfv_ImageTrafoFixedGaborFvc plain;
  plain.cueModel(trafoCues());
  ets_FloatVec colour;
  plain.process(eim_RGBByteImage(image), egp_SpatialGraph(), colour);
  ASSERT_EQ(v.size(), colour.size());
  for (int32 i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], colour[i]);

  // Precision 0 samples as 100; one that is not a number has no logarithm:
  // no window pixel, a zero jet.
  vfv_CueInfoList precisions = trafoCues();
  // This refers to the cue inside the list, so setting precisionE on it changes what the next
  // getJet call sees. The unchecked cast holds because trafoCues fills the list with vfv_CueInfo
  // objects.
  vfv_CueInfo& first = static_cast<vfv_CueInfo&>(precisions.listE.object(0));
  vfv_Gabor bank;
  // getJet takes the bank as const, so its tables are filled before the first call.
  bank.initTables();
  ets_FloatVec jet;
  c.getJet(first, image, bank, jet);
  first.precisionE = 100.0f;
  ets_FloatVec hundred;
  c.getJet(first, image, bank, hundred);
  ASSERT_EQ(8, jet.size());
  for (int32 i = 0; i < 8; ++i) EXPECT_EQ(hundred[i], jet[i]);
  // NaN < 1 is false, so this is not the case that Refusals expects to fail as "precision < 1".
  // The jet still holds the values of the first call, so the zeros also show that getJet
  // overwrites all eight elements.
  first.precisionE = NAN;
  c.getJet(first, image, bank, jet);
  ASSERT_EQ(8, jet.size());
  for (int32 i = 0; i < 8; ++i) EXPECT_EQ(0.0f, jet[i]) << i;
}

// The mapped creator places frame cues through a fitted map. The test works out the same positions
// by formula, gives them to the fixed creator and expects the same jets within a tolerance.
TEST(TrafoGaborFvcTest, MappedFollowsTheFace) {
  vfv_init();
  const eim_ByteImage image = vfv_test::texture(96, 96, 4);
  const egp_SpatialGraph ref = vfv_test::faceReference();
  // The face: the reference's frame (eyes 40 apart) scaled to eyes 50
  // apart, then 0.8 times as large, turned and moved.
  const double scale = 0.8, angle = 0.2, tx = 48, ty = 40;
  // The factor is 0.8 * 50 / 40 = 1, so the face keeps the size of the reference, and only the
  // turn and the shift move it.
  const egp_SpatialGraph face = vfv_test::movedFace(ref, scale * 50.0 / 40.0, angle, tx, ty);
  vfv_ImageTrafoMappedGaborFvc mapped;
  mapped.refGraphE.assign(ref);
  // Nodes 0 and 1 are 40 apart in the reference, so the value 50 scales the cue frame by 50 / 40 =
  // 1.25.
  mapped.refDistanceE.set(0, 1, 50.0f);
  mapped.originIdE = 4;  // the nose tip, at (0, 16) scaled by 1.25
  vfv_CueInfoList cues = trafoCues();
  mapped.cueModel(cues);
  // The same cues at their image positions for the fixed creator.
  vfv_CueInfoList placed;
  const ebs_BitField every(0xffffffffu);
  const ets_Float3DVec cog = ref.centerOfGravity(every);
  for (int32 i = 0; i < cues.size(); ++i) {
    vfv_CueInfo c = cues.cueInfo(i);
    c.positionE.x *= 0.2f;  // keep the cues on the face
    c.positionE.y *= 0.2f;
    // The shrunken frame position must go back into the list before positionE is overwritten with
    // the image position. In the other order the mapped creator would take image coordinates for
    // frame coordinates.
    cues.listE.object(i) = c;
    // frame -> reference: add the origin, undo the scale about the centre
    const double fx = c.positionE.x + 0.0 * 1.25, fy = c.positionE.y + (16 - cog.y) * 1.25 + cog.y;
    // The first cue is (4.06, 4.92) after shrinking. With the centre at (0, 12.25), fy = 4.92 +
    // 3.75 * 1.25 + 12.25 = 21.8575, and (rx, ry) is about (3.25, 19.94): the nose tip (0, 16)
    // plus the cue's offset divided by 1.25.
    const double rx = cog.x + (fx - cog.x) / 1.25, ry = cog.y + (fy - cog.y) / 1.25;
    // scale * 1.25 is 1, the factor given to movedFace, so these are the plain cosine and sine of
    // the angle. The first cue lands near (47.2, 60.2), inside the 96 by 96 image.
    const double cs = std::cos(angle) * scale * 1.25, sn = std::sin(angle) * scale * 1.25;
    c.positionE = ets_Float3DVec(static_cast<float>(cs * rx - sn * ry + tx), static_cast<float>(sn * rx + cs * ry + ty), 0);
    placed.listE.pushBack(c);
  }
  mapped.cueModel(cues);
  vfv_ImageTrafoFixedGaborFvc fixed;
  fixed.cueModel(placed);
  ets_FloatVec a, b;
  mapped.process(image, face, a);
  fixed.process(image, face, b);
  ASSERT_EQ(11, a.size());
  EXPECT_NEAR(1.0, lengthOf(a, 0, 8), 1e-5);
  for (int32 i = 0; i < a.size(); ++i) EXPECT_NEAR(b[i], a[i], 2e-3) << i;
}

// Each message is matched whole, with the signature of the method that raises it: faults in the
// parts of a creator carry process, faults in the numbers of a cue carry getJet.
TEST(TrafoGaborFvcTest, Refusals) {
  vfv_init();
  vop_init();
  const eim_ByteImage image = vfv_test::texture(32, 32, 2);
  const egp_SpatialGraph ref = vfv_test::faceReference();
  const std::string fixedSig =
      "ert_Error float vfv_ImageTrafoFixedGaborFvc::process( const eim_Image& imageA, const egp_SpatialGraph& "
      "graphA, ets_FloatVec& vecA ) const:\n";
  const std::string jetSig =
      "ert_Error void vfv_ImageTrafoFixedGaborFvc::getJet( const vfv_CueInfo& infoA, const eim_ByteImage& imageA, "
      "const vfv_Gabor& gaborA, ets_FloatVec& jetA ) const:\n";
  vfv_CueInfoList badSigma = trafoCues(), badPrec = trafoCues(), badLevels = trafoCues(), badSpin = trafoCues(),
                  hugeJet = trafoCues();
  // Sigma, precision and levels are spoilt in the second cue, after a good first one. A creator
  // that wrote vecA cue by cue would have changed it before the error, and the loop below would
  // show that.
  static_cast<vfv_CueInfo&>(badSigma.listE.object(1)).sigmaE = 0;
  static_cast<vfv_CueInfo&>(badPrec.listE.object(1)).precisionE = 0.5f;
  static_cast<vfv_CueInfo&>(badLevels.listE.object(1)).levelsE = -1;
  // The magnitude of INT32_MIN is 2147483648, one more than an int32 can hold, so negating it
  // gives no usable count of orientations.
  static_cast<vfv_CueInfo&>(badSpin.listE.object(2)).spinE = INT32_MIN;
  // 2^20 orientations by 2^10 levels are 2^30 values. That product still fits an int32, so the
  // refusal cannot rest on an overflow.
  static_cast<vfv_CueInfo&>(hugeJet.listE.object(0)).spinE = 1 << 20;
  static_cast<vfv_CueInfo&>(hugeJet.listE.object(0)).levelsE = 1 << 10;
  // Here set spoils one part of an otherwise complete creator, and error is the full text
  // expected. The lambdas capture locals by reference, so the table must not outlive this test
  // body.
  struct Case {
    std::function<void(vfv_ImageTrafoFixedGaborFvc&)> set;
    std::string error;
  } cases[] = {
      {[](vfv_ImageTrafoFixedGaborFvc& c) { c.cueModelE.release(); }, fixedSig + "cue model missing"},
      {[&](vfv_ImageTrafoFixedGaborFvc& c) { c.cueModelE.assign(ref); }, fixedSig + "invalid cue model"},
      {[&](vfv_ImageTrafoFixedGaborFvc& c) { c.imageTrafoE.assign(ref); },
       fixedSig + "Invalid image trafo (egp_SpatialGraph). vde_ImageTrafo expected"},
      {[&](vfv_ImageTrafoFixedGaborFvc& c) { c.localVectorMapE.assign(ref); },
       fixedSig + "local vector map of class 'egp_SpatialGraph' is not a ets_VectorMap"},
      {[&](vfv_ImageTrafoFixedGaborFvc& c) { c.confMapE.assign(vop_ScaleVecMap(1)); },
       fixedSig + "conf map of class 'vop_ScaleVecMap' is not a ets_ScalarMap"},
      {[&](vfv_ImageTrafoFixedGaborFvc& c) { c.globalVectorMapE.assign(ref); },
       fixedSig + "global vector map of class 'egp_SpatialGraph' is not a ets_VectorMap"},
      {[&](vfv_ImageTrafoFixedGaborFvc& c) { c.cueModel(badSigma); }, jetSig + "sigma == 0"},
      {[&](vfv_ImageTrafoFixedGaborFvc& c) { c.cueModel(badPrec); }, jetSig + "precision < 1"},
      {[&](vfv_ImageTrafoFixedGaborFvc& c) { c.cueModel(badLevels); }, jetSig + "levels -1 is negative"},
      {[&](vfv_ImageTrafoFixedGaborFvc& c) { c.cueModel(badSpin); }, jetSig + "spin -2147483648 is out of range"},
      {[&](vfv_ImageTrafoFixedGaborFvc& c) { c.cueModel(hugeJet); },
       jetSig + "1048576 orientations by 1024 levels are too many"},
  };
  for (const Case& k : cases) {
    vfv_ImageTrafoFixedGaborFvc c;
    c.cueModel(trafoCues());
    k.set(c);
    ets_FloatVec v;
    // The output starts with 3 elements and a 7 in front and must come back that way: a refused
    // process leaves vecA as it was.
    v.size(3);
    v[0] = 7;
    EXPECT_EQ(k.error, fa_test::errorOf([&] { c.process(image, ref, v); }));
    EXPECT_EQ(3, v.size());
    EXPECT_EQ(7.0f, v[0]);
  }

  const std::string mappedSig =
      "ert_Error float vfv_ImageTrafoMappedGaborFvc::process( const eim_Image& imageA, const egp_SpatialGraph& "
      "graphA, ets_FloatVec& vecA ) const:\n";
  struct MappedCase {
    std::function<void(vfv_ImageTrafoMappedGaborFvc&)> set;
    std::string error;
  } mappedCases[] = {
      {[](vfv_ImageTrafoMappedGaborFvc& c) { c.refGraphE.release(); },
       "ref graph of class 'NULL' is not a egp_SpatialGraph"},
      {[](vfv_ImageTrafoMappedGaborFvc& c) { c.refDistanceE.set(0, 9, 50); },
       "ref graph has no nodes 0 and 9 of the reference distance"},
      {[&](vfv_ImageTrafoMappedGaborFvc& c) {
         egp_SpatialGraph same = ref;
         // With both nodes in one place their distance is 0, and the frame has no scale, which is
         // the value divided by that distance.
         same.node(1).position = same.node(0).position;
         c.refGraphE.assign(same);
       },
       "reference distance nodes 0 and 1 coincide"},
      {[](vfv_ImageTrafoMappedGaborFvc& c) { c.originIdE = 12; }, "originIdE (12) on in ref graph"},
      {[](vfv_ImageTrafoMappedGaborFvc& c) { c.cueModelE.release(); }, "cue model missing"},
  };
  for (const MappedCase& k : mappedCases) {
    vfv_ImageTrafoMappedGaborFvc c;
    c.refGraphE.assign(ref);
    c.refDistanceE.set(0, 1, 50);
    c.cueModel(trafoCues());
    k.set(c);
    ets_FloatVec v;
    EXPECT_EQ(mappedSig + k.error, fa_test::errorOf([&] { c.process(image, ref, v); }));
  }
  // Any reference distance value is fitted as it stands: the default 0
  // collapses the frame to a point, a negative one turns it round, and one
  // that is not finite leaves positions outside the image.
  for (float value : {0.0f, -50.0f, INFINITY, NAN}) {
    vfv_ImageTrafoMappedGaborFvc c;
    c.refGraphE.assign(ref);
    c.refDistanceE.set(0, 1, value);
    c.cueModel(trafoCues());
    ets_FloatVec v;
    EXPECT_EQ("(no error)", fa_test::errorOf([&] { c.process(image, ref, v); })) << value;
    // The vector has the full length of the model even when positions fall outside the image.
    EXPECT_EQ(c.cueModel().vecSize(), v.size()) << value;
  }
  // A node that exists without group bits is no origin.
  vfv_ImageTrafoMappedGaborFvc c;
  egp_SpatialGraph silent = ref;
  // With its group bits cleared, node 4 is refused in the same words as id 12 above.
  silent.node(4).groupBF = 0u;
  c.refGraphE.assign(silent);
  c.refDistanceE.set(0, 1, 50);
  c.originIdE = 4;
  c.cueModel(trafoCues());
  ets_FloatVec v;
  EXPECT_EQ(mappedSig + "originIdE (4) on in ref graph", fa_test::errorOf([&] { c.process(image, ref, v); }));

  // A negative value scales the frame through its centre: the same as the
  // positive value on the reference graph turned by a half turn there.
  const ebs_BitField every(0xffffffffu);
  egp_SpatialGraph turned = ref;
  // Each position p becomes c - (p - c) about the centre c: with c = (0, 12.25) the eye at (-20,
  // 0) goes to (20, 24.5). The eyes stay 40 apart, so the frame is still scaled by 1.25 in size.
  // The centre is computed before the call moves a node.
  turned.interpolate(turned.centerOfGravity(every), turned, every, -1.0f);
  vfv_ImageTrafoMappedGaborFvc negative, positive;
  negative.refGraphE.assign(ref);
  negative.refDistanceE.set(0, 1, -50);
  positive.refGraphE.assign(turned);
  positive.refDistanceE.set(0, 1, 50);
  ets_FloatVec a, b;
  for (vfv_ImageTrafoMappedGaborFvc* creator : {&negative, &positive}) creator->cueModel(trafoCues());
  negative.process(image, ref, a);
  positive.process(image, ref, b);
  // An empty result would let the loop below pass without comparing anything.
  ASSERT_GT(a.size(), 0);
  ASSERT_EQ(b.size(), a.size());
  for (int32 i = 0; i < a.size(); ++i) EXPECT_NEAR(b[i], a[i], 1e-4f) << i;
}

TEST(TrafoGaborFvcTest, StoredForms) {
  vfv_init();
  vfv_ImageTrafoFixedGaborFvc f;
  EXPECT_EQ(
      "vfv_ImageTrafoFixedGaborFvc 1.00\n{\n"
      "\timage trafo =       ebs_ObjectRef to NULL \n"
      "\tcue model =         ebs_ObjectRef to NULL \n"
      "\tsymmetrize model =  false\n"
      "\tlocal vector map =  ebs_ObjectRef to NULL \n"
      "\tconf map =          ebs_ObjectRef to NULL \n"
      "\tglobal vector map = ebs_ObjectRef to NULL \n}\n",
      fa_test::formOf(f));
  // Rounds: any order, repeats overwrite, missing keys keep their values.
  f.readFromString(
      "vfv_ImageTrafoFixedGaborFvc 1.00 { symmetrize model = true cue model = NULL symmetrize model = false\n"
      "symmetrize model = true }");
  // The key stands in the text as true, false, true, and the last one counts.
  EXPECT_TRUE(f.symmetrizeModelE);
  // An unknown key matches none of the known ones, so the reader takes the block as finished and
  // asks for the closing brace.
  EXPECT_TRUE(fa_test::contains(
      fa_test::errorOf([&] { f.readFromString("vfv_ImageTrafoFixedGaborFvc 1.00 { bogus = 1 }"); }),
      "'}' expected"));
  EXPECT_NE("(no error)", fa_test::errorOf([&] { f.readFromString("vfv_ImageTrafoFixedGaborFvc 1.01 { }"); }));

  vfv_ImageTrafoMappedGaborFvc m;
  // The value 2.5 is not the default 0, so the check on the creator read back cannot pass unless
  // the value is really read.
  m.refDistanceE.set(3, 4, 2.5f);
  m.originIdE = 7;
  EXPECT_EQ(
      "vfv_ImageTrafoMappedGaborFvc 1.00\n{\n"
      "\timage trafo =       ebs_ObjectRef to NULL \n"
      "\tref graph =         ebs_ObjectRef to NULL \n"
      "\tref distance =      vde_RefDistance 1.00\n\tid1 =  3\n\tid2 =  4\n\tvalue = 2.5\n\n"
      "\torigin id =         7\n"
      "\tcue model =         ebs_ObjectRef to NULL \n"
      "\tsymmetrize model =  false\n"
      "\tlocal vector map =  ebs_ObjectRef to NULL \n"
      "\tconf map =          ebs_ObjectRef to NULL \n"
      "\tglobal vector map = ebs_ObjectRef to NULL \n}\n",
      fa_test::formOf(m));
  vfv_ImageTrafoMappedGaborFvc back;
  back.readFromString(fa_test::formOf(m).c_str());
  EXPECT_EQ(7, back.originIdE);
  EXPECT_EQ(4, back.refDistanceE.id2);
  EXPECT_EQ(2.5f, back.refDistanceE.value);
  // The cast picks the overload that takes an ebs_Object and checks the class at run time. Here f
  // is a fixed creator, so assigning it to a mapped one raises.
  EXPECT_EQ(
      "ert_Error ebs_Object& vfv_ImageTrafoMappedGaborFvc::operator=( const ebs_Object& objectA ) : cannot convert "
      "class 'vfv_ImageTrafoFixedGaborFvc&' into 'vfv_ImageTrafoMappedGaborFvc&'",
      fa_test::errorOf([&] { back = static_cast<const ebs_Object&>(f); }));
}

}  // namespace
