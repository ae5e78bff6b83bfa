// Test doubles of the detection tests in a small test library of their own
// (kernel slot 14, tag "an"): a local detector that shifts the graph's nodes
// and reports a set confidence and offset, and a plain object that is no
// detector. They are created by class id, so the composites and modules can
// clone them.
#ifndef KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_TESTING_DET_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_TESTING_DET_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/DetectionFramework/detector.h"
#include "Kernel/common/src/DetectionFramework/lightestimator.h"
#include "Kernel/common/src/DetectionFramework/localdetector.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/DetectionFramework/poseestimator.h"
#include "Kernel/common/src/DetectionFramework/tracker.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Image/uvbyteimage.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/scalarmap.h"

namespace vde_test {

enum : uint32 {
  kTestNoClass = 0xe000,
  kShiftDetector = 0xe001,
  kPlainObject = 0xe002,
  kScriptTracker = 0xe003,
  kScriptDetector = 0xe004,
  kFixedPose = 0xe005,
  kFixedLight = 0xe006,
  kAffineMap = 0xe007,
};

inline ebs_ClassId* testClasses() {
  static ebs_ClassId classes[] = {
      {kTestNoClass, "ean_NoClass", "ean_NoClass"},
      {kShiftDetector, "ean_ShiftDetector", "vde_LocalDetector"},
      {kPlainObject, "ean_Plain", "ebs_Object"},
      {kScriptTracker, "ean_ScriptTracker", "vde_Tracker"},
      {kScriptDetector, "ean_ScriptDetector", "vde_Detector"},
      {kFixedPose, "ean_FixedPose", "vde_PoseEstimator"},
      {kFixedLight, "ean_FixedLight", "vde_LightEstimator"},
      {kAffineMap, "ean_AffineMap", "ets_ScalarMap"},
  };
  return classes;
}

// Overrides only the byte-image process: the output is the input with every
// node's x moved by shift (and the principal matrix's xx set to matXX when
// that is not 0); returns conf (plus confPerFirstId times the first node's
// id). Counts its runs and notes the ids it saw.
class ShiftDetector : public vde_LocalDetector {
 public:
  ShiftDetector() {}
  ShiftDetector(float confA, float shiftA, ets_Float2DVec offsetA = ets_Float2DVec(0, 0))
      : conf(confA), shift(shiftA), offsetE(offsetA) {}
  ShiftDetector(const ShiftDetector& detectorA) : ert_RefCounted(), vde_LocalDetector() { operator=(detectorA); }
  const ebs_ClassId& classId() const override { return testClasses()[1]; }
  ebs_Object& operator=(const ebs_Object& objectA) override {
    const ShiftDetector* other = dynamic_cast<const ShiftDetector*>(&objectA);
    if (other == nullptr) throw ert_Error("ean_ShiftDetector: cannot convert class '%s&'", objectA.classId().name);
    return operator=(*other);
  }
  ShiftDetector& operator=(const ShiftDetector& detectorA) {
    conf = detectorA.conf;
    shift = detectorA.shift;
    offsetE = detectorA.offsetE;
    matXX = detectorA.matXX;
    confPerFirstId = detectorA.confPerFirstId;
    return *this;
  }
  esm_OutStream& write(esm_OutStream& outA) const override {
    ebs_Object::write(outA);
    outA.write(conf);
    if (outA.ioType() == esm_IO_ASCII) outA.write(" ");
    outA.write(shift);
    if (outA.ioType() == esm_IO_ASCII) outA.newLine();
    return outA;
  }
  esm_InStream& read(esm_InStream& inA) override {
    ebs_Object::read(inA);
    inA.read(conf);
    inA.read(shift);
    return inA;
  }
  ets_Float2DVec offset() const override { return offsetE; }
  using vde_LocalDetector::process;
  float process(const eim_ByteImage&, const egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA) const override {
    ++runs();
    seenIds += "(";
    for (int32 k = 0; k < inGraphA.numberOfNodes(); ++k)
      seenIds += (k > 0 ? "," : "") + std::to_string(inGraphA.node(k).id);
    seenIds += ")";
    float result = conf;
    if (inGraphA.numberOfNodes() > 0) result += confPerFirstId * static_cast<float>(inGraphA.node(0).id);
    egp_SpatialGraph out(inGraphA);
    for (int32 k = 0; k < out.numberOfNodes(); ++k) out.node(k).position.x += shift;
    if (matXX != 0) out.principalMat.xx = matXX;
    outGraphA = out;
    return result;
  }
  static int& runs() {
    static int count = 0;
    return count;
  }

