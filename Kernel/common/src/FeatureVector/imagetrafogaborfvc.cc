/*
 * Two feature creators sample Gabor jets at the cues of a cue model and pass them through optional
 * local, confidence and global maps. Both prepare a gray work image, ready the Gabor bank and hand
 * vfv_sampleModel a callback that ends in unitJet; what differs is where a cue lies. The fixed
 * creator reads cue positions as work image coordinates, the mapped one sends them through a map
 * fitted from the reference graph first. Storage follows the same split: shared helpers handle the
 * common tail of fields, and each class adds its own leading fields in front.
 */
#include "Kernel/common/src/FeatureVector/imagetrafogaborfvc.h"

#include <cmath>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/FeatureVector/cuesampling.h"
#include "Kernel/common/src/FeatureVector/facenorm.h"
#include "Kernel/common/src/FeatureVector/fv_internal.h"
#include "Kernel/common/src/Graph/fits.h"

using vde_internal::writeField;
using vfr_internal::writeRef;

namespace {

// Both creators write this number and check it on reading, so raising it for a change in one
// layout affects the other class too.
const int32 kTrafoGaborVersion = 100;
// These texts open the error messages. The process callbacks pass the getJet texts, so an error at
// a single cue names getJet even when process was called.
const char* const kFixedSig =
    "float vfv_ImageTrafoFixedGaborFvc::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
    "ets_FloatVec& vecA ) const";
const char* const kFixedJetSig =
    "void vfv_ImageTrafoFixedGaborFvc::getJet( const vfv_CueInfo& infoA, const eim_ByteImage& imageA, const "
    "vfv_Gabor& gaborA, ets_FloatVec& jetA ) const";
const char* const kMappedSig =
    "float vfv_ImageTrafoMappedGaborFvc::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
    "ets_FloatVec& vecA ) const";
const char* const kMappedJetSig =
    "void vfv_ImageTrafoMappedGaborFvc::getJet( const vfv_CueInfo& infoA, const eim_ByteImage& imageA, const "
    "vfv_Gabor& gaborA, ets_FloatVec& jetA ) const";

// The unit-length jet of a cue at its own position, kernels foreshortened
// by its surface normal.
void unitJet(const vfv_CueInfo& infoA, const eim_ByteImage& imageA, const vfv_Gabor& gaborA, ets_FloatVec& jetA,
             const char* sigA) {
  // Tested ahead of the precision, so a cue that fails both checks is reported for its sigma.
  if (infoA.sigmaE == 0.0f) throw ert_Error("%s:\nsigma == 0", sigA);
  const float logPrec = vfv_creatorLogPrecision(infoA, sigA);
  // Only x and y of the position are used; the surface normal enters through the rotation alone.
  vfv_sampleJet(infoA, vfv_surfaceRotation(infoA.surfaceE), imageA,
                ets_Float2DVec(infoA.positionE.x, infoA.positionE.y), gaborA, logPrec, jetA, sigA);
  jetA.normalize();  // an all-zero jet stays
}

// Each key is padded to 20 characters so that the values line up in text. The order (cue model,
// flag, local, conf, global) has to stay the same in readModelFields and matchModelFields.
void writeMapsAndFlag(esm_OutStream& outA, const ebs_ObjectRef& cueModelA, bool symA, const ebs_ObjectRef& localA,
                      const ebs_ObjectRef& confA, const ebs_ObjectRef& globalA) {
  writeRef(outA, "cue model =         ", cueModelA);
  writeField(outA, "symmetrize model =  ", symA);
  writeRef(outA, "local vector map =  ", localA);
  writeRef(outA, "conf map =          ", confA);
  writeRef(outA, "global vector map = ", globalA);
}

// The fields both creators end with: binary, and one text round's keys.
struct ModelFields {
  // References to the creator's own members, so reading stores straight into the creator. Four of
  // the five have the same type: a braced initializer with two of them swapped still compiles and
  // fills the wrong members.
  ebs_ObjectRef& cueModel;
  bool& symmetrize;
  ebs_ObjectRef& local;
  ebs_ObjectRef& conf;
  ebs_ObjectRef& global;
};

// Binary data is taken by position alone, so one field read out of turn shifts everything after
// it.
void readModelFields(esm_InStream& inA, const ModelFields& fieldsA) {
  vfr_internal::readRef(inA, "", fieldsA.cueModel);
  inA.read(fieldsA.symmetrize);
  vfr_internal::readRef(inA, "", fieldsA.local);
  vfr_internal::readRef(inA, "", fieldsA.conf);
  vfr_internal::readRef(inA, "", fieldsA.global);
}

// The text counterpart of readModelFields. It runs inside the callback given to readRounds, after
// the class's own leading keys.
void matchModelFields(esm_InStream& inA, const ModelFields& fieldsA) {
  vfv_internal::matchRef(inA, "cue model", fieldsA.cueModel);
  vfv_internal::matchValue(inA, "symmetrize model", fieldsA.symmetrize);
  vfv_internal::matchRef(inA, "local vector map", fieldsA.local);
  vfv_internal::matchRef(inA, "conf map", fieldsA.conf);
  vfv_internal::matchRef(inA, "global vector map", fieldsA.global);
}

}  // namespace

