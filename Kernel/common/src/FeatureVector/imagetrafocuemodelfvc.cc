/*
 * Runs an optional transform on the image and graph, then hands the result to an inner
 * feature-vector creator whose vector and value are returned. The class of each member is checked
 * where it is used, not where it is assigned or read, so a foreign object in either one surfaces
 * as an error from process or cueModelFvc. Cue-model calls bypass the transform and go through
 * cueModelFvc, which asks for a narrower class of inner creator than process does.
 */
#include "Kernel/common/src/FeatureVector/imagetrafocuemodelfvc.h"

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Converter/converterlib.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/DetectionFramework/imagetrafo.h"
#include "Kernel/common/src/FeatureVector/fv_internal.h"
#include "Kernel/common/src/Image/byteimage.h"

using vfv_internal::held;

namespace {

// Appears as 1.00 in text. A stream with a higher number, such as 1.01, is refused on reading.
const int32 kVersion = 100;
const char* const kProcessSig =
    "float vfv_ImageTrafoCueModelFvc::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
    "ets_FloatVec& vecA ) const";

}  // namespace

EBS_CHECKED_MEMBERS_WITH_BASE(vfv_ImageTrafoCueModelFvc, vfv_CueModelFvc, vfv_classIdOf(vfv_CID_ImageTrafoCueModelFvc))

vfv_ImageTrafoCueModelFvc& vfv_ImageTrafoCueModelFvc::operator=(const vfv_ImageTrafoCueModelFvc& creatorA) {
  if (this == &creatorA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerImageTrafo = imageTrafoE.ptr();
  const ebs_ObjectPtr formerFvc = fvcE.ptr();
  vfv_CueModelFvc::operator=(static_cast<const vfv_CueModelFvc&>(creatorA));
  imageTrafoE = creatorA.imageTrafoE;
  fvcE = creatorA.fvcE;
  return *this;
}

esm_OutStream& vfv_ImageTrafoCueModelFvc::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  if (!vfv_internal::isText(outA)) {
    // The binary form has no keys, so the order is the format: read must take the transform first
    // and the inner creator second.
    outA.writeNested(imageTrafoE);
    outA.writeNested(fvcE);
    return outA;
  }
  outA.write("{\n");
  outA.indent();
  outA.write("image trafo = ");
  outA.writeNested(imageTrafoE);
  outA.newLine();
  outA.write("fvc =         ");
  outA.writeNested(fvcE);
  outA.newLine();
  outA.unindent();
  outA.write("}\n");
  return outA;
}

esm_InStream& vfv_ImageTrafoCueModelFvc::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  if (!vfv_internal::isText(inA)) {
    vfv_internal::readNested(inA, imageTrafoE);
    vfv_internal::readNested(inA, fvcE);
    return inA;
  }
  inA.expect("{");
  // This loop resets neither member, so a key that is absent leaves its member as it was, and a
  // repeated key overwrites the earlier value.
  while (!inA.match("}")) {
    const int64 before = inA.tell();
    if (inA.match("image trafo")) {
      inA.expect("=");
      vfv_internal::readNested(inA, imageTrafoE);
    }
    // No else here: a block in the written order is consumed in one pass.
    if (inA.match("fvc")) {
      inA.expect("=");
      vfv_internal::readNested(inA, fvcE);
    }
    // A pass that moved nothing matched neither key. Without this test unknown text such as
    // "factor = 2" would loop forever.
    if (inA.tell() == before) inA.parseError("'}' expected");
  }
  return inA;
}

float vfv_ImageTrafoCueModelFvc::process(const eim_Image& imageA, const egp_SpatialGraph& graphA,
                                         ets_FloatVec& vecA) const {
  const vcv_FeatureVectorCreator* inner =
      held<vcv_FeatureVectorCreator>(fvcE, vcv_classIdOf(vcv_CID_FeatureVectorCreator));
  // Checked before the transform, so with both members wrong this is the error reported, and no
  // transform work is wasted.
  if (inner == nullptr) throw ert_Error("%s\ninvalid or missing fvcE", kProcessSig);
  // Without a transform the inner creator gets the caller's own image and graph, with no byte
  // image in between.
  if (imageTrafoE.isNull()) return inner->process(imageA, graphA, vecA);
  const vde_ImageTrafo* trafo = held<vde_ImageTrafo>(imageTrafoE, vde_classIdOf(vde_CID_ImageTrafo));
  // A transform of the wrong class is an error, not treated as absent.
  if (trafo == nullptr) {
    throw ert_Error("%s\ninvalid imageTrafoE (%s)", kProcessSig, imageTrafoE.get()->classId().name);
  }
  eim_ByteImage image;
  egp_SpatialGraph graph;
  // Both outputs go on together, since the graph has to fit the transformed image rather than the
  // original.
  trafo->process(imageA, graphA, image, graph);
  return inner->process(image, graph, vecA);
}

const vfv_CueModelFvc& vfv_ImageTrafoCueModelFvc::cueModelFvc() const {
  // A creator that process accepts can still fail here, when it is not a cue-model creator.
  const vfv_CueModelFvc* inner = held<vfv_CueModelFvc>(fvcE, vfv_classIdOf(vfv_CID_CueModelFvc));
  if (inner == nullptr) {
    throw ert_Error("%s:\nmissing or incorrect fvcE",
                    "const vfv_CueModelFvc& vfv_ImageTrafoCueModelFvc::cueModelFvc() const");
  }
  return *inner;
}

vfv_CueModelFvc& vfv_ImageTrafoCueModelFvc::cueModelFvc() {
  vfv_CueModelFvc* inner = held<vfv_CueModelFvc>(fvcE, vfv_classIdOf(vfv_CID_CueModelFvc));
  if (inner == nullptr) {
    throw ert_Error("%s:\nmissing or incorrect fvcE", "vfv_CueModelFvc& vfv_ImageTrafoCueModelFvc::cueModelFvc()");
  }
  return *inner;
}

// With nested objects of this class the call descends level by level, and the level that lacks a
// suitable fvcE throws.
const vfv_CueModel& vfv_ImageTrafoCueModelFvc::cueModel() const { return cueModelFvc().cueModel(); }

// The model is stored in the inner creator, so fvcE has to be assigned first. Replacing fvcE later
// replaces the model with it.
void vfv_ImageTrafoCueModelFvc::cueModel(const vfv_CueModel& cueModelA) { cueModelFvc().cueModel(cueModelA); }
