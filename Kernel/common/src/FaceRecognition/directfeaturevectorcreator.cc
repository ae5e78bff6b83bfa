/*
 * Turns a face image and its landmark graph into a vector of gray values. process checks the
 * settings, scales the reference graph into workGraphE, warps the image onto it into workImageE,
 * copies the pixels out in one of two layouts and takes off their mean before vfr_finishVector
 * gets the vector. Construction from another object and assignment end in the operator for the
 * class itself, which copies the settings but not the work members. write and read share one field
 * order and have to change together.
 */
#include "Kernel/common/src/FaceRecognition/directfeaturevectorcreator.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Image/imagelib.h"

using vde_internal::readField;
using vde_internal::writeField;
using vfr_internal::readRef;
using vfr_internal::writeRef;

namespace {

// Stored as 1.01. Version 100 has no line for the separate halves, so a further field needs a
// higher number here and a version test in read.
const int32 kDirectVersion = 101;
const char* const kSig =
    "void vfr_DirectFeatureVectorCreator::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
    "ets_FloatVec& vecA ) const";

}  // namespace

vfr_DirectFeatureVectorCreator::vfr_DirectFeatureVectorCreator(const vfr_DirectFeatureVectorCreator& creatorA)
    : ert_RefCounted(), vfr_FeatureVectorCreator() {
  // The members have their in-class defaults by now, so a new setting needs copying only in the
  // assignment operator.
  operator=(creatorA);
}

vfr_DirectFeatureVectorCreator::vfr_DirectFeatureVectorCreator(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vfr_DirectFeatureVectorCreator::operator=(const ebs_Object& objectA) {
  // assignable throws for an object of another class before any field is touched, so a refused
  // assignment leaves this object as it was.
  return operator=(
      vfr_internal::assignable<vfr_DirectFeatureVectorCreator>(objectA, vfr_CID_DirectFeatureVectorCreator));
}

vfr_FeatureVectorCreator& vfr_DirectFeatureVectorCreator::operator=(const vfr_FeatureVectorCreator& creatorA) {
  // Goes through the ebs_Object overload for its class check, since a creator of another kind may
  // arrive here.
  operator=(static_cast<const ebs_Object&>(creatorA));
  return *this;
}

vfr_DirectFeatureVectorCreator& vfr_DirectFeatureVectorCreator::operator=(
    const vfr_DirectFeatureVectorCreator& creatorA) {
  if (this == &creatorA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectPtr formerVectorMap = vectorMapE.ptr();
  refGraphE = creatorA.refGraphE;
  eyeDistanceE = creatorA.eyeDistanceE;
  imageWidthE = creatorA.imageWidthE;
  normalizeLandmarksE = creatorA.normalizeLandmarksE;
  separateSymmetricHalvesE = creatorA.separateSymmetricHalvesE;
  vectorMapE = creatorA.vectorMapE;
  normalizeVectorE = creatorA.normalizeVectorE;
  return *this;
}

const ebs_ClassId& vfr_DirectFeatureVectorCreator::classId() const {
  return vfr_classIdOf(vfr_CID_DirectFeatureVectorCreator);
}

esm_OutStream& vfr_DirectFeatureVectorCreator::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kDirectVersion, true);
  writeRef(outA, "ref graph =           ", refGraphE);
  writeField(outA, "eye distance =        ", eyeDistanceE);
  writeField(outA, "image width =         ", imageWidthE);
  writeField(outA, "normalize landmarks = ", normalizeLandmarksE);
  writeField(outA, "separate symmetric halves = ", separateSymmetricHalvesE);
  writeField(outA, "normalize vector = ", normalizeVectorE);
  writeRef(outA, "vector map =      ", vectorMapE);
  return outA;
}