// ---------------------------------------------------------------- fixed

ebs_Object& vfv_ImageTrafoFixedGaborFvc::operator=(const ebs_Object& objectA) {
  // The checked object comes back as this class's type, which selects the member-by-member
  // overload below.
  return operator=(vfv_internal::assignable<vfv_ImageTrafoFixedGaborFvc>(objectA, vfv_CID_ImageTrafoFixedGaborFvc));
}

vfv_CueModelFvc& vfv_ImageTrafoFixedGaborFvc::operator=(const vfv_CueModelFvc& creatorA) {
  // The cast selects the ebs_Object overload and with it the class check. Without it the call
  // would pick this same function again and never end.
  operator=(static_cast<const ebs_Object&>(creatorA));
  return *this;
}

vfv_ImageTrafoFixedGaborFvc& vfv_ImageTrafoFixedGaborFvc::operator=(const vfv_ImageTrafoFixedGaborFvc& creatorA) {
  if (this == &creatorA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerImageTrafo = imageTrafoE.ptr();
  // Each reference member assigned below has such a holder; a reference member added later needs
  // one too.
  const ebs_ObjectPtr formerCueModel = cueModelE.ptr();
  const ebs_ObjectPtr formerLocalVectorMap = localVectorMapE.ptr();
  const ebs_ObjectPtr formerConfMap = confMapE.ptr();
  const ebs_ObjectPtr formerGlobalVectorMap = globalVectorMapE.ptr();
  // The Gabor bank is left out of the copy, since process readies the target's own bank on each
  // call.
  imageTrafoE = creatorA.imageTrafoE;
  cueModelE = creatorA.cueModelE;
  symmetrizeModelE = creatorA.symmetrizeModelE;
  localVectorMapE = creatorA.localVectorMapE;
  confMapE = creatorA.confMapE;
  globalVectorMapE = creatorA.globalVectorMapE;
  return *this;
}

const ebs_ClassId& vfv_ImageTrafoFixedGaborFvc::classId() const {
  return vfv_classIdOf(vfv_CID_ImageTrafoFixedGaborFvc);
}

const vfv_CueModel& vfv_ImageTrafoFixedGaborFvc::cueModel() const {
  // process does not come through here: it hands cueModelE to vfv_sampleModel with its own
  // signature, so a model refused there is reported under process.
  return vfv_internal::heldCueModel(cueModelE, "const vfv_CueModel& vfv_ImageTrafoFixedGaborFvc::cueModel() const");
}

esm_OutStream& vfv_ImageTrafoFixedGaborFvc::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kTrafoGaborVersion, true);
  const bool text = outA.ioType() == esm_IO_ASCII;
  // The enclosing marks belong to the text form only; binary holds just the version and the
  // fields.
  if (text) vfv_internal::writeOpen(outA);
  writeRef(outA, "image trafo =       ", imageTrafoE);
  writeMapsAndFlag(outA, cueModelE, symmetrizeModelE, localVectorMapE, confMapE, globalVectorMapE);
  if (text) vfv_internal::writeClose(outA);
  return outA;
}

esm_InStream& vfv_ImageTrafoFixedGaborFvc::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kTrafoGaborVersion, true);
  // Same order as the struct's members: cue model, flag, local, conf, global.
  const ModelFields fields{cueModelE, symmetrizeModelE, localVectorMapE, confMapE, globalVectorMapE};
  if (inA.ioType() != esm_IO_ASCII) {
    // The image transform precedes the shared fields, as in write.
    vfr_internal::readRef(inA, "", imageTrafoE);
    readModelFields(inA, fields);
    return inA;
  }
  vfv_internal::readRounds(inA, [&] {
    vfv_internal::matchRef(inA, "image trafo", imageTrafoE);
    matchModelFields(inA, fields);
  });
  return inA;
}

