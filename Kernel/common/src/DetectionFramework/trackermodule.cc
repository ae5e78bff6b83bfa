/*
 * Runs an attached tracker on each frame and deals its tracks out one result at a time. inProcess
 * fills savedE and tracksE and sets cursorE to 0; each outProcess then builds a result from savedE
 * and the track at the cursor, until the tracks run out and results are no longer approved. These
 * three members are working state: neither assignment nor the stored form carries them. Text
 * commands pass canExecute's flags first and then go to the tracker's setters. Assignment, write
 * and readInPlace each list the configuration fields, so a new field has to be added to all three.
 */
#include "Kernel/common/src/DetectionFramework/trackermodule.h"

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/DetectionFramework/modules_internal.h"
#include "Kernel/common/src/DetectionFramework/pose.h"

using vde_internal::readField;
using vde_internal::writeField;

namespace {

// Appears as 1.01 in the text form; write and readInPlace share it, so both sides agree on the
// layout it stands for.
const int32 kTrackerModuleVersion = 101;
const char* const kInSig = "void vde_TrackerModule::inProcess() const";
const char* const kExecuteSig =
    "const void* vde_TrackerModule::execute( const ebs_String& commandA, const void* argPtrA )";

}  // namespace

vde_TrackerModule::vde_TrackerModule(const vde_TrackerModule& moduleA) : ert_RefCounted(), epi_Module() {
  // The bases start from their defaults and only the configuration is assigned, so a copy begins
  // with no tracks and the cursor at 0.
  operator=(moduleA);
}

vde_TrackerModule::vde_TrackerModule(const ebs_Object& objectA) { operator=(objectA); }

vde_TrackerModule::~vde_TrackerModule() {}

ebs_Object& vde_TrackerModule::operator=(const ebs_Object& objectA) {
  // assignable raises for an object of another class; otherwise its typed result selects the
  // overload that copies the fields.
  return operator=(vde_internal::assignable<vde_TrackerModule>(objectA, vde_CID_TrackerModule));
}

epi_Module& vde_TrackerModule::operator=(const epi_Module& moduleA) {
  // The cast sends the call through the class check above. Without it this overload would call
  // itself without end.
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

vde_TrackerModule& vde_TrackerModule::operator=(const vde_TrackerModule& moduleA) {
  if (this == &moduleA) return *this;
  // The source may be the object this member holds (outer = *outer.member),
  // or a member of it, which assigning the member released while the rest of
  // the source was still to be read: what it holds is kept until the end.
  const ebs_ObjectPtr formerTrackerRef = trackerRef.ptr();
  epi_Module::operator=(moduleA);
  // The reference clones its object, so the two modules do not share a tracker and a command to
  // one leaves the other's settings alone.
  trackerRef = moduleA.trackerRef;
  passColorImage = moduleA.passColorImage;
  allowRegionChange = moduleA.allowRegionChange;
  allowRollChange = moduleA.allowRollChange;
  allowPanChange = moduleA.allowPanChange;
  allowTiltChange = moduleA.allowTiltChange;
  allowSensitivityChange = moduleA.allowSensitivityChange;
  allowSmoothnessChange = moduleA.allowSmoothnessChange;
  allowQualityChange = moduleA.allowQualityChange;
  boxParam = moduleA.boxParam;
  return *this;
}

const ebs_ClassId& vde_TrackerModule::classId() const { return vde_classIdOf(vde_CID_TrackerModule); }

esm_OutStream& vde_TrackerModule::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kTrackerModuleVersion, true);
  bool text = vde_internal::isText(outA);
  if (text) outA.write("tracker =                  ");
  outA.writeNested(trackerRef);
  if (text) outA.newLine();
  // Text labels are padded to line the values up in one column; readInPlace expects the same
  // labels without the padding.
  writeField(outA, "pass color image =         ", passColorImage);
  writeField(outA, "allow region change =      ", allowRegionChange);
  writeField(outA, "allow roll change =        ", allowRollChange);
  writeField(outA, "allow pan change =         ", allowPanChange);
  writeField(outA, "allow tilt change =        ", allowTiltChange);
  writeField(outA, "allow sensitivity change = ", allowSensitivityChange);
  writeField(outA, "allow smoothness change =  ", allowSmoothnessChange);
  writeField(outA, "allow quality change =     ", allowQualityChange);
  if (text) outA.write("box param =                ");
  // The box parameters end their text with a line end of their own.
  boxParam.write(outA);
  return outA;
}

