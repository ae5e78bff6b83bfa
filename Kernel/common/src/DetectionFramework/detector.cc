/*
 * Supplies the default behaviour of a detector: assignment and comparison by class, scans and
 * range setters that forward to each other, and refusals for what a detector does not offer. Each
 * forwarding pair is watched by a thread-local slot that holds the detector being forwarded. One
 * body of the pair sets the slot and the other checks it, so a call that comes back to the same
 * object ends in an error. Optional setters refuse with false, while a missing scan, range or
 * reference graph throws.
 */
#include "Kernel/common/src/DetectionFramework/detector.h"

#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

// The detector whose base forwarding call (byte-image scan to image scan,
// setScaleRange to setRange) is running on this thread: meeting it again in
// the other base body means neither of the pair is overridden.
thread_local const vde_Detector* t_scanForwarding = nullptr;
thread_local const vde_Detector* t_rangeForwarding = nullptr;

// Marks a detector as forwarding for the length of one call. The destructor puts the former value
// back, also when the call throws, so an override may itself run another detector without losing
// the outer mark.
class Forwarding {
 public:
  Forwarding(const vde_Detector*& slotA, const vde_Detector* detectorA) : slot_(slotA), saved_(slotA) {
    slotA = detectorA;
  }
  ~Forwarding() { slot_ = saved_; }

 private:
  const vde_Detector*& slot_;
  const vde_Detector* saved_;
};

// The name comes from the virtual classId(), so a subclass that does not override it is reported
// as vde_Detector.
[[noreturn]] void notImplemented(const char* sigA, const vde_Detector& detectorA) {
  throw ert_Error("%s:\nfunction is not implemented in %s", sigA, detectorA.classId().name);
}

}  // namespace

ebs_Object& vde_Detector::operator=(const ebs_Object& objectA) {
  return operator=(vde_internal::assignable<vde_Detector>(objectA, vde_CID_Detector));
}

vde_Detector& vde_Detector::operator=(const vde_Detector&) { return *this; }

bool vde_Detector::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vde_classIdOf(vde_CID_Detector));
}

const ebs_ClassId& vde_Detector::classId() const { return vde_classIdOf(vde_CID_Detector); }

const egp_SpatialGraph& vde_Detector::refGraph() const {
  notImplemented("const egp_SpatialGraph& vde_Detector::refGraph() const", *this);
}

// Goes through the virtual form without an index, so a detector with one graph overrides just that
// one.
const egp_SpatialGraph& vde_Detector::refGraph(int32) const { return refGraph(); }

int32 vde_Detector::process(const eim_Image& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA) const {
  if (!imageA.isA(eim_classIdOf(eim_CID_ByteImage))) {
    throw ert_Error("%s:\n%s is not handled in %s",
                    "int32 process( const eim_Image& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA ) "
                    "const",
                    imageA.classId().name, classId().name);
  }
  // With neither scan overridden, a byte-image call sets the slot, arrives here and throws. A call
  // that starts here passes once, goes through the byte-image body and throws on its second
  // arrival.
  if (t_scanForwarding == this) {
    notImplemented(
        "int32 vde_Detector::process( const eim_ByteImage& imageA, const ets_IntRect& regionA, vde_DetInfoArr& "
        "infoArrA ) const",
        *this);
  }
  return process(static_cast<const eim_ByteImage&>(imageA), regionA, infoArrA);
}

int32 vde_Detector::process(const eim_ByteImage& imageA, const ets_IntRect& regionA,
                            vde_DetInfoArr& infoArrA) const {
  // The slot must be set before the call below, because the image scan reads it to recognise the
  // loop.
  Forwarding guard(t_scanForwarding, this);
  return process(static_cast<const eim_Image&>(imageA), regionA, infoArrA);
}

int32 vde_Detector::process(const eim_ByteImage& imageA, vde_DetInfoArr& infoArrA) const {
  return process(imageA, ets_IntRect(0, 0, 0, 0), infoArrA);
}

void vde_Detector::setRange(float minDistA, float maxDistA) {
  if (t_rangeForwarding == this) notImplemented("void vde_Detector::setRange( float minDistA, float maxDistA )", *this);
  setScaleRange(minDistA, maxDistA);
}

// True means that setRange returned without throwing; setRange has no result of its own to pass
// on.
bool vde_Detector::setScaleRange(float minDistA, float maxDistA) {
  Forwarding guard(t_rangeForwarding, this);
  setRange(minDistA, maxDistA);
  return true;
}

bool vde_Detector::setRollRange(float, float) { return false; }
bool vde_Detector::setPanRange(float, float) { return false; }
bool vde_Detector::setTiltRange(float, float) { return false; }
bool vde_Detector::setSensitivity(float) { return false; }
bool vde_Detector::setMaxObjects(float) { return false; }
bool vde_Detector::addObject(const ebs_Object&) { return false; }
bool vde_Detector::clearObjects() { return false; }

bool vde_Detector::createGraph(const vde_DetInfo&, egp_SpatialGraph&) const { return false; }

// The image is not used here. On failure *confPtrA keeps the caller's value, so it must not be
// read unless the result is true.
bool vde_Detector::createGraph(const vde_DetInfo& infoA, const eim_Image&, egp_SpatialGraph& graphA,
                               float* confPtrA) const {
  bool done = createGraph(infoA, graphA);
  if (done && confPtrA != nullptr) *confPtrA = infoA.act;
  return done;
}
