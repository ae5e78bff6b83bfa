#include "Kernel/common/src/FaceRecognition/vdefacefinder.h"

#include <cmath>
#include <cstring>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/DetectionFramework/modules_internal.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/FaceRecognition/facefunctions.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"

using vde_internal::readField;
using vde_internal::writeField;

namespace {

const int32 kVdeFaceFinderVersion = 104;
const char* const kInSig = "void vfr_VdeFaceFinder::inProcess() const";
const char* const kOutSig = "void vfr_VdeFaceFinder::outProcess() const";
const char* const kExecuteSig =
    "const void* vfr_VdeFaceFinder::execute( const ebs_String& commandA, const void* argPtrA )";

}  // namespace

vfr_VdeFaceFinder::vfr_VdeFaceFinder(const vfr_VdeFaceFinder& finderA)
    : ert_RefCounted(), epi_Module(), scanRegionE(0, 0, 0, 0) {
  operator=(finderA);
}

vfr_VdeFaceFinder::vfr_VdeFaceFinder(const ebs_Object& objectA) : scanRegionE(0, 0, 0, 0) { operator=(objectA); }

ebs_Object& vfr_VdeFaceFinder::operator=(const ebs_Object& objectA) {
  return operator=(vfr_internal::assignable<vfr_VdeFaceFinder>(objectA, vfr_CID_VdeFaceFinder));
}

epi_Module& vfr_VdeFaceFinder::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

vfr_VdeFaceFinder& vfr_VdeFaceFinder::operator=(const vfr_VdeFaceFinder& finderA) {
  if (this == &finderA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerDetector = detectorE.ptr();
  epi_Module::operator=(finderA);
  detectorE = finderA.detectorE;
  slantStartAngleDegE = finderA.slantStartAngleDegE;
  slantStepAngleDegE = finderA.slantStepAngleDegE;
  slantStepsE = finderA.slantStepsE;
  allowColorE = finderA.allowColorE;
  placeGraphListIntoDcrE = finderA.placeGraphListIntoDcrE;
  scanRegionE = finderA.scanRegionE;
  return *this;
}

const ebs_ClassId& vfr_VdeFaceFinder::classId() const { return vfr_classIdOf(vfr_CID_VdeFaceFinder); }

esm_OutStream& vfr_VdeFaceFinder::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kVdeFaceFinderVersion, true);
  const bool text = vde_internal::isText(outA);
  if (text) outA.write("detector =  ");
  outA.writeNested(detectorE);
  if (text) outA.newLine();
  writeField(outA, "slant start angle deg = ", slantStartAngleDegE);
  writeField(outA, "slant step angle deg =  ", slantStepAngleDegE);
  writeField(outA, "slant steps =           ", slantStepsE);
  writeField(outA, "allow color =           ", allowColorE);
  writeField(outA, "place graph list into dcr = ", placeGraphListIntoDcrE);
  writeField(outA, "scan region = ", scanRegionE);
  return outA;
}

// Read into a copy and taken whole: read in place, a refused or cut form
// left the module part and the fields read before the refusal taken.
esm_InStream& vfr_VdeFaceFinder::read(esm_InStream& inA) {
  return epi_readWhole(*this, inA, &vfr_VdeFaceFinder::readInPlace);
}

esm_InStream& vfr_VdeFaceFinder::readInPlace(esm_InStream& inA) {
  epi_Module::read(inA);
  const int32 version = ebs_version(inA, classId(), kVdeFaceFinderVersion, true);
  const bool text = vde_internal::isText(inA);
  if (text) inA.expect("detector =");
  ebs_ObjectRef detector;
  {
    esm_InStream::Nesting nesting(inA);
    detector.read(inA);
  }
  float start = slantStartAngleDegE, step = slantStepAngleDegE;
  int32 steps = slantStepsE;
  bool color = allowColorE, graphList = placeGraphListIntoDcrE;
  ets_IntRect region = scanRegionE;
  if (version >= 101) {
    readField(inA, "slant start angle deg =", start);
    readField(inA, "slant step angle deg =", step);
    readField(inA, "slant steps =", steps);
  }
  if (version >= 104) readField(inA, "allow color =", color);
  if (version >= 102) readField(inA, "place graph list into dcr =", graphList);
  if (version >= 103) readField(inA, "scan region =", region);
  detectorE = detector.ptr();
  slantStartAngleDegE = start;
  slantStepAngleDegE = step;
  slantStepsE = steps;
  allowColorE = color;
  placeGraphListIntoDcrE = graphList;
  scanRegionE = region;
  return inA;
}