esm_InStream& vde_TrackerModule::read(esm_InStream& inA) {
  // The fields are read through epi_readWhole and not directly, so a form that is refused halfway
  // leaves this module unchanged.
  return epi_readWhole(*this, inA, &vde_TrackerModule::readInPlace);
}

esm_InStream& vde_TrackerModule::readInPlace(esm_InStream& inA) {
  // The order must match write's exactly: a binary form has no labels, so two swapped flags would
  // be read without an error.
  epi_Module::read(inA);
  ebs_version(inA, classId(), kTrackerModuleVersion, true);
  bool text = vde_internal::isText(inA);
  if (text) inA.expect("tracker =");
  {
    // The guard lives only for this block, so it covers the tracker's own form and has ended when
    // the flags are read.
    esm_InStream::Nesting nesting(inA);
    trackerRef.read(inA);
  }
  readField(inA, "pass color image =", passColorImage);
  readField(inA, "allow region change =", allowRegionChange);
  readField(inA, "allow roll change =", allowRollChange);
  readField(inA, "allow pan change =", allowPanChange);
  readField(inA, "allow tilt change =", allowTiltChange);
  readField(inA, "allow sensitivity change =", allowSensitivityChange);
  readField(inA, "allow smoothness change =", allowSmoothnessChange);
  readField(inA, "allow quality change =", allowQualityChange);
  if (text) inA.expect("box param =");
  boxParam.read(inA);
  return inA;
}

void vde_TrackerModule::collectivate() {
  // A module without a tracker is a valid state here, so a null reference is skipped and not
  // reported.
  if (!trackerRef.isNull()) trackerRef.get()->collectivate();
}

void vde_TrackerModule::uninit() {
  if (!trackerRef.isNull()) trackerRef.get()->uninit();
}

vde_Tracker& vde_TrackerModule::tracker(const char* sigA) const {
  // attached raises "detector is missing" for a null reference and "incorrect tracker attached"
  // for an object of another class. sigA heads the message, so the error names the calling method.
  return vde_internal::attached<vde_Tracker>(trackerRef, vde_classIdOf(vde_CID_Tracker), "tracker", sigA);
}

bool vde_TrackerModule::canExecute(const ebs_String& commandA) const {
  // Names must match exactly: "set range " with a trailing blank falls to the default and is
  // refused.
  switch (vde_internal::commandOf(commandA)) {
    case vde_internal::kSetRange:
    case vde_internal::kSetScaleRange: return true;
    case vde_internal::kSetRoll:
    case vde_internal::kSetRollRange: return allowRollChange;
    case vde_internal::kSetPanRange: return allowPanChange;
    case vde_internal::kSetTiltRange: return allowTiltChange;
    case vde_internal::kSetRegion: return allowRegionChange;
    case vde_internal::kSetSensitivity: return allowSensitivityChange;
    case vde_internal::kSetSmoothness: return allowSmoothnessChange;
    case vde_internal::kSetQuality: return allowQualityChange;
    default: return false;
  }
}

void* vde_TrackerModule::execute(const ebs_String& commandA, void* argPtrA) {
  // A command whose flag is off takes the same way as an unknown one, so the caller gets the
  // base's "no function matches command" error.
  if (!canExecute(commandA)) return epi_Module::execute(commandA, argPtrA);
  using namespace vde_internal;
  Command command = commandOf(commandA);
  if (command == kSetRegion) {
    // The region is the one command whose values are integers, in the order xMin, yMin, xMax,
    // yMax; all others are read as floats.
    const int32* r = intArgs(argPtrA, commandA, kExecuteSig);
    // Equal limits pass: 3, 4, 3, 9 reaches the tracker, while 10, 0, 5, 20 raises. The check
    // comes before the tracker is looked up, so a bad region is reported even when none is
    // attached.
    if (r[0] > r[2] || r[1] > r[3]) {
      throw ert_Error("%s:\nInvalid scan region: xMin = %i, yMin = %i, xMax = %i, yMax = %i", kExecuteSig, r[0], r[1],
                      r[2], r[3]);
    }
    // The setter's result is not passed on: null means the command was handled, not that the
    // tracker took the value.
    tracker(kExecuteSig).setRegion(ets_IntRect(r[0], r[1], r[2], r[3]));
    return nullptr;
  }
  const float* v = floatArgs(argPtrA, commandA, kExecuteSig);
  vde_Tracker& t = tracker(kExecuteSig);
  // Takes the scale, roll, pan, tilt and sensitivity commands and turns their limits into what the
  // setters expect; "set roll" with 15 becomes setRollRange(-15, 30). Only smoothness and quality
  // are left for the switch.
  if (passSearchCommand(command, v, t)) return nullptr;
  switch (command) {
    case kSetSmoothness: t.setSmoothness(v[0]); break;
    case kSetQuality: t.setQuality(v[0]); break;
    default: break;
  }
  return nullptr;
}

