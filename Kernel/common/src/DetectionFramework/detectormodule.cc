/*
 * Runs an attached detector as a processing module. inProcess scans a frame, keeps its data and
 * ranks the detections; each outProcess call then turns the next one into a box, pose angles, a
 * graph and a confidence, until an unapproved result marks the end. The two share savedE,
 * detectionsE, orderE and nextE, so inProcess has to run first for every frame. Commands change
 * the scan region or are passed to the detector, some of them only if their allow flag is set. The
 * settings and the detector are written and read in one fixed order.
 */
#include "Kernel/common/src/DetectionFramework/detectormodule.h"

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/DetectionFramework/modules_internal.h"

using vde_internal::readField;
using vde_internal::writeField;

namespace {

// Written with the data and compared in read(): version 100 lacks the max objects flag, 101 has
// it. A further field needs a higher number and its own test there.
const int32 kDetectorModuleVersion = 101;
const char* const kInSig = "void vde_DetectorModule::inProcess() const";
const char* const kOutSig = "void vde_DetectorModule::outProcess() const";
const char* const kExecuteSig =
    "const void* vde_DetectorModule::execute( const ebs_String& commandA, const void* argPtrA )";

}  // namespace

// The base is default-constructed and then filled by the assignment, so the list of copied members
// is kept in one place.
vde_DetectorModule::vde_DetectorModule(const vde_DetectorModule& moduleA)
    : ert_RefCounted(), epi_Module(), scanRegion(0, 0, 0, 0) {
  operator=(moduleA);
}

vde_DetectorModule::vde_DetectorModule(const ebs_Object& objectA) : scanRegion(0, 0, 0, 0) { operator=(objectA); }

ebs_Object& vde_DetectorModule::operator=(const ebs_Object& objectA) {
  return operator=(vde_internal::assignable<vde_DetectorModule>(objectA, vde_CID_DetectorModule));
}

// Takes the route through ebs_Object so that a module of another class meets the class check
// instead of being assigned in part.
epi_Module& vde_DetectorModule::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

// Copies the settings and the detector reference, but not the state of the current frame (savedE,
// detectionsE, orderE, nextE). A copy needs its own inProcess before it can hand out results.
vde_DetectorModule& vde_DetectorModule::operator=(const vde_DetectorModule& moduleA) {
  if (this == &moduleA) return *this;
  // The source may be the object this member holds (outer = *outer.member),
  // or a member of it, which assigning the member released while the rest of
  // the source was still to be read: what it holds is kept until the end.
  const ebs_ObjectPtr formerDetectorRef = detectorRef.ptr();
  epi_Module::operator=(moduleA);
  detectorRef = moduleA.detectorRef;
  scanRegion = moduleA.scanRegion;
  passColorImage = moduleA.passColorImage;
  allowRollChange = moduleA.allowRollChange;
  allowPanChange = moduleA.allowPanChange;
  allowTiltChange = moduleA.allowTiltChange;
  allowSensitivityChange = moduleA.allowSensitivityChange;
  allowMaxObjectsChange = moduleA.allowMaxObjectsChange;
  return *this;
}

const ebs_ClassId& vde_DetectorModule::classId() const { return vde_classIdOf(vde_CID_DetectorModule); }

// The attached detector stays; just the settings and the output position go back to their
// defaults.
void vde_DetectorModule::reset() {
  scanRegion = ets_IntRect(0, 0, 0, 0);
  passColorImage = false;
  allowRollChange = false;
  allowPanChange = false;
  allowTiltChange = false;
  allowSensitivityChange = false;
  allowMaxObjectsChange = false;
  nextE = 0;
}

// The order of the fields is the binary format, and the labels are what read() looks for in text,
// so both methods must change together.
esm_OutStream& vde_DetectorModule::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kDetectorModuleVersion, true);
  bool text = vde_internal::isText(outA);
  if (text) outA.write("detector =                 ");
  outA.writeNested(detectorRef);
  if (text) outA.newLine();
  writeField(outA, "scan region =              ", scanRegion);
  writeField(outA, "pass color image =         ", passColorImage);
  writeField(outA, "allow roll change =        ", allowRollChange);
  writeField(outA, "allow pan change =         ", allowPanChange);
  writeField(outA, "allow tilt change =        ", allowTiltChange);
  writeField(outA, "allow sensitivity change = ", allowSensitivityChange);
  writeField(outA, "allow max objects change = ", allowMaxObjectsChange);
  return outA;
}

esm_InStream& vde_DetectorModule::read(esm_InStream& inA) {
  epi_Module::read(inA);
  int32 version = ebs_version(inA, classId(), kDetectorModuleVersion, true);
  bool text = vde_internal::isText(inA);
  if (text) inA.expect("detector =");
  {
    // The nesting covers the detector alone and ends with this block, before the module's own
    // fields are read.
    esm_InStream::Nesting nesting(inA);
    detectorRef.read(inA);
  }
  // Binary data always holds the region. Text may leave it out, and then scanRegion keeps its
  // value.
  if (!text) {
    scanRegion.read(inA);
  } else if (inA.match("scan region =")) {
    scanRegion.read(inA);
  }
  readField(inA, "pass color image =", passColorImage);
  readField(inA, "allow roll change =", allowRollChange);
  readField(inA, "allow pan change =", allowPanChange);
  readField(inA, "allow tilt change =", allowTiltChange);
  readField(inA, "allow sensitivity change =", allowSensitivityChange);
  if (version > 100) readField(inA, "allow max objects change =", allowMaxObjectsChange);
  return inA;
}

void vde_DetectorModule::collectivate() {
  if (!detectorRef.isNull()) detectorRef.get()->collectivate();
}

void vde_DetectorModule::uninit() {
  if (!detectorRef.isNull()) detectorRef.get()->uninit();
}

