/*
 * Builds a feature vector by cutting a patch for each cue of a cue model out of an optionally
 * transformed byte image. process transforms the input and passes vfv_sampleModel a callback,
 * through which getData fetches the patch data of a single cue. The transformed image is local to
 * the call, while featureVecE, patchImageE and warpBufferE are members that successive calls on
 * one object share. The stored form is a fixed sequence of fields, so write and read have to
 * change together.
 */
#include "Kernel/common/src/FeatureVector/imagetrafofixedpatchfvc.h"

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/FeatureVector/cuesampling.h"
#include "Kernel/common/src/FeatureVector/fv_internal.h"
#include "Kernel/common/src/FeatureVector/patchsampler.h"

namespace {

// Version 101 has the symmetrize flag, which binary streams of version 100 lack. A further stored
// field needs a new number and a test like the one in read.
const int32 kVersion = 101;
const char* const kProcessSig =
    "float vfv_ImageTrafoFixedPatchFvc::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
    "ets_FloatVec& vecA ) const";
const char* const kGetDataSig =
    "void vfv_ImageTrafoFixedPatchFvc::getData( const vfv_CueInfo& infoA, const eim_ByteImage& imageA, "
    "ets_FloatVec& vecA ) const";

// The key and line end are for text. In binary the nested object stands alone and is known by its
// place in the sequence.
void writeRefLine(esm_OutStream& outA, const char* keyA, const ebs_ObjectRef& refA) {
  if (vfv_internal::isText(outA)) outA.write(keyA);
  outA.writeNested(refA);
  if (vfv_internal::isText(outA)) outA.newLine();
}

// A missing key is no error: the reference keeps what it held before the read.
void readKeyedRef(esm_InStream& inA, const char* keyA, ebs_ObjectRef& refA) {
  if (inA.match(keyA)) vfv_internal::readNested(inA, refA);
}

}  // namespace

EBS_CHECKED_MEMBERS_WITH_BASE(vfv_ImageTrafoFixedPatchFvc, vfv_CueModelFvc,
                              vfv_classIdOf(vfv_CID_ImageTrafoFixedPatchFvc))

vfv_ImageTrafoFixedPatchFvc& vfv_ImageTrafoFixedPatchFvc::operator=(const vfv_ImageTrafoFixedPatchFvc& creatorA) {
  if (this == &creatorA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerImageTrafo = imageTrafoE.ptr();
  const ebs_ObjectPtr formerCueModel = cueModelE.ptr();
  const ebs_ObjectPtr formerLocalImgVecMap = localImgVecMapE.ptr();
  const ebs_ObjectPtr formerLocalVectorMap = localVectorMapE.ptr();
  const ebs_ObjectPtr formerGlobalVectorMap = globalVectorMapE.ptr();
  const ebs_ObjectPtr formerConfMap = confMapE.ptr();
  vfv_CueModelFvc::operator=(static_cast<const vfv_CueModelFvc&>(creatorA));
  imageTrafoE = creatorA.imageTrafoE;
  cueModelE = creatorA.cueModelE;
  localImgVecMapE = creatorA.localImgVecMapE;
  localVectorMapE = creatorA.localVectorMapE;
  globalVectorMapE = creatorA.globalVectorMapE;
  confMapE = creatorA.confMapE;
  // A plain value, so it needs no former copy kept above.
  symmetrizeModelE = creatorA.symmetrizeModelE;
  return *this;
}

esm_OutStream& vfv_ImageTrafoFixedPatchFvc::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  writeRefLine(outA, "image trafo =       ", imageTrafoE);
  writeRefLine(outA, "cue model =         ", cueModelE);
  if (vfv_internal::isText(outA)) outA.write("symmetrize model =  ");
  outA.write(symmetrizeModelE);
  if (vfv_internal::isText(outA)) outA.newLine();
  writeRefLine(outA, "local img vec map = ", localImgVecMapE);
  writeRefLine(outA, "local vector map =  ", localVectorMapE);
  // The confidence map is stored before the global vector map, unlike the order in the assignment
  // above. The binary branch of read depends on this order.
  writeRefLine(outA, "conf map =          ", confMapE);
  writeRefLine(outA, "global vector map = ", globalVectorMapE);
  return outA;
}

