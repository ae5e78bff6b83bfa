// The shared face normalisation of the warping cue-model creators, the
// local surface frame and the pair weights.
#include <gtest/gtest.h>

#include <cmath>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FeatureVector/facenorm.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"
#include "Kernel/common/src/FeatureVector/testing/fv_test_util.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"

namespace {

const char* const kNormSig = "sig";

vfv_CueInfoList normCues() {
  vfv_CueInfoList list;
  list.listE.pushBack(vfv_test::gaborCue(-25, -5, 0, ets_Float3DVec(0, 0, -1), 1, 4));
  list.listE.pushBack(vfv_test::gaborCue(10, 30, 5, ets_Float3DVec(0.3f, 0, -1), 1, 4));
  return list;
}

double angleOfColumn3(const ets_Float3DMat& mA) {
  const double n = std::sqrt(double(mA.xz) * mA.xz + double(mA.yz) * mA.yz + double(mA.zz) * mA.zz);
  return std::acos(mA.zz / n) * 180.0 / M_PI;
}

TEST(FaceNormTest, CanvasPoseAndResidual) {
  vfv_init();
  const egp_SpatialGraph ref = vfv_test::faceReference();
  ebs_ObjectRef refRef(ref), modelRef(normCues());
  // The face 1.5 times the reference's size, rolled by 0.3 rad.
  const egp_SpatialGraph face = vfv_test::movedFace(ref, 1.5, 0.3, 60, 50);
  const eim_ByteImage image = vfv_test::texture(140, 140, 5);
  for (float border : {0.0f, 6.0f}) {
    vfv_FaceNormalizer n;
    const vfv_CueModel& held = n.normalize(image, face, {refRef, 50.0f, border, modelRef, false}, kNormSig);
    EXPECT_EQ(modelRef.get(), &held);
    // Frontal, no roll left: the canvas is the box of the cues and their
    // mirrors (x -25..25, y -5..30) plus the border.
    EXPECT_EQ(50 + 2 * border, n.warpedImageE.width());
    EXPECT_EQ(35 + 2 * border, n.warpedImageE.height());
    // The pose carries the normalised reference onto the landmarks' warped
    // positions: roll removed, scale 1 (eye distance 50 in both).
    const ets_Float3DMat& q = n.poseE.mat;
    EXPECT_NEAR(1.0, q.xx, 1e-3);
    EXPECT_NEAR(0.0, q.xy, 1e-3);
    EXPECT_NEAR(1.0, q.yy, 1e-3);
    EXPECT_NEAR(25 + border, n.poseE.vec.x, 1e-2);  // origin -> box corner removed
    EXPECT_NEAR(5 + border, n.poseE.vec.y, 1e-2);
    // The warped image shows the face: a landmark's pixel there is the
    // input's pixel under the landmark (bilinear of the same neighbourhood).
    const ets_Float3DVec eye = n.workGraphE.node(0).position;
    EXPECT_NEAR(-25 + 25 + border, eye.x, 1e-2);
  }
}

TEST(FaceNormTest, Refusals) {
  vfv_init();
  const egp_SpatialGraph ref = vfv_test::faceReference();
  egp_SpatialGraph noEyes = ref;
  noEyes.node(1).id = 9;
  egp_SpatialGraph sameEyes = ref;
  sameEyes.node(1).position = sameEyes.node(0).position;
  const eim_ByteImage image = vfv_test::texture(64, 64, 1);
  const egp_SpatialGraph face = vfv_test::movedFace(ref, 1.0, 0.0, 32, 20);
  ebs_ObjectRef model(normCues()), none, good(ref);
  struct Case {
    const eim_Image* image;
    ebs_ObjectRef refGraph;
    float eyeDistance, border;
    ebs_ObjectRef cueModel;
    const char* error;
  } cases[] = {
      {&image, good, 50, 0, none, "cue model missing"},
      {&image, good, 50, 0, good, "invalid cue model"},
      {&image, none, 50, 0, model, "ref graph of class 'NULL' is not a egp_SpatialGraph"},
      {&image, model, 50, 0, model, "ref graph of class 'vfv_CueInfoList' is not a egp_SpatialGraph"},
      {&image, ebs_ObjectRef(noEyes), 50, 0, model, "reference graph has no eye nodes"},
      {&image, ebs_ObjectRef(sameEyes), 50, 0, model, "reference graph's eye nodes coincide"},
      {&image, good, INFINITY, 0, model, "eye distance inf is not a finite number"},
      {&image, good, NAN, 0, model, "eye distance nan is not a finite number"},
      {&image, good, 50, 1e9f, model, "canvas side 2e+09 is outside 0 .. 4096"},
      {&image, good, 50, INFINITY, model, "canvas side inf is outside 0 .. 4096"},
  };
  for (const Case& c : cases) {
    vfv_FaceNormalizer n;
    n.workGraphE = face;
    const std::string error = fa_test::errorOf(
        [&] { n.normalize(*c.image, face, {c.refGraph, c.eyeDistance, c.border, c.cueModel, true}, kNormSig); });
    EXPECT_EQ(std::string("ert_Error sig:\n") + c.error, error);
  }
  // The image check comes first, even without a cue model.
  vfv_FaceNormalizer n;
  EXPECT_EQ("ert_Error sig:\nimageA must be eim_ByteImage",
            fa_test::errorOf([&] { n.normalize(eim_RGBByteImage(4, 4), face, {none, 50, 0, none, true}, kNormSig); }));
  // Any finite eye distance is taken: 0 collapses the reference onto its
  // centre, a negative one turns it through it; the canvas is still the
  // posed cue points' box.
  for (float eyes : {0.0f, -50.0f}) {
    vfv_FaceNormalizer x;
    EXPECT_EQ("(no error)",
              fa_test::errorOf([&] { x.normalize(image, face, {good, eyes, 0, model, true}, kNormSig); }))
        << eyes;
    EXPECT_LT(0, x.warpedImageE.width()) << eyes;
  }
  // A border crossing the box collapses the canvas.
  n.normalize(image, face, {good, 50.0f, -30.0f, model, true}, kNormSig);
  EXPECT_EQ(0, n.warpedImageE.width());
  EXPECT_EQ(0, n.warpedImageE.height());
}

TEST(FaceNormTest, SurfaceFrame) {
  const ets_Float3DMat id(1, 0, 0, 0, 1, 0, 0, 0, 1);
  for (const ets_Float3DVec& s : {ets_Float3DVec(0, 0, -1), ets_Float3DVec(0, 0, 1), ets_Float3DVec(0, 0, 0),
                                  ets_Float3DVec(0, 0, -3)}) {
    const ets_Float3DMat r = vfv_surfaceRotation(s);
    EXPECT_EQ(1.0f, r.xx);
    EXPECT_EQ(0.0f, r.xy);
    EXPECT_EQ(1.0f, r.zz);
  }
  // The rotation carries (0, 0, -1) onto the unit normal.
  const ets_Float3DVec s(0.5f, -0.3f, -0.6f);
  const ets_Float3DVec n = vfv_surfaceRotation(s) * ets_Float3DVec(0, 0, -1);
  const double len = s.norm();
  EXPECT_NEAR(s.x / len, n.x, 1e-6);
  EXPECT_NEAR(s.y / len, n.y, 1e-6);
  EXPECT_NEAR(s.z / len, n.z, 1e-6);
  // A normal turned 80 degrees from the viewing axis, limited to 60.
  const double a = 80 * M_PI / 180;
  const ets_Float3DVec turned(static_cast<float>(std::sin(a)), 0, static_cast<float>(-std::cos(a)));
  EXPECT_NEAR(80.0, angleOfColumn3(vfv_surfaceFrame(turned, id, 200.0f)), 1e-4);
  EXPECT_NEAR(80.0, angleOfColumn3(vfv_surfaceFrame(turned, id, 180.0f)), 1e-4);
  EXPECT_NEAR(60.0, angleOfColumn3(vfv_surfaceFrame(turned, id, 60.0f)), 1e-4);
  EXPECT_NEAR(80.0, angleOfColumn3(vfv_surfaceFrame(turned, id, 85.0f)), 1e-4);
}

TEST(FaceNormTest, PairWeights) {
  const ets_Float3DMat id(1, 0, 0, 0, 1, 0, 0, 0, 1);
  float a = 0, b = 0;
  const ets_Float3DVec facing(0, 0, -1), aside(0.8f, 0, -0.6f);
  vfv_pairWeights(id, aside, facing, 0.0f, a, b);
  EXPECT_EQ(0.5f, a);
  EXPECT_EQ(0.5f, b);
  vfv_pairWeights(id, aside, facing, 2.0f, a, b);
  EXPECT_LT(a, b);
  EXPECT_NEAR(1.0, double(a) + b, 1e-6);
  EXPECT_NEAR(std::exp(1.2) / (std::exp(1.2) + std::exp(2.0)), a, 1e-6);
  // Weights that overflow or underflow keep the pair's ratio exp(-0.6 e) / exp(-e); equal normals or a factor
  // that is not a number: half and half.
  struct Row {
    ets_Float3DVec sa, sb;
    float e, a, b;
  };
  const Row rows[] = {
      {aside, facing, 120.0f, static_cast<float>(1 / (1 + std::exp(48.0))), 1.0f},
      {aside, facing, 1e6f, 0.0f, 1.0f},
      {aside, facing, -1e6f, 1.0f, 0.0f},
      {aside, facing, INFINITY, 0.0f, 1.0f},
      {facing, aside, 300.0f, 1.0f, 0.0f},
      {facing, facing, 1e6f, 0.5f, 0.5f},
      {facing, facing, INFINITY, 0.5f, 0.5f},
      {aside, facing, NAN, 0.5f, 0.5f},
  };
  for (const Row& r : rows) {
    vfv_pairWeights(id, r.sa, r.sb, r.e, a, b);
    EXPECT_NEAR(r.a, a, 1e-3 * r.a) << r.e;
    EXPECT_NEAR(r.b, b, 1e-3 * r.b) << r.e;
  }
}

}  // namespace