vde_Detector& vde_DetectorModule::detector(const char* sigA) const {
  return vde_internal::attached<vde_Detector>(detectorRef, vde_classIdOf(vde_CID_Detector), "detector", sigA);
}

// Range and region commands are always accepted; the others depend on their allow flag. execute()
// asks here first, so a command that is switched off goes to the base module and never reaches the
// detector.
bool vde_DetectorModule::canExecute(const ebs_String& commandA) const {
  switch (vde_internal::commandOf(commandA)) {
    case vde_internal::kSetRange:
    case vde_internal::kSetScaleRange:
    case vde_internal::kSetRegion: return true;
    case vde_internal::kSetRoll:
    case vde_internal::kSetRollRange: return allowRollChange;
    case vde_internal::kSetPanRange: return allowPanChange;
    case vde_internal::kSetTiltRange: return allowTiltChange;
    case vde_internal::kSetSensitivity: return allowSensitivityChange;
    case vde_internal::kSetMaxObjects: return allowMaxObjectsChange;
    default: return false;
  }
}

void* vde_DetectorModule::execute(const ebs_String& commandA, void* argPtrA) {
  if (!canExecute(commandA)) return epi_Module::execute(commandA, argPtrA);
  using namespace vde_internal;
  Command command = commandOf(commandA);
  if (command == kSetRegion) {
    const int32* r = intArgs(argPtrA, commandA, kExecuteSig);
    // Equal corners pass, so 0, 0, 0, 0 is accepted and brings back the scan of the whole image. A
    // call with 5, 0, 3, 10 is refused because 5 > 3, and the former region stays.
    if (r[0] > r[2] || r[1] > r[3]) {
      throw ert_Error("%s:\nInvalid scan region: xMin = %i, yMin = %i, xMax = %i, yMax = %i", kExecuteSig, r[0], r[1],
                      r[2], r[3]);
    }
    scanRegion = ets_IntRect(r[0], r[1], r[2], r[3]);
    return nullptr;
  }
  // The region command had to be dealt with before this point: its arguments are int32, while
  // those of the remaining commands are read as float.
  const float* v = floatArgs(argPtrA, commandA, kExecuteSig);
  vde_Detector& d = detector(kExecuteSig);
  // Tried first for the commands handled by the shared helper; what it does not take falls through
  // to the switch.
  if (passSearchCommand(command, v, d)) return nullptr;
  switch (command) {
    case kSetMaxObjects: d.setMaxObjects(v[0]); break;
    default: break;
  }
  return nullptr;
}

void vde_DetectorModule::inProcess() const {
  // Emptied first: a detection that fails part-way left the order of the
  // frame before, whose faces out() then handed out on this frame.
  orderE.size(0);
  nextE = 0;
  const vde_Detector& d = detector(kInSig);
  // outProcess runs later, once per detection, and takes both the image and the frame's other
  // entries from here.
  savedE.shareFrom(dcrE.objectSet());
  epi_clearObjectData(savedE);
  eim_ImagePtr image = vde_internal::frameImage(savedE, passColorImage, kInSig);
  d.process(*image.get(), scanRegion, detectionsE);
  // Holds places in detectionsE, strongest first, so the detections themselves are not moved.
  orderE = detectionsE.sortedIndexArr(1);
  // Nothing reaching 0: only the strongest candidate goes out.
  if (orderE.size() > 0 && detectionsE[orderE[0]].act < 0) orderE.size(1);
  nextE = 0;
}

// Delivers one detection per call. When none is left it only withdraws the approval, which is the
// caller's sign to stop.
void vde_DetectorModule::outProcess() const {
  if (nextE >= orderE.size()) {
    dcrE.setApproved(false);
    return;
  }
  const vde_Detector& d = detector(kOutSig);
  int32 place = orderE[nextE];
  if (place < 0 || place >= detectionsE.size()) throw ert_Error("%s:\ndetection %i is gone", kOutSig, place);
  const vde_DetInfo info = detectionsE[place];
  ets_FloatRect box = vde_detectionBox(info, d.patchWidth(), d.patchHeight());
  eim_ImagePtr image = vde_internal::frameImage(savedE, passColorImage, kOutSig);
  egp_SpatialGraph graph;
  float conf = 0;
  // Thrown before dcrE is changed and before nextE moves on, so another call would try the same
  // detection again.
  if (!d.createGraph(info, *image.get(), graph, &conf))
    throw ert_Error("%s:\ndetector could not create graph", kOutSig);
  vde_internal::ownEntries(dcrE, savedE);
  // Maps a confidence from -1..1 to 0..1: -1 gives 0, 0 gives 0.5 and 0.75 gives 0.875.
  vde_internal::setOwnConfidence(dcrE, static_cast<float>((static_cast<double>(conf) + 1.0) * 0.5));
  vde_internal::storeCopy(dcrE, epi_TOOLKIT_BOUNDING_BOX, box);
  // Strictly above 0: a detection of activity exactly 0 is handed out but not approved.
  dcrE.setApproved(info.act > 0);
  ebs_FloatArr angles;
  angles.size(3);
  // Stored as tilt, pan, roll; a reader of this entry depends on that order.
  angles[0] = info.tilt;
  angles[1] = info.pan;
  angles[2] = info.roll;
  vde_internal::storeCopy(dcrE, epi_POSE_INFO, angles);
  vde_internal::storeCopy(dcrE, epi_MAIN_SPATIAL_GRAPH, graph);
  // The same graph goes under a second id as a copy of its own.
  vde_internal::storeCopy(dcrE, epi_TOOLKIT_GRAPH, graph);
  // Moves on only after everything is stored, so a throw above does not skip a detection.
  ++nextE;
}