void vfr_VdeFaceFinder::collectivate() {
  if (!detectorE.isNull()) detectorE.get()->collectivate();
}

void vfr_VdeFaceFinder::uninit() {
  workE.clear();
  orderE = ebs_IntArr();
  angleDetectionsE.clear();
}

vde_Detector& vfr_VdeFaceFinder::detector(const char* sigA) const {
  if (detectorE.isNull()) throw ert_Error("%s:\ndetector is missing", sigA);
  vde_Detector* d = detectorE.get()->isA(vde_classIdOf(vde_CID_Detector))
                        ? dynamic_cast<vde_Detector*>(detectorE.get())
                        : nullptr;
  if (d == nullptr) {
    throw ert_Error("%s:\nincorrect detector attached (%s); must be vde_Detector", sigA,
                    detectorE.get()->classId().name);
  }
  return *d;
}

void vfr_VdeFaceFinder::rollExternally(vde_Detector& detectorA, const eim_Image& imageA) const {
  if (allowColorE) {
    throw ert_Error("%s:\nDetectors with external roll handling do not support color. Set allowColorE = false", kInSig);
  }
  // In 64 bits: a region spanning the int32 range has an area beyond it.
  const int64 area = (static_cast<int64>(scanRegionE.vecMax.x) - scanRegionE.vecMin.x) *
                     (static_cast<int64>(scanRegionE.vecMax.y) - scanRegionE.vecMin.y);
  if (area != 0) {
    throw ert_Error("%s:\nDetectors with external roll handling do not support scan-sub-regions. Set region to "
                    "(0,0,0,0)",
                    kInSig);
  }
  const eim_ByteImage* gray = dynamic_cast<const eim_ByteImage*>(&imageA);
  if (gray == nullptr) throw ert_Error("%s:\nepi_MAIN_BYTE_IMAGE holds no byte image", kInSig);
  vfr_internal::checkSlantSteps(kInSig, slantStepsE);
  if (angleDetectionsE.size() != static_cast<size_t>(slantStepsE)) {
    angleDetectionsE.assign(static_cast<size_t>(slantStepsE), vde_DetInfoArr());
  }
  const float startRad = static_cast<float>(slantStartAngleDegE * 0.017453292519943295);
  const float stepRad = static_cast<float>(slantStepAngleDegE * 0.017453292519943295);
  const int32 w = detectorA.patchWidth();
  const int32 h = detectorA.patchHeight();
  detectionsE.size(0);
  for (int32 i = 0; i < slantStepsE; ++i) {
    const float angle = static_cast<float>(i) * stepRad + startRad;
    ets_Float2DAlt toWork;
    // Compared in double: 0.0001f, just below the limit, turns nothing.
    if (std::fabs(static_cast<double>(angle)) < 0.0001) {
      toWork.setIdentity();
      workE = *gray;
    } else {
      toWork = vfr_rotateImage(*gray, angle, workE);
    }
    ets_Float2DAlt toImage(toWork);
    toImage.invert();
    vde_DetInfoArr& found = angleDetectionsE[static_cast<size_t>(i)];
    detectorA.process(workE, scanRegionE, found);
    const float roll = static_cast<float>(angle * -57.29577951308232);
    for (int32 k = 0; k < found.size(); ++k) {
      found[k].uls = vfr_internal::mapBack(toImage, found[k].uls, w, h);
      found[k].roll = roll;
    }
    detectionsE.append(found);
  }
  detectionsE.removeOverlaps(0.25f, w, h);
}

