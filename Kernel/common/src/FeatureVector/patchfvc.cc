/*
 * Builds one feature vector from a face image and its landmark graph by sampling weighted pixel
 * patches around the cue points of a model. process checks the settings, has normE warp the face,
 * calls getData for each entry of the mirrored model, then weights, joins and optionally maps the
 * results. normE, patchImageE and patchBufferE are scratch state that these const methods
 * overwrite, so what normalizer() and patchImage() show lasts only until the next call. process
 * hands its result to the caller as its last step, so a refusal leaves the output vector alone.
 * write and read must list the same fields in the same order.
 */
#include "Kernel/common/src/FeatureVector/patchfvc.h"

#include <vector>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/FeatureVector/fv_internal.h"
#include "Kernel/common/src/FeatureVector/patchsampler.h"
#include "Kernel/common/src/FeatureVector/symcuemodel.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Tensor/tensorlib.h"
#include "Kernel/common/src/Tensor/vectormap.h"

using vfv_internal::held;

namespace {

// Appears as 1.00 in the text form; write and read both pass this constant.
const int32 kVersion = 100;
const char* const kProcessSig =
    "float vfv_PatchFvc::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, ets_FloatVec& vecA ) "
    "const";
const char* const kGetDataSig = "void vfv_PatchFvc::getData(....)";

// The key and the line end exist in text form only. Elsewhere a value is known by its position
// alone, so the order of the calls is the format.
template <class Type>
void writeLine(esm_OutStream& outA, const char* keyA, const Type& valueA) {
  if (vfv_internal::isText(outA)) outA.write(keyA);
  outA.write(valueA);
  if (vfv_internal::isText(outA)) outA.newLine();
}

void writeRefLine(esm_OutStream& outA, const char* keyA, const ebs_ObjectRef& refA) {
  if (vfv_internal::isText(outA)) outA.write(keyA);
  outA.writeNested(refA);
  if (vfv_internal::isText(outA)) outA.newLine();
}

template <class Type>
void readLine(esm_InStream& inA, const char* keyA, Type& valueA) {
  if (vfv_internal::isText(inA)) inA.expect(keyA);
  inA.read(valueA);
}

void readRefLine(esm_InStream& inA, const char* keyA, ebs_ObjectRef& refA) {
  if (vfv_internal::isText(inA)) inA.expect(keyA);
  vfv_internal::readNested(inA, refA);
}

// Equal radii, a NaN equal to a NaN (it is refused as below 1 later).
bool sameRadius(float aA, float bA) { return aA == bA || (aA != aA && bA != bA); }

}  // namespace

EBS_CHECKED_MEMBERS_WITH_BASE(vfv_PatchFvc, vfv_CueModelFvc, vfv_classIdOf(vfv_CID_PatchFvc))

vfv_PatchFvc& vfv_PatchFvc::operator=(const vfv_PatchFvc& creatorA) {
  // Without this return a self-assignment would go on to assign each reference member to itself.
  if (this == &creatorA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectPtr formerCueModel = cueModelE.ptr();
  const ebs_ObjectPtr formerVectorMap = vectorMapE.ptr();
  // The private working members are not assigned: after a copy, normalizer() and patchImage()
  // still show this object's own last run.
  vfv_CueModelFvc::operator=(static_cast<const vfv_CueModelFvc&>(creatorA));
  refGraphE = creatorA.refGraphE;
  eyeDistanceE = creatorA.eyeDistanceE;
  borderE = creatorA.borderE;
  cueModelE = creatorA.cueModelE;
  histEqualizationE = creatorA.histEqualizationE;
  maxDepthAngleE = creatorA.maxDepthAngleE;
  weightExpE = creatorA.weightExpE;
  vectorMapE = creatorA.vectorMapE;
  return *this;
}

esm_OutStream& vfv_PatchFvc::write(esm_OutStream& outA) const {
  // Calls ebs_Object directly, not the immediate base class, and read does the same; changing one
  // side alone would break the stored form.
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  writeRefLine(outA, "ref graph =         ", refGraphE);
  writeLine(outA, "eye distance =      ", eyeDistanceE);
  writeLine(outA, "border =            ", borderE);
  writeRefLine(outA, "cue model =         ", cueModelE);
  writeLine(outA, "hist equalization = ", histEqualizationE);
  writeLine(outA, "max depth angle =   ", maxDepthAngleE);
  writeLine(outA, "weight exp =        ", weightExpE);
  writeRefLine(outA, "vector map =        ", vectorMapE);
  return outA;
}

// Reads straight into the members, so an error part way leaves the fields before it already
// replaced.
esm_InStream& vfv_PatchFvc::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  readRefLine(inA, "ref graph =", refGraphE);
  readLine(inA, "eye distance =", eyeDistanceE);
  readLine(inA, "border =", borderE);
  readRefLine(inA, "cue model =", cueModelE);
  readLine(inA, "hist equalization =", histEqualizationE);
  readLine(inA, "max depth angle =", maxDepthAngleE);
  readLine(inA, "weight exp =", weightExpE);
  readRefLine(inA, "vector map =", vectorMapE);
  return inA;
}

const vfv_CueModel& vfv_PatchFvc::cueModel() const {
  return vfv_internal::heldCueModel(cueModelE, "const vfv_CueModel& vfv_PatchFvc::cueModel() const");
}

int32 vfv_PatchFvc::jetSize(int32 indexA) const {
  const char* sig = "int32 vfv_PatchFvc::jetSize( int32 indexA ) const";
  // Doubled in 64 bits so that the check below sees the true value: 1073741824 entries give
  // 2147483648, one more than an int32 holds.
  const int64 n = 2 * static_cast<int64>(vfv_internal::heldCueModel(cueModelE, sig).jetSize(indexA));
  if (n > INT32_MAX) throw ert_Error("%s:\nentry count above int32", sig);
  return static_cast<int32>(n);
}

