#include "Kernel/common/src/FeatureVector/facenorm.h"

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/FaceRecognition/facefunctions.h"
#include "Kernel/common/src/FeatureVector/cuemodelfvc.h"
#include "Kernel/common/src/FeatureVector/fv_internal.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Image/filterwarp.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

const ebs_BitField kEveryNode(0xffffffffu);

ets_Float3DVec unitOf(const ets_Float3DVec& vA) {
  ets_Float3DVec u = vA;
  const double n = vA.norm();
  if (n > 0) u *= static_cast<float>(1.0 / n);
  return u;
}

// The rotation by |vA| about vA; the identity for a vector shorter than
// 1e-20 or not a number.
ets_Float3DMat rotationOf(const ets_Float3DVec& vA) {
  ets_Float3DMat r(1, 0, 0, 0, 1, 0, 0, 0, 1);
  const float length = static_cast<float>(vA.norm());
  if (length == length && !(length < 1e-20f)) r.setRotation(vA);
  return r;
}

ets_Float3DVec scaledTo(const ets_Float3DVec& vA, double lengthA) {
  ets_Float3DVec v = vA;
  v *= static_cast<float>(lengthA / vA.norm());
  return v;
}

// A side of the canvas the face is warped onto. The canvas is allocated by
// it: a posed box of any size (from a stored border or eye distance) is
// refused past the bound, and one that is not a number has no int32 value.
int32 canvasSide(float extentA, const char* sigA) {
  const double side = std::nearbyint(static_cast<double>(extentA));
  if (!(side >= 0.0 && side <= vfv_kMaxCanvasSide)) {
    throw ert_Error("%s:\ncanvas side %g is outside 0 .. %i", sigA, static_cast<double>(extentA), vfv_kMaxCanvasSide);
  }
  return static_cast<int32>(side);
}

}  // namespace

const vfv_CueModel& vfv_FaceNormalizer::normalize(const eim_Image& imageA, const egp_SpatialGraph& graphA,
                                                  const vfv_FaceNormSettings& settingsA, const char* sigA) {
  if (!imageA.isA(eim_classIdOf(eim_CID_ByteImage))) throw ert_Error("%s:\nimageA must be eim_ByteImage", sigA);
  // The landmarks given may be this normaliser's own work graph (a caller
  // handing back what it shows): it was overwritten by the reference before
  // they were fitted, and every value came out of the reference fitted to
  // itself. They are read from a copy.
  if (&graphA == &workGraphE) {
    const egp_SpatialGraph landmarks = graphA;
    return normalize(imageA, landmarks, settingsA, sigA);
  }
  const eim_ByteImage& image = static_cast<const eim_ByteImage&>(imageA);
  const vfv_CueModel& model = vfv_internal::heldCueModel(settingsA.cueModel, sigA);
  const egp_SpatialGraph* ref = dynamic_cast<const egp_SpatialGraph*>(settingsA.refGraph.get());
  if (ref == nullptr) {
    throw ert_Error("%s:\nref graph of class '%s' is not a egp_SpatialGraph", sigA,
                    settingsA.refGraph.isNull() ? "NULL" : settingsA.refGraph.get()->classId().name);
  }
  const float eyes = vfr_eyeDistance3D(*ref);  // the same after the centring below
  if (eyes == -1.0f) throw ert_Error("%s:\nreference graph has no eye nodes", sigA);
  if (!(eyes > 0.0f) || !std::isfinite(eyes)) throw ert_Error("%s:\nreference graph's eye nodes coincide", sigA);
  // Any finite eye distance is taken: 0 collapses the reference onto its
  // centre, a negative one turns it through it. One that is not finite
  // would leave no position of the work graph a number.
  if (!std::isfinite(settingsA.eyeDistance)) {
    throw ert_Error("%s:\neye distance %g is not a finite number", sigA, static_cast<double>(settingsA.eyeDistance));
  }

  // The normalised reference: centre of gravity at the origin, the eyes
  // eyeDistance apart.
  workGraphE = *ref;
  const ets_Float3DVec c = workGraphE.centerOfGravity(kEveryNode);
  workGraphE.translate(ets_Float3DVec(-c.x, -c.y, -c.z), kEveryNode);
  workGraphE.interpolate(ets_Float3DVec(0, 0, 0), workGraphE, kEveryNode, settingsA.eyeDistance / eyes);

  // The head's pose without its roll.
  const ets_Float3DAlt f = egp_rigidAlt(workGraphE, graphA);
  const ets_Float3DMat& fm = f.mat;
  const float s = static_cast<float>(
      std::sqrt(static_cast<double>(fm.xx) * fm.xx + static_cast<double>(fm.xy) * fm.xy +
                static_cast<double>(fm.xz) * fm.xz));
  ets_Float3DMat r0 = fm;
  if (s > 0.0f) r0 *= static_cast<float>(1.0 / s);
  ets_Float3DVec angles = vde_poseVec(r0, vde_EULER_CONVENTION_1);
  angles.z = 0.0f;
  const ets_Float3DMat p = vde_poseMat(angles, vde_EULER_CONVENTION_1);

  // The posed reference and cue points; the canvas holds the cue points
  // and the border.
  egp_SpatialGraph g1 = workGraphE;
  g1.transform(p, ets_Float3DVec(0, 0, 0), g1, kEveryNode);
  egp_SpatialGraph g2 = vfv_CueModelFvc::symCueGraph(model);
  g2.transform(p, ets_Float3DVec(0, 0, 0), g2, kEveryNode);
  ets_FloatRect box = g2.boundingBoxXY(kEveryNode);
  box.enlarge(settingsA.border);
  const int32 w = canvasSide(box.vecMax.x - box.vecMin.x, sigA);
  const int32 h = canvasSide(box.vecMax.y - box.vecMin.y, sigA);
  g1.translateXY(ets_Float2DVec(-box.vecMin.x, -box.vecMin.y), kEveryNode);

  const ets_Float2DAlt t = egp_alt2D(graphA, g1, ets_RIGID_MIRROR);
  eim_filterWarp(warpedImageE, image, t, w, h, 3.0f, warpBufferE, true);
  egp_SpatialGraph gm = graphA;
  gm.mapXY(t, kEveryNode);
  poseE = egp_rigidAlt(workGraphE, gm);
  workGraphE.map(poseE, workGraphE, kEveryNode);
  egp_rbfMap2D(workGraphE, gm, rbfMapE, ets_RIGID_MIRROR, ege_RBF_LINEAR);
  if (settingsA.histEqualization) histEqualizerE.equalize(warpedImageE, warpedImageE);
  return model;
}

