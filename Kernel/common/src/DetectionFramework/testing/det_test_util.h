// Test doubles of the detection tests in a small test library of their own
// (kernel slot 14, tag "an"): a local detector that shifts the graph's nodes
// and reports a set confidence and offset, and a plain object that is no
// detector. They are created by class id, so the composites and modules can
// clone them.
#ifndef KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_TESTING_DET_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_TESTING_DET_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/DetectionFramework/localdetector.h"

namespace vde_test {

enum : uint32 { kTestNoClass = 0xe000, kShiftDetector = 0xe001, kPlainObject = 0xe002 };

inline ebs_ClassId* testClasses() {
  static ebs_ClassId classes[] = {
      {kTestNoClass, "ean_NoClass", "ean_NoClass"},
      {kShiftDetector, "ean_ShiftDetector", "vde_LocalDetector"},
      {kPlainObject, "ean_Plain", "ebs_Object"},
  };
  return classes;
}

// Overrides only the byte-image process: the output is the input with every
// node's x moved by shift (and the principal matrix's xx set to matXX when
// that is not 0); returns conf. Counts its runs.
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
    egp_SpatialGraph out(inGraphA);
    for (int32 k = 0; k < out.numberOfNodes(); ++k) out.node(k).position.x += shift;
    if (matXX != 0) out.principalMat.xx = matXX;
    outGraphA = out;
    return conf;
  }
  static int& runs() {
    static int count = 0;
    return count;
  }

  float conf = 0;
  float shift = 0;
  ets_Float2DVec offsetE = ets_Float2DVec(0, 0);
  float matXX = 0;
};

class Plain : public ebs_Object {
 public:
  const ebs_ClassId& classId() const override { return testClasses()[2]; }
};

inline ebs_Object* createTestObject(uint32 classIdA) {
  switch (classIdA) {
    case kShiftDetector: return new ShiftDetector();
    case kPlainObject: return new Plain();
    default: throw ert_Error("no test class %x", classIdA);
  }
}

// The detection library and the test library, once.
inline void initLibraries() {
  vde_init();
  static bool registered = false;
  if (!registered) {
    registered = true;
    ebs_registerLib(14, testClasses(), 3, createTestObject);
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
