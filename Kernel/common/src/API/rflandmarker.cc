#include "Kernel/common/src/API/rflandmarker.h"

#include <cmath>

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/RectangleFeature/integralimage.h"
#include "Kernel/common/src/RectangleFeature/localfeatureset.h"
#include "Kernel/common/src/RectangleFeature/rectfeaturelib.h"

namespace {

const int32 kLandmarkerVersion = 103;
const uint32 kAllNodes = 0xFFFFFFFFu;
const char kInSig[] = "void epi_RFLandmarker::inProcess() const";

// The widest work image. It holds one face, warped so that its eyes lie the
// work eye distance apart and centred: a face spans about three eye
// distances, the models' eyes lie tens of pixels apart, and 4096 holds a
// face whose eyes are a thousand pixels apart, the side the library's other
// face normalisers (the tracker's flow, the feature vector creators) take at
// most. A side whose square fits int32 was taken before: 23169 made a
// 0.5 GB work image and a 2.1 GB integral image on every run of any input.
const int32 kMaxWorkWidth = 4096;

// -1 (no work image) or a side of 1 .. kMaxWorkWidth.
bool usableWorkWidth(int32 widthA) { return widthA == -1 || (widthA > 0 && widthA <= kMaxWorkWidth); }

}  // namespace

epi_RFLandmarker::epi_RFLandmarker()
    : dimPcaSubSpaceE(6), workWidthE(-1), workEyeDistanceE(-1.0f), softConfidenceE(false) {}

epi_RFLandmarker::epi_RFLandmarker(const epi_RFLandmarker& markerA) : epi_RFLandmarker() { operator=(markerA); }

epi_RFLandmarker::~epi_RFLandmarker() {}

const ebs_ClassId& epi_RFLandmarker::classId() const { return epi_classIdOf(epi_CID_RFLandmarker); }

ebs_Object& epi_RFLandmarker::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<epi_RFLandmarker>(objectA, epi_classIdOf(epi_CID_RFLandmarker)));
}

epi_Module& epi_RFLandmarker::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

