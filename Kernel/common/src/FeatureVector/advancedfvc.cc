/*
 * Turns a byte image and a face graph into one feature vector. process() checks the configuration,
 * lets normE build the canonical canvas, pose and residual map, and then has getJet() sample each
 * cue of the mirrored model from them with gaborE; the jets are weighted pair by pair and
 * appended. That order is binding: getJet() reads what the normalisation leaves behind, and the
 * caller's vector is assigned only after the last step that can throw. Copying, write() and read()
 * deal with the eight public configuration members and leave the mutable working members out.
 */
#include "Kernel/common/src/FeatureVector/advancedfvc.h"

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/FaceRecognition/featurevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/FeatureVector/fv_internal.h"
#include "Kernel/common/src/FeatureVector/symcuemodel.h"
#include "Kernel/common/src/Image/imagelib.h"

using vde_internal::readField;
using vde_internal::writeField;
using vfr_internal::readRef;
using vfr_internal::writeRef;

namespace {

// Shown as 1.00 in the text form; a text that announces 1.01 is refused by read().
const int32 kAdvancedVersion = 100;
// Heads the messages process() raises, directly or through the helpers it is passed to. The tests
// compare it literally, blanks included.
const char* const kAdvancedSig =
    "float vfv_AdvancedFvc::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, ets_FloatVec& vecA ) "
    "const";
const char* const kAdvancedJetSig = "void vfv_AdvancedFvc::getJet(....)";

}  // namespace

// The class is checked at run time: an object of a foreign class raises "cannot convert class"
// before any member changes.
ebs_Object& vfv_AdvancedFvc::operator=(const ebs_Object& objectA) {
  return operator=(vfv_internal::assignable<vfv_AdvancedFvc>(objectA, vfv_CID_AdvancedFvc));
}

// The cast selects the checked ebs_Object overload; without it the call would resolve to this same
// function and recurse without end.
vfv_CueModelFvc& vfv_AdvancedFvc::operator=(const vfv_CueModelFvc& creatorA) {
  operator=(static_cast<const ebs_Object&>(creatorA));
  return *this;
}

vfv_AdvancedFvc& vfv_AdvancedFvc::operator=(const vfv_AdvancedFvc& creatorA) {
  if (this == &creatorA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectPtr formerCueModel = cueModelE.ptr();
  const ebs_ObjectPtr formerVectorMap = vectorMapE.ptr();
  // normE and gaborE are not assigned, so normalizer() of the target still shows the target's own
  // last call.
  refGraphE = creatorA.refGraphE;
  eyeDistanceE = creatorA.eyeDistanceE;
  borderE = creatorA.borderE;
  cueModelE = creatorA.cueModelE;
  histEqualizationE = creatorA.histEqualizationE;
  maxGaborDepthAngleE = creatorA.maxGaborDepthAngleE;
  weightExpE = creatorA.weightExpE;
  vectorMapE = creatorA.vectorMapE;
  return *this;
}

const ebs_ClassId& vfv_AdvancedFvc::classId() const { return vfv_classIdOf(vfv_CID_AdvancedFvc); }

// A reference, as the cue-model creators' base declares the operation:
// without a model it raises "cue model missing" rather than answering null.
const vfv_CueModel& vfv_AdvancedFvc::cueModel() const {
  return vfv_internal::heldCueModel(cueModelE, "const vfv_CueModel& vfv_AdvancedFvc::cueModel() const");
}

esm_OutStream& vfv_AdvancedFvc::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kAdvancedVersion, true);
  writeRef(outA, "ref graph =               ", refGraphE);
  writeField(outA, "eye distance =            ", eyeDistanceE);
  writeField(outA, "border =                  ", borderE);
  writeRef(outA, "cue model =               ", cueModelE);
  writeField(outA, "hist equalization =       ", histEqualizationE);
  writeField(outA, "max gabor depth angle =   ", maxGaborDepthAngleE);
  writeField(outA, "weight exp =              ", weightExpE);
  writeRef(outA, "vector map =              ", vectorMapE);
  return outA;
}