void vfv_ImageTrafoFixedGaborFvc::getJet(const vfv_CueInfo& infoA, const eim_ByteImage& imageA,
                                         const vfv_Gabor& gaborA, ets_FloatVec& jetA) const {
  // Uses the caller's gaborA, not gaborE, and does not ready it; the tables must be set up
  // beforehand.
  unitJet(infoA, imageA, gaborA, jetA, kFixedJetSig);
}

float vfv_ImageTrafoFixedGaborFvc::process(const eim_Image& imageA, const egp_SpatialGraph& graphA,
                                           ets_FloatVec& vecA) const {
  eim_ByteImage work;
  // The null argument stands for the transformed graph, which is not needed here because the cues
  // already lie in work image coordinates.
  vfv_transformInput(imageTrafoE, imageA, graphA, work, nullptr, kFixedSig);
  // Has to precede the sampling, as the callback below uses gaborE and unitJet does not set up
  // tables.
  gaborE.initTables();
  // Within the caller's budget when an array runs this creator.
  const vcv_CallBudget call;
  gaborE.renewBudget();
  // A fresh buffer per call; the mapped creator passes its member featureVecE in this place.
  ets_FloatVec out;
  // The mirror line is half the width of the work image, not of the input, since a transform may
  // change the size. With a width of 40 it lies at x = 20, and a cue at 14.5 gets its partner at
  // 25.5. Multiplying by 0.5 keeps the half for odd widths: 41 gives 20.5.
  return vfv_sampleModel(
      cueModelE, symmetrizeModelE, static_cast<float>(work.width() * 0.5),
      {localVectorMapE, confMapE, globalVectorMapE},
      [&](const vfv_CueInfo& infoA, ets_FloatVec& jetA) { unitJet(infoA, work, gaborE, jetA, kFixedJetSig); }, out,
      vecA, kFixedSig);
}

// --------------------------------------------------------------- mapped

ebs_Object& vfv_ImageTrafoMappedGaborFvc::operator=(const ebs_Object& objectA) {
  return operator=(
      vfv_internal::assignable<vfv_ImageTrafoMappedGaborFvc>(objectA, vfv_CID_ImageTrafoMappedGaborFvc));
}

vfv_CueModelFvc& vfv_ImageTrafoMappedGaborFvc::operator=(const vfv_CueModelFvc& creatorA) {
  operator=(static_cast<const ebs_Object&>(creatorA));
  return *this;
}

vfv_ImageTrafoMappedGaborFvc& vfv_ImageTrafoMappedGaborFvc::operator=(const vfv_ImageTrafoMappedGaborFvc& creatorA) {
  if (this == &creatorA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerImageTrafo = imageTrafoE.ptr();
  // The reference graph is held as well, being a further reference member of this class.
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectPtr formerCueModel = cueModelE.ptr();
  const ebs_ObjectPtr formerLocalVectorMap = localVectorMapE.ptr();
  const ebs_ObjectPtr formerConfMap = confMapE.ptr();
  const ebs_ObjectPtr formerGlobalVectorMap = globalVectorMapE.ptr();
  imageTrafoE = creatorA.imageTrafoE;
  refGraphE = creatorA.refGraphE;
  refDistanceE = creatorA.refDistanceE;
  originIdE = creatorA.originIdE;
  cueModelE = creatorA.cueModelE;
  symmetrizeModelE = creatorA.symmetrizeModelE;
  localVectorMapE = creatorA.localVectorMapE;
  confMapE = creatorA.confMapE;
  globalVectorMapE = creatorA.globalVectorMapE;
  return *this;
}

const ebs_ClassId& vfv_ImageTrafoMappedGaborFvc::classId() const {
  return vfv_classIdOf(vfv_CID_ImageTrafoMappedGaborFvc);
}

const vfv_CueModel& vfv_ImageTrafoMappedGaborFvc::cueModel() const {
  return vfv_internal::heldCueModel(cueModelE, "const vfv_CueModel& vfv_ImageTrafoMappedGaborFvc::cueModel() const");
}

esm_OutStream& vfv_ImageTrafoMappedGaborFvc::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kTrafoGaborVersion, true);
  const bool text = outA.ioType() == esm_IO_ASCII;
  if (text) vfv_internal::writeOpen(outA);
  writeRef(outA, "image trafo =       ", imageTrafoE);
  // The four fields from here to the origin id exist only in this class and sit between the image
  // transform and the shared tail; both branches of read follow that order.
  writeRef(outA, "ref graph =         ", refGraphE);
  writeField(outA, "ref distance =      ", refDistanceE);
  writeField(outA, "origin id =         ", originIdE);
  writeMapsAndFlag(outA, cueModelE, symmetrizeModelE, localVectorMapE, confMapE, globalVectorMapE);
  if (text) vfv_internal::writeClose(outA);
  return outA;
}