// The cast also selects the void* overload; without it this method would call itself.
const void* vde_TrackerModule::execute(const ebs_String& commandA, const void* argPtrA) {
  // Every command only reads its values; the slot's form never writes through them.
  return execute(commandA, const_cast<void*>(argPtrA));
}

void vde_TrackerModule::inProcess() const {
  // Nothing to hand out until the tracker has run: a frame that fails
  // before it left the cursor on the tracks of the frame before, which
  // out() then handed out on this frame.
  cursorE = tracksE.size();
  // Looked up before the image, so a missing tracker is the error reported when both are missing.
  const vde_Tracker& t = tracker(kInSig);
  // The entries are shared, not copied, so each result carries the very image object of the frame.
  // Per-object entries are then cleared from savedE alone; the carrier keeps its own.
  savedE.shareFrom(dcrE.objectSet());
  epi_clearObjectData(savedE);
  eim_ImagePtr image = vde_internal::frameImage(savedE, passColorImage, kInSig);
  // A time of -1 tells the tracker that the frame has no time stamp.
  double time = dcrE.objectSet().contains(epi_ACQUISITION_TIME) ? dcrE.acquisitionTime() : -1.0;
  try {
    t.process(*image.get(), time, tracksE);
  } catch (...) {
    // A tracker that fails part-way may have written tracks of this frame
    // already: none of them is handed out.
    cursorE = tracksE.size();
    throw;
  }
  // Reached only when the tracker succeeded, and the one place that makes tracks available to
  // outProcess.
  cursorE = 0;
}

void vde_TrackerModule::outProcess() const {
  // Also true before the first frame, when both are 0.
  if (cursorE >= tracksE.size()) {
    // The carrier handed in, not approved and with confidence 0.
    vde_internal::ownEntries(dcrE, dcrE.objectSet());
    vde_internal::setOwnConfidence(dcrE, 0.0f);
    return;
  }
  const vde_TrackInfo& track = tracksE[cursorE];
  ets_FloatRect box = boxParam.box(track.graph);
  // Must come before the entries below are stored: the carrier gets a set of its own here, so
  // storing this track does not change results taken out earlier.
  vde_internal::ownEntries(dcrE, savedE);
  // Maps -1..1 onto 0..1: -1 gives 0, 0 gives 0.5 and 1 gives 1. Approval below uses the raw
  // value, so a track with conf 0 has confidence 0.5 and is still not approved.
  vde_internal::setOwnConfidence(dcrE, static_cast<float>((static_cast<double>(track.conf) + 1.0) * 0.5));
  vde_internal::storeCopy(dcrE, epi_TOOLKIT_BOUNDING_BOX, box);
  dcrE.setApproved(track.conf > 0);
  vde_internal::storeCopy(dcrE, epi_MAIN_SPATIAL_GRAPH, track.graph);
  vde_internal::storeCopy(dcrE, epi_TOOLKIT_GRAPH, track.graph);
  vde_internal::storeCopy(dcrE, epi_TRACK_ID, ebs_IntObj(track.id));
  ets_Float3DVec pose = vde_poseVec(track.graph.principalMat, vde_EULER_CONVENTION_1);
  ebs_FloatArr angles;
  angles.size(3);
  angles[0] = pose.x;
  angles[1] = pose.y;
  angles[2] = pose.z;
  vde_internal::storeCopy(dcrE, epi_POSE_INFO, angles);
  // Advanced last, so if a step above raises, the cursor stays on this track.
  ++cursorE;
}
