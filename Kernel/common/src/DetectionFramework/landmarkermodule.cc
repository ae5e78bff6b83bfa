/*
 * Runs the landmark step on one face held in a carrier, and copies, writes and reads the module
 * that configures it. inProcess() first resolves the attached components, then lets the detector
 * move the face graph, and takes pose, light, toolkit graph, box and confidence from there in that
 * order, later steps building on earlier ones. read() fills a copy and hands it over through the
 * typed operator=, which is the one place that lists the members to carry over. write() and read()
 * share a component order and a version number, so they have to change together.
 */
#include "Kernel/common/src/DetectionFramework/landmarkermodule.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/objectsset.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/boxparam.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/DetectionFramework/lightestimator.h"
#include "Kernel/common/src/DetectionFramework/localdetector.h"
#include "Kernel/common/src/DetectionFramework/modules_internal.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/DetectionFramework/poseestimator.h"
#include "Kernel/common/src/Geometry/rbftype.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/scalarmap.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

using vde_internal::heldAs;

namespace {

// Shown as "1.01" in the text form. Binary data of version 100 has no light estimator, so read()
// looks for one only above 100; a further stored member needs a higher number and a test of the
// same kind.
const int32 kLandmarkerVersion = 101;
const char* const kInSig = "void vfr_VdeLandmarker::inProcess() const";
const char* const kReadSig = "esm_InStream& vde_LandmarkerModule::read( esm_InStream& inA )";

const ebs_ClassId& localDetectorClass() { return vde_classIdOf(vde_CID_LocalDetector); }
const ebs_ClassId& poseEstimatorClass() { return vde_classIdOf(vde_CID_PoseEstimator); }
const ebs_ClassId& lightEstimatorClass() { return vde_classIdOf(vde_CID_LightEstimator); }
const ebs_ClassId& scalarMapClass() { return ets_classIdOf(ets_CID_ScalarMap); }
const ebs_ClassId& spatialGraphClass() { return egp_classIdOf(egp_CID_SpatialGraph); }
const ebs_ClassId& boxParamClass() { return vde_classIdOf(vde_CID_BoxParam); }

// A component as its class, refusing another class with "<sigA>:\n<whatA>
// of class '%s' is not a <class>".
template <class Type>
const Type& component(const ebs_ObjectRef& refA, const ebs_ClassId& classIdA, const char* whatA, const char* sigA) {
  // The reference must not be empty: the error below asks the held object for its class name.
  // Callers test isNull() first.
  const Type* held = heldAs<Type>(refA, classIdA);
  if (held == nullptr) {
    throw ert_Error("%s:\n%s of class '%s' is not a %s", sigA, whatA, refA.get()->classId().name, classIdA.name);
  }
  return *held;
}

void writeRef(esm_OutStream& outA, const char* keyA, const ebs_ObjectRef& refA) {
  if (vde_internal::isText(outA)) outA.write(keyA);
  outA.writeNested(refA);
  if (vde_internal::isText(outA)) outA.newLine();
}

// One stored component, read aside and class-checked when a class is given
// (an empty reference passes). The detector and the two estimators are taken
// whatever their class: the run refuses a wrong one as "Incorrect ...
// attached" before it uses it, and a module read with one must reach that
// error.
void readRef(esm_InStream& inA, ebs_ObjectRef& refA, const ebs_ClassId* classIdA, const char* whatA) {
  ebs_ObjectRef stored;
  {
    esm_InStream::Nesting nesting(inA);
    stored.read(inA);
  }
  if (classIdA != nullptr && !stored.isNull() && !stored.get()->isA(*classIdA)) {
    inA.parseError("%s: %s of class '%s' is not a %s", kReadSig, whatA, stored.get()->classId().name, classIdA->name);
  }
  // Reached only with an accepted class, so a refused object never replaces what refA held.
  refA = stored.ptr();
}

}  // namespace

// The bases start out default-built and the assignment carries the contents over, so a new member
// has to be added to operator= and not here as well.
vde_LandmarkerModule::vde_LandmarkerModule(const vde_LandmarkerModule& moduleA) : ert_RefCounted(), epi_Module() {
  operator=(moduleA);
}