  float conf = 0;
  float shift = 0;
  ets_Float2DVec offsetE = ets_Float2DVec(0, 0);
  float matXX = 0;
  float confPerFirstId = 0;     // added per unit of the first node's id
  mutable std::string seenIds;  // "(12,14,20)" per run
};

class Plain : public ebs_Object {
 public:
  const ebs_ClassId& classId() const override { return testClasses()[2]; }
};

inline std::string numberText(double valueA) {
  char text[32];
  snprintf(text, sizeof(text), "%g", valueA);
  return text;
}

// Reports the tracks it was given; notes the frame it saw and the setter
// calls it received ("name(a,b);" each).
class ScriptTracker : public vde_Tracker {
 public:
  ScriptTracker() {}
  ScriptTracker(const ScriptTracker& trackerA) : ert_RefCounted(), vde_Tracker() { operator=(trackerA); }
  const ebs_ClassId& classId() const override { return testClasses()[3]; }
  ebs_Object& operator=(const ebs_Object& objectA) override {
    const ScriptTracker* other = dynamic_cast<const ScriptTracker*>(&objectA);
    if (other == nullptr) throw ert_Error("ean_ScriptTracker: cannot convert class '%s&'", objectA.classId().name);
    return operator=(*other);
  }
  ScriptTracker& operator=(const ScriptTracker& trackerA) {
    tracks = trackerA.tracks;
    log = trackerA.log;
    failAfterWriting = trackerA.failAfterWriting;
    return *this;
  }
  esm_OutStream& write(esm_OutStream& outA) const override { return ebs_Object::write(outA); }
  esm_InStream& read(esm_InStream& inA) override { return ebs_Object::read(inA); }
  void reset() override {}
  int32 process(const eim_Image& imageA, double timeStampA, vde_TrackInfoArr& infoArrA) const override {
    seenImage = &imageA;
    seenClass = imageA.classId().name;
    seenTime = timeStampA;
    infoArrA = tracks;
    if (failAfterWriting) throw ert_Error("ean_ScriptTracker: failed after writing its tracks");
    return infoArrA.size();
  }
  bool setRegion(const ets_IntRect& r) override {
    return note("region", {r.vecMin.x, r.vecMin.y, r.vecMax.x, r.vecMax.y});
  }
  bool setScaleRange(float a, float b) override { return note("scale", {a, b}); }
  bool setRollRange(float a, float b) override { return note("roll", {a, b}); }
  bool setPanRange(float a, float b) override { return note("pan", {a, b}); }
  bool setTiltRange(float a, float b) override { return note("tilt", {a, b}); }
  bool setSensitivity(float a) override { return note("sensitivity", {a}); }
  bool setSmoothness(float a) override { return note("smoothness", {a}); }
  bool setQuality(float a) override { return note("quality", {a}); }

  template <class T>
  bool note(const char* nameA, std::initializer_list<T> valuesA) {
    log += nameA;
    const char* sep = "(";
    for (T v : valuesA) {
      log += sep + numberText(static_cast<double>(v));
      sep = ",";
    }
    log += ");";
    return true;
  }

  vde_TrackInfoArr tracks;
  std::string log;
  // Throws once the tracks are written, as a tracker whose frame fails part-way.
  bool failAfterWriting = false;
  mutable const eim_Image* seenImage = nullptr;
  mutable std::string seenClass;
  mutable double seenTime = 0;
};

// Reports the detections it was given (patch 10 x 20); its graph of a
// detection is one node at the detection's position; notes the image class
// and region it scanned and the setter calls it received.
class ScriptDetector : public vde_Detector {
 public:
  ScriptDetector() {}
  ScriptDetector(const ScriptDetector& detectorA) : ert_RefCounted(), vde_Detector() { operator=(detectorA); }
  const ebs_ClassId& classId() const override { return testClasses()[4]; }
  ebs_Object& operator=(const ebs_Object& objectA) override {
    const ScriptDetector* other = dynamic_cast<const ScriptDetector*>(&objectA);
    if (other == nullptr) throw ert_Error("ean_ScriptDetector: cannot convert class '%s&'", objectA.classId().name);
    return operator=(*other);
  }
  ScriptDetector& operator=(const ScriptDetector& detectorA) {
    finds = detectorA.finds;
    failGraph = detectorA.failGraph;
    log = detectorA.log;
    return *this;
  }
  esm_OutStream& write(esm_OutStream& outA) const override { return ebs_Object::write(outA); }
  esm_InStream& read(esm_InStream& inA) override { return ebs_Object::read(inA); }
  int32 patchWidth() const override { return 10; }
  int32 patchHeight() const override { return 20; }
  using vde_Detector::process;
  int32 process(const eim_Image& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA) const override {
    seenClass = imageA.classId().name;
    seenRegion = regionA;
    infoArrA = finds;
    return infoArrA.size();
  }
  using vde_Detector::createGraph;
  bool createGraph(const vde_DetInfo& infoA, egp_SpatialGraph& graphA) const override {
    if (failGraph) return false;
    graphA.free();
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(graphA.appendNode());
    node.position = infoA.uls;
    return true;
  }
  bool setScaleRange(float a, float b) override { return note("scale", {a, b}); }
  bool setRollRange(float a, float b) override { return note("roll", {a, b}); }
  bool setPanRange(float a, float b) override { return note("pan", {a, b}); }
  bool setTiltRange(float a, float b) override { return note("tilt", {a, b}); }
  bool setSensitivity(float a) override { return note("sensitivity", {a}); }
  bool setMaxObjects(float a) override { return note("max", {a}); }