esm_InStream& vfr_DirectFeatureVectorCreator::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  const int32 v = ebs_version(inA, classId(), kDirectVersion, true);
  readRef(inA, "ref graph =", refGraphE);
  readField(inA, "eye distance =", eyeDistanceE);
  readField(inA, "image width =", imageWidthE);
  readField(inA, "normalize landmarks =", normalizeLandmarksE);
  // Set before the version test because the object may be reused: a true left from earlier would
  // otherwise survive reading a 1.00 form.
  separateSymmetricHalvesE = false;
  if (v >= 101) readField(inA, "separate symmetric halves =", separateSymmetricHalvesE);
  readField(inA, "normalize vector =", normalizeVectorE);
  readRef(inA, "vector map =", vectorMapE);
  return inA;
}

float vfr_DirectFeatureVectorCreator::process(const eim_Image& imageA, const egp_SpatialGraph& graphA,
                                              ets_FloatVec& vecA) const {
  if (!imageA.isA(eim_classIdOf(eim_CID_ByteImage))) throw ert_Error("%s:\nimageA must be eim_ByteImage", kSig);
  vfr_checkVectorMap(vectorMapE, kSig);
  const int32 w = imageWidthE;
  // Must come before the budget is charged: it bounds w to 1 .. vfr_kMaxWorkWidth, on which the
  // products of w below rely.
  vfr_normalizeRefGraph(refGraphE, eyeDistanceE, w, workGraphE, kSig);
  // The warp draws from the call's budget, a face of the largest working
  // image taking all of it: an array of these creators (a file of one named
  // many times) warped as many faces as it held, each up to 4096 x 4096.
  static_assert(vcv_kMaxCallPixels % (int64{vfr_kMaxWorkWidth} * vfr_kMaxWorkWidth) == 0,
                "a working pixel costs a whole number of budget units");
  // The cost grows with the area: at a largest width of 4096, a width of 128 takes 1/1024 of the
  // budget. The int64 factor comes first so that the whole product is formed in 64 bits.
  if (!vcv_CallBudget::take(int64{w} * w * (vcv_kMaxCallPixels / (int64{vfr_kMaxWorkWidth} * vfr_kMaxWorkWidth)))) {
    throw ert_Error("%s:\n%i x %i working pixels are more work than the call has left", kSig, w, w);
  }

  if (normalizeLandmarksE) {
    // The graphs go in the opposite order to egp_alt2D below, matching warpInverse here and warp
    // there. Swapping only one of the two would turn the mapping round.
    egp_rbfMap2D(workGraphE, graphA, rbfMapE, ets_RIGID_MIRROR, ege_RBF_LINEAR);
    workImageE.warpInverse(imageA, rbfMapE, w, w);
  } else {
    workImageE.warp(imageA, egp_alt2D(graphA, workGraphE, ets_RIGID_MIRROR), w, w);
  }

  vecA.size(w * w);  // w is at most vfr_kMaxWorkWidth
  if (!separateSymmetricHalvesE) {
    for (int32 y = 0; y < w; ++y) {
      const uint8* row = workImageE.row(y);
      for (int32 x = 0; x < w; ++x) vecA[y * w + x] = row[x];
    }
  } else {
    // An odd width would lose its middle column: for 5, h is 2 and only 20 of the 25 values would
    // be filled.
    if (w % 2 != 0) throw ert_Error("%s:\nwidth of working image (imageWidthE) must be even", kSig);
    const int32 h = w / 2;
    const int32 half = w * h;
    for (int32 y = 0; y < w; ++y) {
      const uint8* row = workImageE.row(y);
      for (int32 x = 0; x < h; ++x) {
        vecA[y * h + x] = row[x];
        // With w = 4, h is 2 and half is 8: for y = 1 and x = 0, row[0] goes to index 2 and row[3]
        // to index 10. Mirrored pixels thus lie exactly half apart.
        vecA[half + y * h + x] = row[w - 1 - x];
      }
    }
  }
  // Both halves share this one mean, so a difference in brightness between the two sides of the
  // face stays in the vector.
  const float mean = vecA.mean();
  for (int32 i = 0; i < vecA.size(); ++i) vecA[i] -= mean;
  vfr_finishVector(vecA, normalizeVectorE, vectorMapE);
  return 1.0f;
}