vde_LandmarkerModule::vde_LandmarkerModule(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vde_LandmarkerModule::operator=(const ebs_Object& objectA) {
  return operator=(vde_internal::assignable<vde_LandmarkerModule>(objectA, vde_CID_LandmarkerModule));
}

epi_Module& vde_LandmarkerModule::operator=(const epi_Module& moduleA) {
  // Without the cast this call would pick the epi_Module overload again and recurse without end;
  // as an ebs_Object it reaches the class check and then the typed assignment.
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

vde_LandmarkerModule& vde_LandmarkerModule::operator=(const vde_LandmarkerModule& moduleA) {
  if (this == &moduleA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerLocalDetector = localDetector.ptr();
  const ebs_ObjectPtr formerPoseEstimator = poseEstimator.ptr();
  const ebs_ObjectPtr formerConfMap = confMap.ptr();
  const ebs_ObjectPtr formerSdkGraph = sdkGraph.ptr();
  const ebs_ObjectPtr formerBoxParam = boxParam.ptr();
  // scratchMapE is not carried over: a run with a template graph fits it anew before using it.
  epi_Module::operator=(moduleA);
  localDetector = moduleA.localDetector;
  poseEstimator = moduleA.poseEstimator;
  confMap = moduleA.confMap;
  sdkGraph = moduleA.sdkGraph;
  allowColor = moduleA.allowColor;
  boxParam = moduleA.boxParam;
  // Comes last, so no other part of the source is read after this reference lets go of its old
  // object. A member assigned below it would need that object kept as well.
  lightEstimator = moduleA.lightEstimator;
  return *this;
}

const ebs_ClassId& vde_LandmarkerModule::classId() const { return vde_classIdOf(vde_CID_LandmarkerModule); }

esm_OutStream& vde_LandmarkerModule::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kLandmarkerVersion, true);
  bool text = vde_internal::isText(outA);
  if (text) {
    outA.write("{");
    outA.newLine();
    outA.indent();
    outA.write("allow color =      ");
  }
  outA.write(allowColor);
  if (text) outA.newLine();
  // The binary form has no keys, so this order is itself the format and read() takes the
  // components in the same one.
  writeRef(outA, "local detector =   ", localDetector);
  writeRef(outA, "pose estimator =   ", poseEstimator);
  writeRef(outA, "light estimator =  ", lightEstimator);
  writeRef(outA, "conf map =         ", confMap);
  writeRef(outA, "sdk graph =        ", sdkGraph);
  writeRef(outA, "box param =        ", boxParam);
  if (text) {
    outA.unindent();
    outA.write("}");
    outA.newLine();
  }
  return outA;
}

esm_InStream& vde_LandmarkerModule::read(esm_InStream& inA) {
  epi_Module::read(inA);
  int32 version = ebs_version(inA, classId(), kLandmarkerVersion, true);
  // Read into a copy: a refused component leaves the module as it was.
  vde_LandmarkerModule stored(*this);
  if (!vde_internal::isText(inA)) {
    inA.read(stored.allowColor);
    readRef(inA, stored.localDetector, nullptr, "local detector");
    readRef(inA, stored.poseEstimator, nullptr, "pose estimator");
    // Version 100 goes straight from the pose estimator to the conf map. The copy then still holds
    // this module's own light estimator, which therefore stays attached.
    if (version > 100) readRef(inA, stored.lightEstimator, nullptr, "light estimator");
    readRef(inA, stored.confMap, &scalarMapClass(), "conf map");
    readRef(inA, stored.sdkGraph, &spatialGraphClass(), "sdk graph");
    readRef(inA, stored.boxParam, &boxParamClass(), "box param");
  } else {
    inA.expect("{");
    // One round tries the flag and then each key of the table in turn, so text in the written
    // order is taken in a single round and other orders need more. With "allow color = false conf
    // map = ... allow color = true }" the first round takes the first two entries and the second
    // round the last, which overwrites the flag with true.
    while (!inA.match("}")) {
      bool consumed = false;
      if (inA.match("allow color")) {
        inA.expect("=");
        inA.read(stored.allowColor);
        consumed = true;
      }
      const struct {
        const char* key;
        ebs_ObjectRef* ref;
        const ebs_ClassId* classId;
      } refs[] = {
          {"local detector", &stored.localDetector, nullptr},
          {"pose estimator", &stored.poseEstimator, nullptr},
          {"light estimator", &stored.lightEstimator, nullptr},
          {"conf map", &stored.confMap, &scalarMapClass()},
          {"sdk graph", &stored.sdkGraph, &spatialGraphClass()},
          {"box param", &stored.boxParam, &boxParamClass()},
      };
      for (const auto& entry : refs) {
        if (!inA.match(entry.key)) continue;
        inA.expect("=");
        readRef(inA, *entry.ref, entry.classId, entry.key);
        consumed = true;
      }
      // A round that matched no key has consumed nothing, so an unknown word has to raise here or
      // the loop would never end.
      if (!consumed) inA.parseError("'}' expected");
    }
  }
  // The base fields have just been read into this module; setting them again after the assignment
  // keeps them whatever the base assignment does with them.
  int32 moduleId = moduleIdE;
  bool approvedOnly = processApprovedOnlyE;
  operator=(stored);
  moduleIdE = moduleId;
  processApprovedOnlyE = approvedOnly;
  return inA;
}

void vde_LandmarkerModule::inProcess() const {
  ebs_ObjectSet& entries = dcrE.objectSet();
  eim_ImagePtr image = vde_internal::frameImage(entries, allowColor, kInSig);
  if (localDetector.isNull()) throw ert_Error("%s:\ndetector is missing", kInSig);
  // An empty reference was refused above, so null means an object of another class.
  const vde_LocalDetector* detector = heldAs<vde_LocalDetector>(localDetector, localDetectorClass());
  if (detector == nullptr) {
    throw ert_Error("%s:\nIncorrect detector attached '%s'", kInSig, localDetector.get()->classId().name);
  }
  // A missing entry comes back as null and dynamic_cast passes null on, so a missing graph and an
  // entry of another type end in the same error.
  egp_SpatialGraph* face = dynamic_cast<egp_SpatialGraph*>(dcrE.heldObject(epi_MAIN_SPATIAL_GRAPH));
  if (face == nullptr || !face->isA(spatialGraphClass())) {
    throw ert_Error("%s:\nepi_MAIN_SPATIAL_GRAPH holds no spatial graph", kInSig);
  }
  // Every other component is checked before the face graph changes.
  const ebs_ClassId& lightClass = lightEstimatorClass();
  // Null from these two lookups raises nothing yet, as it stands for an empty reference as well as
  // a wrong class. The steps below tell the two apart with isNull(), after the detector has moved
  // the landmarks.
  const vde_PoseEstimator* pose = heldAs<vde_PoseEstimator>(poseEstimator, poseEstimatorClass());
  const vde_LightEstimator* light = heldAs<vde_LightEstimator>(lightEstimator, lightClass);
  const ets_ScalarMap* map =
      confMap.isNull() ? nullptr : &component<ets_ScalarMap>(confMap, scalarMapClass(), "conf map", kInSig);
  const egp_SpatialGraph* sdk =
      sdkGraph.isNull() ? nullptr : &component<egp_SpatialGraph>(sdkGraph, spatialGraphClass(), "sdk graph", kInSig);
  const vde_BoxParam* box =
      boxParam.isNull() ? nullptr : &component<vde_BoxParam>(boxParam, boxParamClass(), "box param", kInSig);

  egp_SpatialGraph& g = *face;
  // Input and output are the same graph, so an attached detector must cope with that. The sequence
  // and the parallel array do so by building their result in a graph of their own first.
  float conf = detector->process(*image.get(), g, g);
  if (!poseEstimator.isNull()) {
    if (pose == nullptr) {
      throw ert_Error("%s:\nIncorrect pose estimator attached '%s'", kInSig, poseEstimator.get()->classId().name);
    }
    // The estimator fills a local matrix, so the graph it is reading keeps its old pose until the
    // call has returned.
    ets_Float3DMat m;
    pose->process(static_cast<const ebs_Object&>(*image.get()), g, m);
    g.principalMat = m;
  }
  if (!lightEstimator.isNull()) {
    if (light == nullptr) {
      throw ert_Error("%s:\nIncorrect light estimator attached '%s'", kInSig, lightEstimator.get()->classId().name);
    }
    vde_internal::storeCopy(dcrE, epi_LIGHT_INFO, light->process(*image.get(), g));
  }
  // Uses the matrix the graph has by now: the estimator's, or the one the detector left when no
  // estimator is attached.
  ets_Float3DVec angles = vde_poseVec(g.principalMat, vde_EULER_CONVENTION_1);
  vde_internal::storeCopy(dcrE, epi_POSE_INFO, ets_FloatVec(angles));

  if (sdk != nullptr) {
    // The warp works on a copy, so the attached template stays as it is for the next face.
    egp_SpatialGraph toolkit(*sdk);
    // The fit goes into a member although this method is const, so one module with a template
    // graph must not run on two threads at once.
    egp_rbfMap3D(toolkit, g, scratchMapE, ets_RIGID, ege_RBF_LINEAR);
    toolkit.map(scratchMapE, ebs_BitField(0xffffffffu));
    // Set after the warp, replacing the pose that came with the template.
    toolkit.principalMat = g.principalMat;
    vde_internal::storeCopy(dcrE, epi_TOOLKIT_GRAPH, toolkit);
  } else {
    vde_internal::storeCopy(dcrE, epi_TOOLKIT_GRAPH, g);
  }
  if (box != nullptr) {
    // Read back from the carrier, so the box fits whichever toolkit graph was stored above, warped
    // template or face copy.
    egp_SpatialGraph copy;
    copy = static_cast<const ebs_Object&>(dcrE.graph(epi_TOOLKIT_GRAPH));
    vde_internal::storeCopy(dcrE, epi_TOOLKIT_BOUNDING_BOX, box->box(copy));
  }
  if (map != nullptr) {
    // The map takes a vector, so the confidence goes in as its single element; a map of 2x - 0.5
    // turns 0.3 into 0.1.
    ets_FloatVec value;
    value.size(1);
    value[0] = conf;
    conf = map->map(value);
  }
  vde_internal::setOwnConfidence(dcrE, conf);
  // "lm-conf" gets the confidence as the carrier reports it after the mapping, not the detector's
  // raw value.
  float c = dcrE.confidence();
  ebs_ObjectSSet& attributes =
      static_cast<ebs_ObjectSSet&>(dcrE.set(epi_ATTRIBUTES, ebs_basicClassId(ebs_CID_ObjectSSet)));
  static_cast<ebs_FloatObj&>(attributes.set(ebs_String("lm-conf"), ebs_basicClassId(ebs_CID_FloatObj))).value = c;
  vde_internal::storeCopy(dcrE, epi_LM_ID, ebs_IntObj(moduleIdE));
  // Approval is the last step, so a run that raised above never gets this far.
  dcrE.setApproved(true);
}