  bool note(const char* nameA, std::initializer_list<float> valuesA) {
    log += nameA;
    const char* sep = "(";
    for (float v : valuesA) {
      log += sep + numberText(static_cast<double>(v));
      sep = ",";
    }
    log += ");";
    return true;
  }

  vde_DetInfoArr finds;
  bool failGraph = false;
  std::string log;
  mutable std::string seenClass;
  mutable ets_IntRect seenRegion;
};

// The pose estimator, light estimator and confidence map doubles: a fixed
// pose (tilt 10, pan 20, roll 30 in convention 1), the light (1, 2, 3) and
// the map 2 c - 0.5. Nothing to copy or store.
template <class Base, uint32 kRow>
class Fixed : public Base {
 public:
  const ebs_ClassId& classId() const override { return testClasses()[kRow]; }
  ebs_Object& operator=(const ebs_Object& objectA) override {
    if (dynamic_cast<const Fixed*>(&objectA) == nullptr)
      throw ert_Error("cannot convert class '%s&'", objectA.classId().name);
    return *this;
  }
  esm_OutStream& write(esm_OutStream& outA) const override { return ebs_Object::write(outA); }
  esm_InStream& read(esm_InStream& inA) override { return ebs_Object::read(inA); }
};

class FixedPose : public Fixed<vde_PoseEstimator, 5> {
 public:
  using vde_PoseEstimator::process;
  void process(const egp_SpatialGraph&, ets_Float3DMat& outPoseMatA) const override {
    outPoseMatA = vde_poseMat(ets_Float3DVec(10, 20, 30), vde_EULER_CONVENTION_1);
  }
};

class FixedLight : public Fixed<vde_LightEstimator, 6> {
 public:
  ets_FloatVec process(const eim_Image&, const egp_SpatialGraph&) const override {
    return ets_FloatVec(ets_Float3DVec(1, 2, 3));
  }
};

class AffineMap : public Fixed<ets_ScalarMap, 7> {
 public:
  float map(const ets_FloatVec& vecA) const override { return 2 * vecA[0] - 0.5f; }
};

inline ebs_Object* createTestObject(uint32 classIdA) {
  switch (classIdA) {
    case kShiftDetector: return new ShiftDetector();
    case kPlainObject: return new Plain();
    case kScriptTracker: return new ScriptTracker();
    case kScriptDetector: return new ScriptDetector();
    case kFixedPose: return new FixedPose();
    case kFixedLight: return new FixedLight();
    case kAffineMap: return new AffineMap();
    default: throw ert_Error("no test class %x", classIdA);
  }
}

// The detection library and the test library, once.
inline void initLibraries() {
  vde_init();
  static bool registered = false;
  if (!registered) {
    registered = true;
    ebs_registerLib(14, testClasses(), 8, createTestObject);
  }
}

class DetTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { initLibraries(); }
};

// objectA read from bytesA in form typeA.
template <class Object>
void readFrom(Object& objectA, const std::string& bytesA, esm_IOType typeA = esm_IO_ASCII) {
  esm_InMemStream in(reinterpret_cast<const uint8*>(bytesA.data()), static_cast<int64>(bytesA.size()), typeA);
  objectA.read(in);
}

// A frame's carrier: an 8 x 8 byte image under epi_MAIN_BYTE_IMAGE (and a
// 4 x 4 chrominance plane when asked), a previous face graph and pose (the
// per-object entries a module drops) and a user entry it keeps; approved,
// so that modules processing approved carriers only take it.
inline epi_CommonDCR frameCarrier(bool chromaA = false) {
  epi_CommonDCR dcr;
  ebs_ObjectPtr image;
  image.adopt(new eim_ByteImage(8, 8));
  dcr.set(epi_MAIN_BYTE_IMAGE) = image;
  if (chromaA) {
    ebs_ObjectPtr uv;
    uv.adopt(new eim_UVByteImage(4, 4));
    dcr.set(epi_MAIN_UV_IMAGE) = uv;
  }
  static_cast<egp_SpatialGraph&>(dcr.set(epi_MAIN_SPATIAL_GRAPH, egp_classIdOf(egp_CID_SpatialGraph))) =
      egp_SpatialGraph();
  dcr.set(epi_POSE_INFO, ebs_basicClassId(ebs_CID_FloatArr));
  static_cast<ebs_IntObj&>(dcr.set(epi_USER1, ebs_basicClassId(ebs_CID_IntObj))).value = 77;
  dcr.setApproved(true);
  return dcr;
}

inline float confidenceOf(const epi_CommonDCR& dcrA) { return dcrA.confidence(); }

// A graph of nodes with the given ids at x = 10 * place.
inline egp_SpatialGraph idGraph(std::initializer_list<int32> idsA) {
  egp_SpatialGraph g;
  int32 k = 0;
  for (int32 id : idsA) {
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(g.appendNode());
    node.id = id;
    node.position = ets_Float3DVec(10.0f * static_cast<float>(k++), 1, 2);
  }
  return g;
}

}  // namespace vde_test

#endif  // KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_TESTING_DET_TEST_UTIL_H_
