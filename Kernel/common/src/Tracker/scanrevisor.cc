/*
 * Finds a tracked graph again in a new image by running a detector around the place, size and pose
 * of the previous graph, and builds the new graph from the strongest detection. The search limits
 * are parameters that can be assigned, written and read back; the detector is not among them and
 * must be set before process(). Although const, process() reconfigures that detector and refills
 * detectionsE, so calls on one revisor must not overlap.
 */
#include "Kernel/common/src/Tracker/scanrevisor.h"

#include <cmath>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/Tracker/tr_internal.h"

using vtr_internal::readField;
using vtr_internal::writeField;

namespace {

// Version written to new forms. Forms of version 100 have no "ref distance" field, which read()
// allows for; a further field needs a higher number and a similar test there.
const int32 kScanRevisorVersion = 101;

}  // namespace

vtr_ScanRevisor::vtr_ScanRevisor(const vtr_ScanRevisor& revisorA) : ert_RefCounted(), vtr_Revisor(revisorA) {
  operator=(revisorA);
}

vtr_ScanRevisor::vtr_ScanRevisor(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vtr_ScanRevisor::operator=(const ebs_Object& objectA) {
  return operator=(vtr_internal::assignable<vtr_ScanRevisor>(objectA, vtr_CID_ScanRevisor));
}

vtr_Revisor& vtr_ScanRevisor::operator=(const vtr_Revisor& revisorA) {
  // The cast selects the class-checked ebs_Object overload. Without it the call would resolve to
  // this same function and recurse without end.
  operator=(static_cast<const ebs_Object&>(revisorA));
  return *this;
}

// Takes over the parameters only: the target's detectorE and detectionsE are not touched here.
vtr_ScanRevisor& vtr_ScanRevisor::operator=(const vtr_ScanRevisor& revisorA) {
  if (this == &revisorA) return *this;
  regionE = revisorA.regionE;
  refDistanceE = revisorA.refDistanceE;
  sizeRatioE = revisorA.sizeRatioE;
  rollRangeE = revisorA.rollRangeE;
  panRangeE = revisorA.panRangeE;
  sensitivityE = revisorA.sensitivityE;
  return *this;
}

const ebs_ClassId& vtr_ScanRevisor::classId() const { return vtr_classIdOf(vtr_CID_ScanRevisor); }

esm_OutStream& vtr_ScanRevisor::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kScanRevisorVersion, true);
  {
    // The nesting covers just the two compound fields and ends with this block. read() opens and
    // closes its own at the same fields, and the two must stay in step.
    esm_OutStream::Nesting nesting(outA);
    writeField(outA, "region =       ", regionE);
    writeField(outA, "ref distance = ", refDistanceE);
  }
  writeField(outA, "size ratio =   ", sizeRatioE);
  writeField(outA, "roll range =   ", rollRangeE);
  writeField(outA, "pan range =    ", panRangeE);
  writeField(outA, "sensitivity =  ", sensitivityE);
  return outA;
}

esm_InStream& vtr_ScanRevisor::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  int32 version = ebs_version(inA, classId(), kScanRevisorVersion, true);
  {
    esm_InStream::Nesting nesting(inA);
    readField(inA, "region =", regionE);
    // With a version 100 form refDistanceE keeps the value it had before the read.
    if (version > 100) readField(inA, "ref distance =", refDistanceE);
  }
  readField(inA, "size ratio =", sizeRatioE);
  readField(inA, "roll range =", rollRangeE);
  readField(inA, "pan range =", panRangeE);
  readField(inA, "sensitivity =", sensitivityE);
  return inA;
}

// Returns the confidence createGraph reports, 0 if there is nothing to search or nothing was
// detected, or -1 if the first detection has a negative act. In the 0 and -1 cases decided before
// createGraph, outGraphA is left as it was.
float vtr_ScanRevisor::process(const eim_Image& imageA, const egp_SpatialGraph& inGraphA,
                               egp_SpatialGraph& outGraphA) const {
  if (detectorE == nullptr) {
    throw ert_Error("%s:\nno detector specified",
                    "float vtr_ScanRevisor::process( const eim_Image& imageA, const egp_SpatialGraph& inGraphA, "
                    "egp_SpatialGraph& outGraphA ) const");
  }
  ets_FloatRect box = regionE.box(inGraphA);
  float d = refDistanceE.distance(inGraphA);
  // A graph without its reference nodes (d = -1) hands the detector the
  // negative size range, whose reaction is its own. A distance or a window
  // corner that is no finite number (nodes at NaN, or so far out that their
  // distance overflows) has nothing to search: truncating such a corner is
  // undefined, and no scale could be walked to it.
  if (!std::isfinite(d) || !std::isfinite(box.vecMin.x) || !std::isfinite(box.vecMin.y) ||
      !std::isfinite(box.vecMax.x) || !std::isfinite(box.vecMax.y)) {
    return 0.0f;
  }
  // A finite corner can still lie outside the integer range, for example at 1e12, so it is clamped
  // instead of being cast directly.
  ets_IntRect window(vtr_internal::saturatingInt(box.vecMin.x), vtr_internal::saturatingInt(box.vecMin.y),
                     vtr_internal::saturatingInt(box.vecMax.x), vtr_internal::saturatingInt(box.vecMax.y));
  // Spreads the size range evenly in ratio around d, so that upper over lower end equals
  // sizeRatioE. With d = 60 and a ratio of 1.44, f is 1.2 and the range runs from 50 to 72.
  double f = std::sqrt(static_cast<double>(sizeRatioE));
  detectorE->setScaleRange(static_cast<float>(d / f), static_cast<float>(d * f));
  ets_Float3DVec pose = vde_poseVec(inGraphA.principalMat, vde_EULER_CONVENTION_1);
  // The arguments are start and width, not start and end. A roll of 10 with a range of 30 starts
  // at -5 and reaches 25, centred on the old pose.
  detectorE->setRollRange(pose.z - rollRangeE / 2, rollRangeE);
  detectorE->setPanRange(pose.y - panRangeE / 2, panRangeE);
  detectorE->process(imageA, window, detectionsE);
  int32 n = detectionsE.size();
  if (n == 0) return 0.0f;
  if (detectionsE[0].act < 0.0f) return -1.0f;
  int32 best = 0;
  for (int32 i = 1; i < n; ++i) {
    // The strict comparison keeps the earliest of equally strong detections.
    if (detectionsE[i].act > detectionsE[best].act) best = i;
  }
  // Stays the result if createGraph does not set it.
  float confidence = -1.0f;
  detectorE->createGraph(detectionsE[best], imageA, outGraphA, &confidence);
  return confidence;
}