void vfr_VdeFaceFinder::inProcess() const {
  // Emptied first: a detection that fails part-way left the order of the
  // image before, whose faces out() then handed out on this image, read
  // past the detections already emptied.
  orderE.size(0);
  cursorE = 0;
  vde_Detector& d = detector(kInSig);
  savedE.shareFrom(dcrE.objectSet());
  epi_clearObjectData(savedE);
  ebs_ObjectSet frame;
  frame.shareFrom(savedE);
  eim_ImagePtr image = vde_internal::frameImage(frame, allowColorE, kInSig);
  if (slantStepsE <= 0) {
    d.setRollRange(0.0f, 0.0f);
    d.process(*image.get(), scanRegionE, detectionsE);
  } else if (d.setRollRange(slantStartAngleDegE, static_cast<float>(slantStepsE - 1) * slantStepAngleDegE)) {
    d.process(*image.get(), scanRegionE, detectionsE);
  } else {
    rollExternally(d, *image.get());
  }
  orderE = detectionsE.sortedIndexArr(1);
  if (orderE.size() > 0 && detectionsE[orderE[0]].act < 0.0f) orderE.size(1);
  cursorE = 0;
}

egp_SpatialGraph vfr_VdeFaceFinder::graphOf(const vde_Detector& detectorA, const vde_DetInfo& infoA,
                                            bool poseMatA) const {
  egp_SpatialGraph graph;
  if (detectorA.createGraph(infoA, graph)) return graph;
  graph = vfr_internal::placedGraph(detectorA.refGraph(infoA.gdx), infoA, detectorA.patchWidth(),
                                    detectorA.patchHeight());
  if (poseMatA) {
    graph.principalMat = vde_poseMat(ets_Float3DVec(infoA.tilt, infoA.pan, infoA.roll), vde_EULER_CONVENTION_0);
  }
  return graph;
}

void vfr_VdeFaceFinder::outProcess() const {
  // Also with no detection at all: the frame would otherwise go out with
  // its own approval.
  if (cursorE >= orderE.size()) {
    dcrE.setApproved(false);
    return;
  }
  const vde_Detector& d = detector(kOutSig);
  const vde_DetInfo info = detectionsE[orderE[cursorE]];
  vfr_internal::emitDetection(dcrE, savedE, info, graphOf(d, info, true), d.patchWidth(), d.patchHeight());
  if (placeGraphListIntoDcrE) {
    ebs_ObjectPtr list;
    list.adopt(new ebs_ObjectList());
    ebs_ObjectList& graphs = static_cast<ebs_ObjectList&>(*list);
    for (int32 k = 0; k < orderE.size(); ++k) {
      const vde_DetInfo& other = detectionsE[orderE[k]];
      if (other.act > 0.0f) graphs.pushBack(graphOf(d, other, false));
    }
    dcrE.set(epi_GRAPH_LIST) = list;
  }
  ++cursorE;
}

bool vfr_VdeFaceFinder::canExecute(const ebs_String& commandA) const {
  using vfr_internal::isCommand;
  if (isCommand(commandA, "set max objects")) {
    return !detectorE.isNull() && std::strcmp(detectorE.get()->classId().name, "vcf_PrecisionDetector") == 0;
  }
  return isCommand(commandA, "set range") || isCommand(commandA, "set roll") ||
         isCommand(commandA, "set roll step range") || isCommand(commandA, "set region") ||
         isCommand(commandA, "set sensitivity");
}

void* vfr_VdeFaceFinder::execute(const ebs_String& commandA, void* argPtrA) {
  using vfr_internal::isCommand;
  if (isCommand(commandA, "set range") || isCommand(commandA, "set sensitivity") ||
      isCommand(commandA, "set max objects")) {
    const float* v = vfr_internal::floatArgs(argPtrA, commandA.cStr(), kExecuteSig);
    vde_Detector& d = detector(kExecuteSig);
    if (isCommand(commandA, "set range")) {
      d.setRange(v[0], v[1] > v[0] ? v[1] : v[0]);
    } else if (isCommand(commandA, "set sensitivity")) {
      d.setSensitivity(v[0]);
    } else {
      d.setMaxObjects(v[0]);
    }
    return nullptr;
  }
  if (vfr_internal::regionCommand(commandA, argPtrA, kExecuteSig, scanRegionE) ||
      vfr_internal::rollCommand(commandA, argPtrA, kExecuteSig, slantStepAngleDegE, slantStartAngleDegE,
                                slantStepsE)) {
    return nullptr;
  }
  return epi_Module::execute(commandA, argPtrA);
}