esm_InStream& vfv_ImageTrafoMappedGaborFvc::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kTrafoGaborVersion, true);
  const ModelFields fields{cueModelE, symmetrizeModelE, localVectorMapE, confMapE, globalVectorMapE};
  if (inA.ioType() != esm_IO_ASCII) {
    vfr_internal::readRef(inA, "", imageTrafoE);
    vfr_internal::readRef(inA, "", refGraphE);
    // In binary the distance reads itself from the stream, while the text branch takes it by key.
    refDistanceE.read(inA);
    inA.read(originIdE);
    readModelFields(inA, fields);
    return inA;
  }
  vfv_internal::readRounds(inA, [&] {
    vfv_internal::matchRef(inA, "image trafo", imageTrafoE);
    vfv_internal::matchRef(inA, "ref graph", refGraphE);
    vfv_internal::matchValue(inA, "ref distance", refDistanceE);
    vfv_internal::matchValue(inA, "origin id", originIdE);
    matchModelFields(inA, fields);
  });
  return inA;
}

void vfv_ImageTrafoMappedGaborFvc::getJet(const vfv_CueInfo& infoA, const eim_ByteImage& imageA,
                                          const vfv_Gabor& gaborA, ets_FloatVec& jetA) const {
  // Samples at infoA's position as it stands, without the placement process applies. A caller
  // starting from a model cue must first move it into imageA's coordinates.
  unitJet(infoA, imageA, gaborA, jetA, kMappedJetSig);
}

float vfv_ImageTrafoMappedGaborFvc::process(const eim_Image& imageA, const egp_SpatialGraph& graphA,
                                            ets_FloatVec& vecA) const {
  eim_ByteImage work;
  egp_SpatialGraph workGraph;
  // The transformed graph is requested too, because the placement must lead to positions in the
  // work image rather than in the input.
  vfv_transformInput(imageTrafoE, imageA, graphA, work, &workGraph, kMappedSig);

  ege_RBFMap2D place;
  // Fitted once per call and shared by the cues. It comes before the bank is set up, so an
  // unusable reference graph or distance is refused before any sampling work.
  vfv_placementMap(refGraphE, refDistanceE, originIdE, workGraph, place, kMappedSig);
  gaborE.initTables();
  // Within the caller's budget when an array runs this creator.
  const vcv_CallBudget call;
  gaborE.renewBudget();
  // Each cue (and mirror partner) moved into the work image first.
  return vfv_sampleModel(
      cueModelE, symmetrizeModelE, 0.0f, {localVectorMapE, confMapE, globalVectorMapE},
      [&](const vfv_CueInfo& infoA, ets_FloatVec& jetA) {
        // The mirror line passed above is x = 0 of the model's frame, and mirroring precedes
        // placement: a cue at x = 0.3 has its partner at -0.3, and each is mapped on its own. In
        // the work image the two need not be symmetric about the centre line. The copy leaves the
        // model's cue unchanged.
        vfv_CueInfo placed = infoA;
        const ets_Float2DVec p = place.map(ets_Float2DVec(infoA.positionE.x, infoA.positionE.y));
        // Only the position is replaced. Sigma, angle and surface normal stay those of the model,
        // so the placement decides where a jet is taken, not the shape of its kernels.
        placed.positionE = ets_Float3DVec(p.x, p.y, 0.0f);
        unitJet(placed, work, gaborE, jetA, kMappedJetSig);
      },
      featureVecE, vecA, kMappedSig);
}
