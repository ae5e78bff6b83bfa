/*
 * Runs a detection in two halves that meet in runE: inProcess saves the carrier, scans its image
 * with the attached detector and ranks the hits, then outProcess has runE emit a candidate and
 * places the detector's reference graph for it. The detector is checked when it is used, not when
 * it is attached, so a missing or unfitting one surfaces as an error there. Assignment and the
 * commands act on the detector and the slant fields, not on runE.
 */
#include "Kernel/common/src/FaceRecognition/vbffacefinder.h"


#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/BitFeature/bitfeaturelib.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/DetectionFramework/modules_internal.h"
#include "Kernel/common/src/DetectionFramework/postprocess.h"

using vde_internal::readField;
using vde_internal::writeField;

namespace {

const int32 kVbfFaceFinderVersion = 101;
const char* const kInSig = "void vfr_VbfFaceFinder::inProcess() const";
const char* const kOutSig = "void vfr_VbfFaceFinder::outProcess() const";
const char* const kExecuteSig =
    "const void* vfr_VbfFaceFinder::execute( const ebs_String& commandA, const void* argPtrA )";

}  // namespace

vfr_VbfFaceFinder::vfr_VbfFaceFinder(const vfr_VbfFaceFinder& finderA) : ert_RefCounted(), epi_Module() {
  operator=(finderA);
}

vfr_VbfFaceFinder::vfr_VbfFaceFinder(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vfr_VbfFaceFinder::operator=(const ebs_Object& objectA) {
  return operator=(vfr_internal::assignable<vfr_VbfFaceFinder>(objectA, vfr_CID_VbfFaceFinder));
}

// The cast picks the ebs_Object overload; without it the call would resolve to this same method
// and never end.
epi_Module& vfr_VbfFaceFinder::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

vfr_VbfFaceFinder& vfr_VbfFaceFinder::operator=(const vfr_VbfFaceFinder& finderA) {
  if (this == &finderA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerDetector = detectorE.ptr();
  // runE is not copied: the target keeps its own run, and a module made by the copy constructor
  // starts with a fresh one.
  epi_Module::operator=(finderA);
  detectorE = finderA.detectorE;
  slantStartAngleDegE = finderA.slantStartAngleDegE;
  slantStepAngleDegE = finderA.slantStepAngleDegE;
  slantStepsE = finderA.slantStepsE;
  return *this;
}

const ebs_ClassId& vfr_VbfFaceFinder::classId() const { return vfr_classIdOf(vfr_CID_VbfFaceFinder); }

esm_OutStream& vfr_VbfFaceFinder::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kVbfFaceFinderVersion, true);
  const bool text = vde_internal::isText(outA);
  if (text) outA.write("detector =  ");
  outA.writeNested(detectorE);
  if (text) outA.newLine();
  writeField(outA, "slant start angle deg = ", slantStartAngleDegE);
  writeField(outA, "slant step angle deg =  ", slantStepAngleDegE);
  writeField(outA, "slant steps =           ", slantStepsE);
  return outA;
}

// Read into a copy and taken whole: read in place, a refused or cut form
// left the module part and the fields read before the refusal taken.
esm_InStream& vfr_VbfFaceFinder::read(esm_InStream& inA) {
  return epi_readWhole(*this, inA, &vfr_VbfFaceFinder::readInPlace);
}

esm_InStream& vfr_VbfFaceFinder::readInPlace(esm_InStream& inA) {
  epi_Module::read(inA);
  const int32 version = ebs_version(inA, classId(), kVbfFaceFinderVersion, true);
  const bool text = vde_internal::isText(inA);
  if (text) inA.expect("detector =");
  {
    esm_InStream::Nesting nesting(inA);
    detectorE.read(inA);
  }
  // Version 100 ends after the detector, so the slant labels must not be expected there.
  if (version > 100) {
    float start, step;
    int32 steps;
    readField(inA, "slant start angle deg =", start);
    readField(inA, "slant step angle deg =", step);
    readField(inA, "slant steps =", steps);
    slantStartAngleDegE = start;
    slantStepAngleDegE = step;
    slantStepsE = steps;
  }
  return inA;
}

