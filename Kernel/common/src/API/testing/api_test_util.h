// Helpers shared by the processing-library tests: a fixture that initialises
// the library and a small test library of its own (slot 14, tag "an"), the
// message of a raised error, and ean_Probe, a module double that stores a
// confidence and a run mark, may approve, fail, accept one command and act
// as a source or sink; it counts its runs and resets; and ean_Detector, a
// detector double that hands out fixed graphs and takes the range and roll
// commands.
#ifndef KERNEL_COMMON_SRC_API_TESTING_API_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_API_TESTING_API_TEST_UTIL_H_

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <string>
#include <type_traits>

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/filesearch.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/Basic/test_util.h"

namespace epi_test {

using fa_test::errorOf;
using fa_test::formOf;

inline std::string err(const std::string& textA) { return "ert_Error " + textA; }

// Caps this process's address space at what it has mapped now plus
// extraBytesA, so that a larger allocation fails at once: for rows run in a
// child, where a size that is not refused would otherwise be allocated and
// filled. False when the cap could not be set.
inline bool capAddressSpace(unsigned long long extraBytesA) {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long long pages = 0;
  const bool measured = statm != nullptr && std::fscanf(statm, "%llu", &pages) == 1;
  if (statm != nullptr) std::fclose(statm);
  rlimit cap;
  cap.rlim_cur = static_cast<rlim_t>(pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)) + extraBytesA);
  cap.rlim_max = RLIM_INFINITY;
  return measured && setrlimit(RLIMIT_AS, &cap) == 0;
}

enum : uint32 { kTestNoClass = 0xe000, kProbe = 0xe001, kPlainObject = 0xe002, kDetector = 0xe003 };

inline ebs_ClassId* testClasses() {
  static ebs_ClassId classes[] = {
      {kTestNoClass, "ean_NoClass", "ean_NoClass"},
      {kProbe, "ean_Probe", "epi_Module"},
      {kPlainObject, "ean_Plain", "ebs_Object"},
      {kDetector, "ean_Detector", "epi_Module"},
  };
  return classes;
}

// Run marks go under epi_USER1 as the list of module ids that ran, the id of
// the last one under epi_USER2; the probe approves its result or not.
class Probe : public epi_Module {
 public:
  Probe() {}
  Probe(const Probe& probeA) : ert_RefCounted(), epi_Module() { operator=(probeA); }
  const ebs_ClassId& classId() const override { return testClasses()[1]; }

  ebs_Object& operator=(const ebs_Object& objectA) override {
    const Probe* probe = dynamic_cast<const Probe*>(&objectA);
    if (probe == nullptr) throw ert_Error("ean_Probe: cannot convert class '%s&'", objectA.classId().name);
    return operator=(*probe);
  }
  epi_Module& operator=(const epi_Module& moduleA) override {
    operator=(static_cast<const ebs_Object&>(moduleA));
    return *this;
  }
  Probe& operator=(const Probe& probeA) {
    epi_Module::operator=(probeA);
    confidence = probeA.confidence;
    approve = probeA.approve;
    setsConfidence = probeA.setsConfidence;
    fail = probeA.fail;
    command = probeA.command;
    flow = probeA.flow;
    return *this;
  }

  void inProcess() const override {
    ++runs;
    if (fail) throw ert_Error("probe %i failed", moduleIdE);
    ebs_StringObj& marks = static_cast<ebs_StringObj&>(dcrE.set(epi_USER1, ebs_basicClassId(ebs_CID_StringObj)));
    marks.value = ebs_String("%s%i;", marks.value.cStr() != nullptr ? marks.value.cStr() : "", moduleIdE);
    static_cast<ebs_IntObj&>(dcrE.set(epi_USER2, ebs_basicClassId(ebs_CID_IntObj))).value = moduleIdE;
    if (setsConfidence) dcrE.setConfidence(confidence);
    dcrE.setApproved(approve);
  }
  void outProcess() const override { ++outs; }
  epi_DataFlowType dataFlowType() const override { return flow; }
  void reset() override { ++resets; }
  bool canExecute(const ebs_String& commandA) const override {
    return !command.empty() && command == (commandA.cStr() != nullptr ? commandA.cStr() : "");
  }
  using epi_Module::execute;
  void* execute(const ebs_String& commandA, void* argPtrA) override {
    if (!canExecute(commandA)) return epi_Module::execute(commandA, argPtrA);
    ++commands;
    return argPtrA;
  }

  // The module section, then the confidence (the rest is test state).
  esm_OutStream& write(esm_OutStream& outA) const override {
    epi_Module::write(outA);
    if (outA.ioType() == esm_IO_ASCII) outA.write("confidence = ");
    outA.write(confidence);
    if (outA.ioType() == esm_IO_ASCII) outA.put('\n');
    return outA;
  }
  esm_InStream& read(esm_InStream& inA) override {
    epi_Module::read(inA);
    if (inA.ioType() == esm_IO_ASCII) inA.expect("confidence =");
    inA.read(confidence);
    return inA;
  }

  float confidence = 0.5f;
  bool approve = false;
  bool setsConfidence = true;
  bool fail = false;
  std::string command;
  epi_DataFlowType flow = epi_DATA_PROCESS;
  mutable int runs = 0;
  mutable int outs = 0;
  int resets = 0;
  int commands = 0;
};