epi_RFLandmarker& epi_RFLandmarker::operator=(const epi_RFLandmarker& markerA) {
  if (this == &markerA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerFeatureRef = featureRefE.ptr();
  const ebs_ObjectPtr formerPcaMapRef = pcaMapRefE.ptr();
  const ebs_ObjectPtr formerOutGraphRef = outGraphRefE.ptr();
  const ebs_ObjectPtr formerSdkGraphRef = sdkGraphRefE.ptr();
  epi_Module::operator=(markerA);
  featureRefE = markerA.featureRefE;
  pcaMapRefE = markerA.pcaMapRefE;
  dimPcaSubSpaceE = markerA.dimPcaSubSpaceE;
  outGraphRefE = markerA.outGraphRefE;
  sdkGraphRefE = markerA.sdkGraphRefE;
  workWidthE = markerA.workWidthE;
  workEyeDistanceE = markerA.workEyeDistanceE;
  softConfidenceE = markerA.softConfidenceE;
  return *this;
}

void epi_RFLandmarker::collectivate() {
  for (ebs_ObjectRef* ref : {&featureRefE, &pcaMapRefE, &outGraphRefE, &sdkGraphRefE}) {
    if (ref->get() != nullptr) ref->get()->collectivate();
  }
}

void epi_RFLandmarker::free() {
  for (ebs_ObjectRef* ref : {&featureRefE, &pcaMapRefE, &outGraphRefE, &sdkGraphRefE}) ref->release();
  epi_Module::free();
}

const erf_LocalFeatureSet& epi_RFLandmarker::featureSet() const {
  const ebs_Object* object = featureRefE.get();
  if (object == nullptr || !object->isA(erf_classIdOf(erf_CID_LocalFeatureSet))) {
    throw ert_Error("%s: feature ref holds '%s', no local feature set", kInSig,
                    object != nullptr ? object->classId().name : "NULL");
  }
  const erf_LocalFeatureSet& set = static_cast<const erf_LocalFeatureSet&>(*object);
  const ebs_Object* ref = set.refGraphRef().get();
  if (ref == nullptr || !ref->isA(egp_classIdOf(egp_CID_SpatialGraph))) {
    throw ert_Error("%s: the feature set's reference graph is '%s', no spatial graph", kInSig,
                    ref != nullptr ? ref->classId().name : "NULL");
  }
  if (set.localList().size() == 0) throw ert_Error("%s: the feature set holds no local features", kInSig);
  return set;
}

const egp_SpatialGraph* epi_RFLandmarker::layoutGraph(const ebs_ObjectRef& refA, const char* whatA) const {
  const ebs_Object* object = refA.get();
  if (object == nullptr) return nullptr;
  if (!object->isA(egp_classIdOf(egp_CID_SpatialGraph))) {
    throw ert_Error("%s: %s holds '%s', no spatial graph", kInSig, whatA, object->classId().name);
  }
  return static_cast<const egp_SpatialGraph*>(object);
}

void epi_RFLandmarker::writeGraph(uint32 idA, const egp_SpatialGraph* layoutA, const egp_SpatialGraph& resultA,
                                  bool backA) const {
  ebs_ObjectPtr held;
  if (layoutA != nullptr) {
    egp_rbfMap2D(*layoutA, resultA, landmarkMapE, ets_RIGID_MIRROR, ege_RBF_LINEAR);
    egp_SpatialGraph& entry =
        static_cast<egp_SpatialGraph&>(epi_heldOutput(dcrE, idA, layoutA->classId(), held));
    static_cast<ebs_Object&>(entry) = static_cast<const ebs_Object&>(*layoutA);
    entry.mapXY(landmarkMapE, kAllNodes);
    if (backA) entry.mapXY(backTransformE, kAllNodes);
  } else {
    egp_SpatialGraph& entry =
        static_cast<egp_SpatialGraph&>(epi_heldOutput(dcrE, idA, resultA.classId(), held));
    static_cast<ebs_Object&>(entry) = static_cast<const ebs_Object&>(resultA);
    if (backA) entry.mapXY(backTransformE, kAllNodes);
  }
}

void epi_RFLandmarker::inProcess() const {
  const erf_LocalFeatureSet& set = featureSet();
  const egp_SpatialGraph* outLayout = layoutGraph(outGraphRefE, "out graph ref");
  const egp_SpatialGraph* sdkLayout = layoutGraph(sdkGraphRefE, "sdk graph ref");
  if (!usableWorkWidth(workWidthE)) {
    throw ert_Error("%s: work width %i is neither -1 nor a usable image side", kInSig, workWidthE);
  }
  // Held: the outputs replace the main graph while the inputs are in use.
  ebs_ObjectPtr imageHeld = epi_heldInput(dcrE, epi_MAIN_BYTE_IMAGE, "void epi_RFLandmarker::inProcess() const: "
                                                                     "input image '%s' not found in data carrier");
  ebs_ObjectPtr graphHeld = epi_heldInput(dcrE, epi_MAIN_SPATIAL_GRAPH, "void epi_RFLandmarker::inProcess() const: "
                                                                        "input graph '%s' not found in data carrier");
  const ebs_Object* imageObject = imageHeld.get();
  const ebs_Object* graphObject = graphHeld.get();
  if (imageObject == nullptr || !imageObject->isA(eim_classIdOf(eim_CID_ByteImage))) {
    throw ert_Error("%s: main byte image holds '%s', no byte image", kInSig,
                    imageObject != nullptr ? imageObject->classId().name : "NULL");
  }
  if (graphObject == nullptr || !graphObject->isA(egp_classIdOf(egp_CID_SpatialGraph))) {
    throw ert_Error("%s: main spatial graph holds '%s', no spatial graph", kInSig,
                    graphObject != nullptr ? graphObject->classId().name : "NULL");
  }
  const eim_ByteImage& image = static_cast<const eim_ByteImage&>(*imageObject);
  const egp_SpatialGraph& graph = static_cast<const egp_SpatialGraph&>(*graphObject);
  const egp_SpatialGraph& reference = static_cast<const egp_SpatialGraph&>(*set.refGraphRef().get());

  bool work = workWidthE != -1;
  const eim_ByteImage* searched = &image;
  const egp_SpatialGraph* start = &graph;
  if (work) {
    float d = egp_distanceXY(reference, 0, 1);
    if (d < 0.0f) throw ert_Error("%s: the reference graph lacks eye node 0 or 1", kInSig);
    imageGraphE = graph;
    egp_SpatialGraph target = reference;
    float factor = d > 0.0f ? workEyeDistanceE / d : 1.0f;
    target.scale(factor, target.centerOfGravity(kAllNodes), target, kAllNodes);
    int32 half = workWidthE / 2;
    ets_Float3DVec center = target.centerOfGravity(kAllNodes);
    target.translate(ets_Float3DVec(static_cast<float>(half) - center.x, static_cast<float>(half) - center.y,
                                    0.0f - center.z),
                     kAllNodes);
    ets_Float2DAlt toWork = egp_alt2D(imageGraphE, target, ets_RIGID_MIRROR);
    // A stored eye distance near the float range (3e38) overflows the fit
    // onto the scaled reference graph: its transform is no number, and the
    // graphs written from it were NaN.
    const float fitted[6] = {toWork.mat.xx, toWork.mat.xy, toWork.mat.yx, toWork.mat.yy, toWork.vec.x, toWork.vec.y};
    for (float value : fitted) {
      if (!std::isfinite(value)) {
        throw ert_Error("%s: work eye distance %g gives no usable work image", kInSig,
                        static_cast<double>(workEyeDistanceE));
      }
    }
    workImageE.warp(image, toWork, workWidthE, workWidthE);
    imageGraphE.mapXY(toWork, kAllNodes);
    backTransformE = toWork;
    backTransformE.invert();
    searched = &workImageE;
    start = &imageGraphE;
  }
  erf_integralImage(*searched, integralE);
  egp_SpatialGraph result;
  float confidence = findLandmarks(set, integralE, *start, result);
  if (pcaMapRefE.get() != nullptr) constrainShape(result, result);
  writeGraph(epi_MAIN_SPATIAL_GRAPH, outLayout, result, work);
  writeGraph(epi_TOOLKIT_GRAPH, sdkLayout, result, work);
  dcrE.setConfidence(confidence);
  dcrE.setApproved(true);
}

esm_OutStream& epi_RFLandmarker::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kLandmarkerVersion, false);
  if (outA.ioType() != esm_IO_ASCII) {
    featureRefE.write(outA);
    pcaMapRefE.write(outA);
    outA.write(dimPcaSubSpaceE);
    outGraphRefE.write(outA);
    sdkGraphRefE.write(outA);
    outA.write(workWidthE);
    outA.write(workEyeDistanceE);
    outA.write(softConfidenceE);
    return outA;
  }
  outA.write("feature ref = ");
  featureRefE.write(outA);
  outA.write("\npca map ref = ");
  pcaMapRefE.write(outA);
  outA.write("\ndim pca sub space = ");
  outA.write(dimPcaSubSpaceE);
  outA.write("\nout graph ref = ");
  outGraphRefE.write(outA);
  outA.write("\nsdk graph ref = ");
  sdkGraphRefE.write(outA);
  outA.write("\nwork width =        ");
  outA.write(workWidthE);
  outA.write("\nwork eye distance = ");
  outA.write(workEyeDistanceE);
  outA.write("\nsoft confidence = ");
  outA.write(softConfidenceE);
  outA.put('\n');
  return outA;
}