esm_InStream& vfv_ImageTrafoFixedPatchFvc::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  const int32 v = ebs_version(inA, classId(), kVersion, true);
  if (!vfv_internal::isText(inA)) {
    vfv_internal::readNested(inA, imageTrafoE);
    vfv_internal::readNested(inA, cueModelE);
    // For a version 100 stream the flag keeps its present value. Reading it anyway would take
    // bytes that belong to the next nested object.
    if (v > 100) inA.read(symmetrizeModelE);
    vfv_internal::readNested(inA, localImgVecMapE);
    vfv_internal::readNested(inA, localVectorMapE);
    vfv_internal::readNested(inA, confMapE);
    vfv_internal::readNested(inA, globalVectorMapE);
    return inA;
  }
  // The braces are optional and write emits none, but an opening one must be closed.
  const bool braced = inA.match("{");
  // Keys may be left out but not reordered, since each is tried once. If "cue model =" comes
  // before "image trafo =", the latter is no longer matched: a braced block then fails at the
  // closing brace, and an unbraced one leaves the rest unread in the stream.
  readKeyedRef(inA, "image trafo =", imageTrafoE);
  readKeyedRef(inA, "cue model =", cueModelE);
  // Text needs no version test, because the key itself tells whether the flag is there.
  if (inA.match("symmetrize model =")) inA.read(symmetrizeModelE);
  readKeyedRef(inA, "local img vec map =", localImgVecMapE);
  readKeyedRef(inA, "local vector map =", localVectorMapE);
  readKeyedRef(inA, "conf map =", confMapE);
  readKeyedRef(inA, "global vector map =", globalVectorMapE);
  if (braced) inA.expect("}");
  return inA;
}

const vfv_CueModel& vfv_ImageTrafoFixedPatchFvc::cueModel() const {
  // The signature is passed along so that an error from the helper names this method.
  return vfv_internal::heldCueModel(cueModelE, "const vfv_CueModel& vfv_ImageTrafoFixedPatchFvc::cueModel() const");
}

float vfv_ImageTrafoFixedPatchFvc::process(const eim_Image& imageA, const egp_SpatialGraph& graphA,
                                           ets_FloatVec& vecA) const {
  eim_ByteImage work;
  // The graph is used for this step alone. The sampling below receives none and works from the cue
  // model and the transformed image.
  vfv_transformInput(imageTrafoE, imageA, graphA, work, nullptr, kProcessSig);
  // Taken from the transformed image, not from imageA, so it is in the coordinates the patches are
  // cut in. An odd width keeps its half: 33 pixels give 16.5.
  const float xCenter = static_cast<float>(work.width() * 0.5);
  // The callback refers to the local image, so it must not be kept beyond this call. The three
  // maps passed here work on vectors, while localImgVecMapE is applied through getData.
  return vfv_sampleModel(
      cueModelE, symmetrizeModelE, xCenter, vfv_CueMaps{localVectorMapE, confMapE, globalVectorMapE},
      [&](const vfv_CueInfo& infoA, ets_FloatVec& cueA) { getData(infoA, work, cueA); }, featureVecE, vecA,
      kProcessSig);
}

void vfv_ImageTrafoFixedPatchFvc::getData(const vfv_CueInfo& infoA, const eim_ByteImage& imageA,
                                          ets_FloatVec& vecA) const {
  // Errors met while cutting a patch carry the signature of getData, which tells them apart from
  // those of the transform and the model, reported under process.
  vfv_cuePatch(infoA, imageA, localImgVecMapE, patchImageE, warpBufferE, vecA, kGetDataSig);
}