// A plain object of the test library: no module.
class Plain : public ebs_Object {
 public:
  const ebs_ClassId& classId() const override { return testClasses()[2]; }
};

// A detector double: every out() after an in() hands out the next of its
// graphs as the main spatial graph, approved, until none is left. Takes
// "set range" (two floats) and "set roll" (one float) and keeps the values;
// copies take the graphs and the values.
class Detector : public epi_Module {
 public:
  Detector() {}
  Detector(const Detector& detectorA) : ert_RefCounted(), epi_Module() { operator=(detectorA); }
  const ebs_ClassId& classId() const override { return testClasses()[3]; }
  ebs_Object& operator=(const ebs_Object& objectA) override {
    const Detector* detector = dynamic_cast<const Detector*>(&objectA);
    if (detector == nullptr) throw ert_Error("ean_Detector: cannot convert class '%s&'", objectA.classId().name);
    return operator=(*detector);
  }
  epi_Module& operator=(const epi_Module& moduleA) override {
    operator=(static_cast<const ebs_Object&>(moduleA));
    return *this;
  }
  Detector& operator=(const Detector& detectorA) {
    epi_Module::operator=(detectorA);
    graphs = detectorA.graphs;
    range[0] = detectorA.range[0];
    range[1] = detectorA.range[1];
    roll = detectorA.roll;
    return *this;
  }
  void inProcess() const override { next = 0; }
  void outProcess() const override {
    if (next >= graphs.size()) return;
    dcrE.set(epi_MAIN_SPATIAL_GRAPH, graphs.object(next).classId()) = graphs.object(next);
    dcrE.setApproved(true);
    ++next;
  }
  bool canExecute(const ebs_String& commandA) const override {
    std::string c = commandA.cStr() != nullptr ? commandA.cStr() : "";
    return c == "set range" || c == "set roll";
  }
  using epi_Module::execute;
  void* execute(const ebs_String& commandA, void* argPtrA) override {
    if (!canExecute(commandA)) return epi_Module::execute(commandA, argPtrA);
    const float* values = static_cast<const float*>(argPtrA);
    if (std::string(commandA.cStr()) == "set roll") {
      roll = values[0];
    } else {
      range[0] = values[0];
      range[1] = values[1];
    }
    return nullptr;
  }

  ebs_ObjectList graphs;
  float range[2] = {0, 0};
  float roll = 0;
  mutable int32 next = 0;
};

inline ebs_Object* createTestObject(uint32 classIdA) {
  switch (classIdA) {
    case kProbe: return new Probe();
    case kDetector: return new Detector();
    case kPlainObject: return new Plain();
    default: throw ert_Error("no test class %x", classIdA);
  }
}

// The processing library and the test library, once.
inline void initLibraries() {
  epi_init();
  static bool registered = false;
  if (!registered) {
    registered = true;
    ebs_registerLib(14, testClasses(), 4, createTestObject);
  }
}

class ApiTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { initLibraries(); }
};

class ApiFileTest : public fa_test::ScratchDir {
 protected:
  static void SetUpTestSuite() { initLibraries(); }
};

// A scratch folder as the only ORN_PATH entry; the access test and the
// setting are restored afterwards. Tests set the access test to see named
// files refused (the sandbox's behaviour) or found.
class OrnPathTest : public ApiFileTest {
 protected:
  void SetUp() override {
    ApiFileTest::SetUp();
    const char* old = getenv("ORN_PATH");
    hadPath = old != nullptr;
    if (hadPath) oldPath = old;
    setenv("ORN_PATH", dir.c_str(), 1);
  }
  void TearDown() override {
    if (hadPath) {
      setenv("ORN_PATH", oldPath.c_str(), 1);
    } else {
      unsetenv("ORN_PATH");
    }
    ebs_setAccessTest(nullptr);
    ApiFileTest::TearDown();
  }
  static void refuseAll() {
    ebs_setAccessTest([](const char*, int32) { return false; });
  }
  static void acceptReadable() {
    ebs_setAccessTest([](const char* fileA, int32 modeA) { return access(fileA, modeA) == 0; });
  }
  bool hadPath = false;
  std::string oldPath;
};

// The marks the probes left in a carrier ("" when none ran).
inline std::string marks(const epi_CommonDCR& dcrA) {
  const ebs_Object* object = dcrA.heldObject(epi_USER1);
  if (object == nullptr) return "";
  const char* text = static_cast<const ebs_StringObj*>(object)->value.cStr();
  return text != nullptr ? text : "";
}

template <class Object>
void readFrom(Object& objectA, const std::string& bytesA, esm_IOType typeA = esm_IO_ASCII) {
  static const char kNothing = 0;
  esm_InMemStream in(bytesA.empty() ? &kNothing : bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  if constexpr (std::is_enum_v<Object>) {
    in >> objectA;
  } else {
    objectA.read(in);
  }
}

// Whether two pixel images (anything with width, height and at) have the
// same size and pixels.
template <class Image>
bool samePixels(const Image& aA, const Image& bA) {
  if (aA.width() != bA.width() || aA.height() != bA.height()) return false;
  for (int32 y = 0; y < aA.height(); ++y) {
    for (int32 x = 0; x < aA.width(); ++x) {
      if (aA.at(x, y) != bA.at(x, y)) return false;
    }
  }
  return true;
}

}  // namespace epi_test

#endif  // KERNEL_COMMON_SRC_API_TESTING_API_TEST_UTIL_H_