esm_InStream& epi_RFLandmarker::read(esm_InStream& inA) {
  return epi_readWhole(*this, inA, &epi_RFLandmarker::readInPlace);
}

esm_InStream& epi_RFLandmarker::readInPlace(esm_InStream& inA) {
  epi_Module::read(inA);
  bool text = inA.ioType() == esm_IO_ASCII;
  int32 version = ebs_version(inA, classId(), kLandmarkerVersion, false);
  if (text) inA.expect("feature ref =");
  featureRefE.read(inA);
  if (text) inA.expect("pca map ref =");
  pcaMapRefE.read(inA);
  if (text) inA.expect("dim pca sub space =");
  int32 dim = 0;
  inA.read(dim);
  // Taken as stored, like the work width below: a negative count or a work
  // width that is neither -1 nor a usable side is refused where it is used,
  // so a module holding one still reads back what it wrote.
  dimPcaSubSpaceE = dim;
  if (version >= 101) {
    if (text) inA.expect("out graph ref =");
    outGraphRefE.read(inA);
    if (text) inA.expect("sdk graph ref =");
    sdkGraphRefE.read(inA);
  }
  if (version >= 102) {
    if (text) inA.expect("work width =");
    inA.read(workWidthE);
    if (text) inA.expect("work eye distance =");
    inA.read(workEyeDistanceE);
  }
  if (version >= 103) {
    if (text) inA.expect("soft confidence =");
    inA.read(softConfidenceE);
  }
  return inA;
}
