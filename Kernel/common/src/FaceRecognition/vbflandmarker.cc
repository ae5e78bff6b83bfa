#include "Kernel/common/src/FaceRecognition/vbflandmarker.h"

#include <cmath>
#include <vector>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/BitFeature/bitdetector.h"
#include "Kernel/common/src/BitFeature/bitfeaturelib.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/DetectionFramework/modules_internal.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Geometry/rbftype.h"

using vfr_internal::readRef;
using vfr_internal::writeRef;

namespace {

const int32 kVbfLandmarkerVersion = 100;
const char* const kInSig = "void vfr_VbfLandmarker::inProcess() const";

const vbf_LocalDetector* localDetector(const ebs_Object& objectA) {
  if (!objectA.isA(vbf_classIdOf(vbf_CID_LocalDetector))) return nullptr;
  return dynamic_cast<const vbf_LocalDetector*>(&objectA);
}

}  // namespace

vfr_VbfLandmarker::vfr_VbfLandmarker(const vfr_VbfLandmarker& landmarkerA) : ert_RefCounted(), epi_Module() {
  operator=(landmarkerA);
}

vfr_VbfLandmarker::vfr_VbfLandmarker(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vfr_VbfLandmarker::operator=(const ebs_Object& objectA) {
  return operator=(vfr_internal::assignable<vfr_VbfLandmarker>(objectA, vfr_CID_VbfLandmarker));
}

epi_Module& vfr_VbfLandmarker::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

vfr_VbfLandmarker& vfr_VbfLandmarker::operator=(const vfr_VbfLandmarker& landmarkerA) {
  if (this == &landmarkerA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerDetector = detectorE.ptr();
  const ebs_ObjectPtr formerSdkGraph = sdkGraphE.ptr();
  epi_Module::operator=(landmarkerA);
  detectorE = landmarkerA.detectorE;
  sdkGraphE = landmarkerA.sdkGraphE;
  return *this;
}

const ebs_ClassId& vfr_VbfLandmarker::classId() const { return vfr_classIdOf(vfr_CID_VbfLandmarker); }

esm_OutStream& vfr_VbfLandmarker::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kVbfLandmarkerVersion, true);
  writeRef(outA, "detector =  ", detectorE);
  writeRef(outA, "sdk graph = ", sdkGraphE);
  return outA;
}

// Read into a copy and taken whole: read in place, a refused or cut form
// left the module part and the fields read before the refusal taken.
esm_InStream& vfr_VbfLandmarker::read(esm_InStream& inA) {
  return epi_readWhole(*this, inA, &vfr_VbfLandmarker::readInPlace);
}

esm_InStream& vfr_VbfLandmarker::readInPlace(esm_InStream& inA) {
  epi_Module::read(inA);
  ebs_version(inA, classId(), kVbfLandmarkerVersion, true);
  readRef(inA, "detector =", detectorE);
  readRef(inA, "sdk graph =", sdkGraphE);
  return inA;
}

void vfr_VbfLandmarker::inProcess() const {
  // Everything is checked before the graph changes.
  if (detectorE.isNull()) throw ert_Error("%s:\ndetector is missing", kInSig);
  std::vector<const vbf_LocalDetector*> detectors;
  const ebs_Object& held = *detectorE.get();
  if (const vbf_LocalDetector* single = localDetector(held)) {
    detectors.push_back(single);
  } else if (held.isA(ebs_basicClassId(ebs_CID_ObjectCollection))) {
    const ebs_ObjectCollection& collection = dynamic_cast<const ebs_ObjectCollection&>(held);
    for (int32 i = 0; i < collection.size(); ++i) {
      ebs_ObjectPtr element = collection.objectPtr(i);
      const vbf_LocalDetector* d = element.isNull() ? nullptr : localDetector(*element);
      if (d == nullptr) {
        throw ert_Error("%s:\nIncorrect detector attached '%s' as element %i", kInSig,
                        element.isNull() ? "NULL" : element->classId().name, i);
      }
      detectors.push_back(d);
    }
    // A mean over no detector would be 0 / 0.
    if (detectors.empty()) throw ert_Error("%s:\ndetector collection is empty", kInSig);
  } else {
    throw ert_Error("%s:\nIncorrect detector attached '%s'", kInSig, held.classId().name);
  }
  const eim_ByteImage& image = vfr_internal::mainByteImage(dcrE, kInSig);
  egp_SpatialGraph& graph = vfr_internal::mainSpatialGraph(dcrE, kInSig);
  const egp_SpatialGraph* sdkGraph =
      sdkGraphE.isNull() ? nullptr : &vfr_internal::heldGraph(sdkGraphE, "sdk graph", kInSig);

  // Finite confidences whose float sum passes the float range gave an
  // infinite mean; that sum is formed again in double.
  float sum = 0.0f;
  double wide = 0.0;
  bool finite = true;
  for (const vbf_LocalDetector* d : detectors) {
    const float c = d->process(image, graph, graph);
    sum += c;
    wide += c;
    finite = finite && std::isfinite(c);
  }
  float conf = detectors.size() == 1 ? sum : sum / static_cast<float>(detectors.size());
  if (finite && !std::isfinite(sum)) conf = static_cast<float>(wide / static_cast<double>(detectors.size()));
  if (sdkGraph != nullptr) {
    egp_rbfMap2D(*sdkGraph, graph, mapE, ets_RIGID_MIRROR, ege_RBF_LINEAR);
    // A new object: the toolkit graph the finder wrote may be shared with
    // results handed out before.
    ebs_ObjectPtr warped = sdkGraph->clone();
    static_cast<egp_SpatialGraph&>(*warped).mapXY(mapE, ebs_BitField(0xffffffffu));
    dcrE.set(epi_TOOLKIT_GRAPH) = warped;
  }
  vde_internal::setOwnConfidence(dcrE, conf);
  dcrE.setApproved(true);
}