ets_Float3DMat vfv_surfaceRotation(const ets_Float3DVec& surfaceA) {
  const ets_Float3DVec n = unitOf(surfaceA);
  if (!(n.z > -1.0f)) return ets_Float3DMat(1, 0, 0, 0, 1, 0, 0, 0, 1);
  const ets_Float3DVec axis(n.y, -n.x, 0.0f);
  const double c = -static_cast<double>(n.z);
  const float t = c < -1.0 ? 3.1415927410125732f : c > 1.0 ? 0.0f : static_cast<float>(std::acos(c));
  ets_Float3DVec v = axis;
  v *= static_cast<float>(t / axis.norm());  // no x-y part: not a number, the identity
  return rotationOf(v);
}

ets_Float3DMat vfv_surfaceFrame(const ets_Float3DVec& surfaceA, const ets_Float3DMat& matA, float maxDepthAngleA) {
  ets_Float3DMat m = matA * vfv_surfaceRotation(surfaceA);
  if (!(maxDepthAngleA < 180.0f)) return m;
  const ets_Float3DVec w = unitOf(ets_Float3DVec(m.xz, m.yz, m.zz));
  const double wz = w.z < -1.0f ? -1.0 : w.z > 1.0f ? 1.0 : w.z;
  const float a = static_cast<float>(std::acos(wz));
  const float l = static_cast<float>(maxDepthAngleA * 0.017453292519943295);
  if (a > l) m = rotationOf(scaledTo(ets_Float3DVec(-w.y, w.x, 0.0f), static_cast<double>(l - a))) * m;
  return m;
}

void vfv_pairWeights(const ets_Float3DMat& poseMatA, const ets_Float3DVec& surfaceAA, const ets_Float3DVec& surfaceBA,
                     float weightExpA, float& shareAA, float& shareBA) {
  const float za = unitOf(poseMatA * surfaceAA).z;
  const float zb = unitOf(poseMatA * surfaceBA).z;
  const float ea = -za * weightExpA;
  const float eb = -zb * weightExpA;
  const float wa = expf(ea);
  const float wb = expf(eb);
  const float sum = wa + wb;
  if (!(sum > 0.0f) || !std::isfinite(sum)) {
    // Large exponents make both weights overflow to infinity or underflow to 0, and wa / (wa + wb) is then not
    // a number although the pair's ratio exp(eb - ea) is well defined: take the shares from that difference.
    // An infinite factor leaves the sign of the normals' difference; equal normals or a factor that is not a
    // number have no ratio and are weighted half and half.
    const double d = std::isfinite(ea) && std::isfinite(eb) ? static_cast<double>(eb) - ea
                                                            : (static_cast<double>(za) - zb) * weightExpA;
    if (std::isnan(d)) {
      shareAA = shareBA = 0.5f;
      return;
    }
    shareAA = static_cast<float>(1.0 / (1.0 + std::exp(d)));
    shareBA = static_cast<float>(1.0 / (1.0 + std::exp(-d)));
    return;
  }
  shareAA = wa / sum;
  shareBA = wb / sum;
}