// Tells an empty reference from an object of another class, with sigA naming the calling method in
// either message. The result refers to the object detectorE holds.
const vbf_Detector& vfr_VbfFaceFinder::detector(const char* sigA) const {
  if (detectorE.isNull()) throw ert_Error("%s:\ndetector is missing", sigA);
  const vbf_Detector* held = vde_internal::heldAs<vbf_Detector>(detectorE, vbf_classIdOf(vbf_CID_Detector));
  if (held == nullptr) {
    throw ert_Error("%s:\nincorrect detector attached (%s); must inherit vbf_Detector\nYou might want to use "
                    "vfr_VdeFaceFinder instead of this class\n",
                    sigA, detectorE.get()->classId().name);
  }
  return *held;
}

void vfr_VbfFaceFinder::inProcess() const {
  // Asked for first, so that without a usable detector nothing is saved or scanned.
  const vbf_Detector& d = detector(kInSig);
  runE.save(dcrE);
  ebs_ObjectSet saved;
  saved.shareFrom(runE.saved());
  const eim_ByteImage& image = vfr_internal::frameByteImage(saved, kInSig);
  auto scan = [&](const eim_ByteImage& workA, double, ets_Float3DVecArr& posA, ebs_FloatArr& actA) {
    d.process(workA, posA, actA);
  };
  // Zero or a negative count means one upright scan; the start and step angles are then not used.
  if (slantStepsE <= 0) {
    runE.scanUpright(image, scan);
  } else {
    vfr_internal::checkSlantSteps(kInSig, slantStepsE);
    runE.scanSlanted(image, slantStartAngleDegE, slantStepAngleDegE, slantStepsE, d.patchWidth(), d.patchHeight(),
                     scan);
    // A face can answer at neighbouring slant angles, so overlapping windows are thinned out
    // before the ranking.
    vde_removeOverlapsExt(d.patchWidth(), d.patchHeight(), runE.posE, runE.actE, runE.angleE, 0.25f);
  }
  runE.rank();
}

void vfr_VbfFaceFinder::outProcess() const {
  int32 w = 0, h = 0;
  // Without a fitting detector w and h stay 0 and nothing is thrown yet; the error comes from
  // detector() once a graph has to be placed.
  const vbf_Detector* held = vde_internal::heldAs<vbf_Detector>(detectorE, vbf_classIdOf(vbf_CID_Detector));
  if (held != nullptr) {
    w = held->patchWidth();
    h = held->patchHeight();
  }
  runE.emit(dcrE, w, h, [&](const ets_Float3DVec& posA, egp_SpatialGraph& graphA) {
    const ebs_BitField all(0xffffffffu);
    graphA = detector(kOutSig).refGraph();
    // Scaling about the origin comes before the shift, or the window position would be scaled too.
    // With posA (16, 26, 1) a reference node at (2, 3) lands on (18, 29). The mask has all bits
    // set, yet a node with flag word 0 shares none with it and is not moved.
    graphA.interpolate(ets_Float3DVec(0.0f, 0.0f, 0.0f), graphA, all, posA.z);
    graphA.translate(ets_Float3DVec(posA.x, posA.y, 0.0f), all);
  });
}

bool vfr_VbfFaceFinder::canExecute(const ebs_String& commandA) const {
  return vfr_internal::isCommand(commandA, "set range") || vfr_internal::isCommand(commandA, "set roll") ||
         vfr_internal::isCommand(commandA, "set roll step range");
}

void* vfr_VbfFaceFinder::execute(const ebs_String& commandA, void* argPtrA) {
  if (vfr_internal::isCommand(commandA, "set range")) {
    const float* v = vfr_internal::floatArgs(argPtrA, "set range", kExecuteSig);
    // Without a detector the range has nowhere to go: refused, not lost.
    vbf_Detector& d = const_cast<vbf_Detector&>(detector(kExecuteSig));
    // A maximum not above the minimum is raised to it: 120 and 60 become 120 and 120. The attached
    // detector itself is changed, hence the const_cast.
    d.setRange(v[0], v[1] > v[0] ? v[1] : v[0]);
    return nullptr;
  }
  if (vfr_internal::rollCommand(commandA, argPtrA, kExecuteSig, slantStepAngleDegE, slantStartAngleDegE,
                                slantStepsE)) {
    return nullptr;
  }
  return epi_Module::execute(commandA, argPtrA);
}
