/*
 * Turns a face image into one vector of gray patches taken at cue positions that follow the face.
 * The process method runs the input through the optional image transform, fits a map from the
 * reference frame to the resulting graph, and lets vfv_sampleModel walk the cue model, with
 * getData cutting the patch for each cue it is handed at the mapped position. The write and read
 * methods store the settings as text with keys or as binary without them. Sampling is const but
 * goes through mutable patch, warp and work buffers that calls on one creator share.
 */
#include "Kernel/common/src/FeatureVector/imagetrafomappedpatchfvc.h"

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/FeatureVector/cuesampling.h"
#include "Kernel/common/src/FeatureVector/fv_internal.h"
#include "Kernel/common/src/FeatureVector/patchsampler.h"

using vde_internal::writeField;
using vfr_internal::writeRef;

namespace {

const int32 kVersion = 100;
const char* const kProcessSig =
    "float vfv_ImageTrafoMappedPatchFvc::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
    "ets_FloatVec& vecA ) const";
const char* const kGetDataSig =
    "void vfv_ImageTrafoMappedPatchFvc::getData( const vfv_CueInfo& infoA, const eim_ByteImage& imageA, "
    "ets_FloatVec& vecA ) const";

}  // namespace

EBS_CHECKED_MEMBERS_WITH_BASE(vfv_ImageTrafoMappedPatchFvc, vfv_CueModelFvc,
                              vfv_classIdOf(vfv_CID_ImageTrafoMappedPatchFvc))

vfv_ImageTrafoMappedPatchFvc& vfv_ImageTrafoMappedPatchFvc::operator=(const vfv_ImageTrafoMappedPatchFvc& creatorA) {
  if (this == &creatorA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerImageTrafo = imageTrafoE.ptr();
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectPtr formerCueModel = cueModelE.ptr();
  const ebs_ObjectPtr formerLocalImgVecMap = localImgVecMapE.ptr();
  const ebs_ObjectPtr formerLocalVectorMap = localVectorMapE.ptr();
  const ebs_ObjectPtr formerConfMap = confMapE.ptr();
  const ebs_ObjectPtr formerGlobalVectorMap = globalVectorMapE.ptr();
  vfv_CueModelFvc::operator=(static_cast<const vfv_CueModelFvc&>(creatorA));
  imageTrafoE = creatorA.imageTrafoE;
  refGraphE = creatorA.refGraphE;
  refDistanceE = creatorA.refDistanceE;
  originIdE = creatorA.originIdE;
  cueModelE = creatorA.cueModelE;
  symmetrizeModelE = creatorA.symmetrizeModelE;
  localImgVecMapE = creatorA.localImgVecMapE;
  localVectorMapE = creatorA.localVectorMapE;
  confMapE = creatorA.confMapE;
  globalVectorMapE = creatorA.globalVectorMapE;
  // The patch, warp and work buffers are not assigned, so patchImage() still shows the target's
  // own last patch afterwards.
  return *this;
}

// The binary form has no keys, so read takes the fields in exactly this order, and a new or moved
// field must change in both methods. The text keys must match those in read apart from the padding
// and the equals sign.
esm_OutStream& vfv_ImageTrafoMappedPatchFvc::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  const bool text = vfv_internal::isText(outA);
  if (text) vfv_internal::writeOpen(outA);
  writeRef(outA, "image trafo =       ", imageTrafoE);
  writeRef(outA, "ref graph =         ", refGraphE);
  writeField(outA, "ref distance =      ", refDistanceE);
  writeField(outA, "origin id =         ", originIdE);
  writeRef(outA, "cue model =         ", cueModelE);
  writeField(outA, "symmetrize model =  ", symmetrizeModelE);
  writeRef(outA, "local img vec map = ", localImgVecMapE);
  writeRef(outA, "local vector map =  ", localVectorMapE);
  writeRef(outA, "conf map =          ", confMapE);
  writeRef(outA, "global vector map = ", globalVectorMapE);
  if (text) vfv_internal::writeClose(outA);
  return outA;
}