float vfv_PatchFvc::process(const eim_Image& imageA, const egp_SpatialGraph& graphA, ets_FloatVec& vecA) const {
  // An empty model has no radius to share: refused before the face is
  // warped (after the image's class, which comes first).
  const vfv_CueModel* given = held<vfv_CueModel>(cueModelE, vfv_classIdOf(vfv_CID_CueModel));
  if (imageA.isA(eim_classIdOf(eim_CID_ByteImage)) && given != nullptr && given->size() == 0) {
    throw ert_Error("%s:\ncue model is empty", kProcessSig);
  }
  // Checked ahead of the warp, although the map is used only at the end. An unset map is allowed
  // and leaves the joined vector as it is.
  if (!vectorMapE.isNull() && !vectorMapE.get()->isA(ets_classIdOf(ets_CID_VectorMap))) {
    throw ert_Error("%s:\nvector map of class '%s' is not a ets_VectorMap", kProcessSig,
                    vectorMapE.get()->classId().name);
  }
  // Fills the warped image, pose and residual map that getData reads below, so it has to run
  // first. The settings go by position: eyeDistanceE and borderE are both floats, and swapping
  // them would still compile.
  normE.normalize(imageA, graphA, vfv_FaceNormSettings{refGraphE, eyeDistanceE, borderE, cueModelE, histEqualizationE},
                  kProcessSig);
  vfv_SymCueModel model;
  // The shared model has two entries per cue, the cue at an even index and its mirror right after
  // it: three cues give n = 6.
  model.shareBase(cueModelE);
  const int32 n = model.size();
  const float r0 = model.cueInfo(0).radiusE;
  for (int32 i = 0; i < n; ++i) {
    if (!sameRadius(model.cueInfo(i).radiusE, r0)) throw ert_Error("%s:\nradius mismatch", kProcessSig);
  }
  // The blocks are kept apart because a cue's own map may change a block's length, so the total is
  // known only after the last pair.
  std::vector<ets_FloatVec> parts(static_cast<size_t>(n));
  int64 total = 0;
  for (int32 i = 0; i + 1 < n; i += 2) {
    const vfv_CueInfo a = model.cueInfo(i);
    const vfv_CueInfo b = model.cueInfo(i + 1);
    ets_FloatVec& va = parts[static_cast<size_t>(i)];
    ets_FloatVec& vb = parts[static_cast<size_t>(i) + 1];
    getData(a, normE.warpedImageE, normE.poseE, normE.rbfMapE, va);
    getData(b, normE.warpedImageE, normE.poseE, normE.rbfMapE, vb);
    total += va.size() + vb.size();
    // Tested after each pair, so building stops at the first one past the limit, and the cast to
    // int32 below fits. With radius 512 and no cue maps a patch has 1048576 values: eight cues
    // reach 16777216 exactly and pass, a ninth is refused.
    if (total > vfv_kMaxVectorSize) {
      throw ert_Error("%s:\nfeature vector above %i elements", kProcessSig, vfv_kMaxVectorSize);
    }
    float wa = 0.5f, wb = 0.5f;
    // Without a cue map each block has length 1 here, or 0 for a uniform patch, so the weight
    // becomes the block's length.
    vfv_pairWeights(normE.poseE.mat, a.surfaceE, b.surfaceE, weightExpE, wa, wb);
    for (int32 k = 0; k < va.size(); ++k) va[k] *= wa;
    for (int32 k = 0; k < vb.size(); ++k) vb[k] *= wb;
  }
  ets_FloatVec v;
  v.size(static_cast<int32>(total));
  int32 at = 0;
  for (const ets_FloatVec& part : parts) {
    for (int32 k = 0; k < part.size(); ++k) v[at + k] = part[k];
    at += part.size();
  }
  if (const ets_VectorMap* map = held<ets_VectorMap>(vectorMapE, ets_classIdOf(ets_CID_VectorMap))) v = map->map(v);
  vecA = v;
  return 1.0f;
}

void vfv_PatchFvc::getData(const vfv_CueInfo& infoA, const eim_ByteImage& imageA, const ets_Float3DAlt& poseA,
                           const ege_RBFMap2D& mapA, ets_FloatVec& vecA) const {
  const int32 side = vfv_patchSide(infoA.radiusE, kGetDataSig);
  // Only the upper left 2x2 block of this frame is used below: the tilt foreshortens the patch,
  // and depth is dropped.
  const ets_Float3DMat m = vfv_surfaceFrame(infoA.surfaceE, poseA.mat, maxDepthAngleE);
  const ets_Float3DVec p3 = poseA * infoA.positionE;
  const ets_Float2DVec centre = static_cast<const ets_VectorMap2D&>(mapA).map(ets_Float2DVec(p3.x, p3.y));
  // No turn is asked for, so the cue's angE has no effect here, unlike in vfv_cuePatch.
  vfv_warpPatch(imageA, centre, ets_Float2DMat(m.xx, m.xy, m.yx, m.yy), false, 0.0f, side, patchImageE, patchBufferE);
  if (infoA.spinE < 0) patchImageE.mirrorX();
  const ets_VectorMap* cueMap = vfv_cueMap(infoA.mapE, kGetDataSig);  // refused before vecA is written
  // The null image map means the cue's ivmapE is not consulted: the input is always the pixel
  // vector, 64 values for radius 4 (side 8).
  vfv_cueVector(patchImageE, nullptr, cueMap, vecA);
}