// The fields have no index, so their order must match write(). The labels here lack the padding
// that write() adds for alignment.
esm_InStream& vfv_AdvancedFvc::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kAdvancedVersion, true);
  readRef(inA, "ref graph =", refGraphE);
  readField(inA, "eye distance =", eyeDistanceE);
  readField(inA, "border =", borderE);
  readRef(inA, "cue model =", cueModelE);
  readField(inA, "hist equalization =", histEqualizationE);
  readField(inA, "max gabor depth angle =", maxGaborDepthAngleE);
  readField(inA, "weight exp =", weightExpE);
  readRef(inA, "vector map =", vectorMapE);
  return inA;
}

void vfv_AdvancedFvc::getJet(const vfv_CueInfo& cueInfoA, const eim_ByteImage& imageA, const ets_Float3DAlt& poseA,
                             const ets_VectorMap2D& warpA, vfv_Gabor& gaborA, ets_FloatVec& jetA) const {
  if (cueInfoA.sigmaE == 0.0f) throw ert_Error("%s:\nsigma == 0", kAdvancedJetSig);
  const float logPrec = vfv_creatorLogPrecision(cueInfoA, kAdvancedJetSig);
  // Only the rotation part of the pose enters the frame, since a tangent plane has a direction but
  // no position.
  const ets_Float3DMat frame = vfv_surfaceFrame(cueInfoA.surfaceE, poseA.mat, maxGaborDepthAngleE);
  // The depth of the posed point is dropped: x and y alone go through the warp to the place in the
  // canvas.
  const ets_Float3DVec p3 = poseA * cueInfoA.positionE;
  const ets_Float2DVec p = warpA.map(ets_Float2DVec(p3.x, p3.y));
  vfv_sampleJet(cueInfoA, frame, imageA, p, gaborA, logPrec, jetA, kAdvancedJetSig);
  jetA.normalize();  // an all-zero jet stays
}

float vfv_AdvancedFvc::process(const eim_Image& imageA, const egp_SpatialGraph& graphA, ets_FloatVec& vecA) const {
  if (!imageA.isA(eim_classIdOf(eim_CID_ByteImage))) {
    throw ert_Error("%s:\nimageA must be eim_ByteImage", kAdvancedSig);
  }
  // Called for its exception alone; the result is not needed here.
  vfv_internal::heldCueModel(cueModelE, kAdvancedSig);
  vfr_checkVectorMap(vectorMapE, kAdvancedSig);
  normE.normalize(imageA, graphA, {refGraphE, eyeDistanceE, borderE, cueModelE, histEqualizationE}, kAdvancedSig);
  gaborE.initTables();
  // Within the caller's budget when an array runs this creator.
  const vcv_CallBudget call;
  gaborE.renewBudget();
  vfv_SymCueModel sym;
  sym.shareBase(cueModelE);
  const int32 n = sym.size();
  ets_FloatVec v;
  // The bound is checked before the allocation, so stored counts that are absurdly large raise an
  // error instead of exhausting memory.
  v.size(vfv_internal::boundedVecSize(sym, kAdvancedSig));
  int32 used = 0;
  ets_FloatVec ja, jb;
  vfv_CueInfo a, b;
  // Cues i and i + 1 are a point and its mirror image.
  for (int32 i = 0; i + 1 < n; i += 2) {
    sym.cueInfo(i, a);
    sym.cueInfo(i + 1, b);
    getJet(a, normE.warpedImageE, normE.poseE, normE.rbfMapE, gaborE, ja);
    getJet(b, normE.warpedImageE, normE.poseE, normE.rbfMapE, gaborE, jb);
    float wa = 0.5f, wb = 0.5f;
    vfv_pairWeights(normE.poseE.mat, a.surfaceE, b.surfaceE, weightExpE, wa, wb);
    // Keeps the writes below inside v; the 64-bit sum cannot wrap where three int32 values could.
    if (static_cast<int64>(used) + ja.size() + jb.size() > v.size()) {
      throw ert_Error("%s:\njets exceed the model's entry count", kAdvancedSig);
    }
    for (int32 e = 0; e < ja.size(); ++e) v[used++] = ja[e] * wa;
    for (int32 e = 0; e < jb.size(); ++e) v[used++] = jb[e] * wb;
  }
  vfr_finishVector(v, false, vectorMapE);
  // Assigned last, so a call that throws leaves the caller's vector as it was.
  vecA = v;
  return 1.0f;
}