esm_InStream& vfv_ImageTrafoMappedPatchFvc::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  // Values go straight into the members, so a stream that fails partway leaves the earlier ones
  // changed.
  if (!vfv_internal::isText(inA)) {
    vfv_internal::readNested(inA, imageTrafoE);
    vfv_internal::readNested(inA, refGraphE);
    refDistanceE.read(inA);
    inA.read(originIdE);
    vfv_internal::readNested(inA, cueModelE);
    inA.read(symmetrizeModelE);
    vfv_internal::readNested(inA, localImgVecMapE);
    vfv_internal::readNested(inA, localVectorMapE);
    vfv_internal::readNested(inA, confMapE);
    vfv_internal::readNested(inA, globalVectorMapE);
    return inA;
  }
  vfv_internal::readRounds(inA, [&] {
    vfv_internal::matchRef(inA, "image trafo", imageTrafoE);
    vfv_internal::matchRef(inA, "ref graph", refGraphE);
    vfv_internal::matchValue(inA, "ref distance", refDistanceE);
    vfv_internal::matchValue(inA, "origin id", originIdE);
    vfv_internal::matchRef(inA, "cue model", cueModelE);
    vfv_internal::matchValue(inA, "symmetrize model", symmetrizeModelE);
    vfv_internal::matchRef(inA, "local img vec map", localImgVecMapE);
    vfv_internal::matchRef(inA, "local vector map", localVectorMapE);
    vfv_internal::matchRef(inA, "conf map", confMapE);
    vfv_internal::matchRef(inA, "global vector map", globalVectorMapE);
  });
  return inA;
}

// process hands cueModelE itself to vfv_sampleModel, so a missing model is reported there under
// the signature of process and here under this one.
const vfv_CueModel& vfv_ImageTrafoMappedPatchFvc::cueModel() const {
  return vfv_internal::heldCueModel(cueModelE, "const vfv_CueModel& vfv_ImageTrafoMappedPatchFvc::cueModel() const");
}

float vfv_ImageTrafoMappedPatchFvc::process(const eim_Image& imageA, const egp_SpatialGraph& graphA,
                                            ets_FloatVec& vecA) const {
  eim_ByteImage work;
  egp_SpatialGraph workGraph;
  vfv_transformInput(imageTrafoE, imageA, graphA, work, &workGraph, kProcessSig);
  ege_RBFMap2D place;
  // The fit uses the transformed graph because the patches are cut from the transformed image. The
  // caller's graph could place the cues in other coordinates.
  vfv_placementMap(refGraphE, refDistanceE, originIdE, workGraph, place, kProcessSig);
  // The 0.0f is the x of the mirror line in the reference frame, so mirroring comes before
  // mapping. With a face moved by (30, 20), a cue at (-9.5, 5.5) is cut at (20.5, 25.5) and its
  // mirror (9.5, 5.5) at (39.5, 25.5).
  return vfv_sampleModel(
      cueModelE, symmetrizeModelE, 0.0f, {localVectorMapE, confMapE, globalVectorMapE},
      [&](const vfv_CueInfo& infoA, ets_FloatVec& cueA) {
        // Only the position is replaced in this copy. Radius, angle and spin pass unchanged, so
        // they count in the work image and do not follow the size or turn of the face.
        vfv_CueInfo placed = infoA;
        const ets_Float2DVec p = place.map(ets_Float2DVec(infoA.positionE.x, infoA.positionE.y));
        placed.positionE = ets_Float3DVec(p.x, p.y, 0.0f);
        getData(placed, work, cueA);
      },
      workVecE, vecA, kProcessSig);
}

void vfv_ImageTrafoMappedPatchFvc::getData(const vfv_CueInfo& infoA, const eim_ByteImage& imageA,
                                           ets_FloatVec& vecA) const {
  // The patch image is overwritten on each call, so after process it holds the patch of the last
  // cue sampled.
  vfv_cuePatch(infoA, imageA, localImgVecMapE, patchImageE, warpBufferE, vecA, kGetDataSig);
}
