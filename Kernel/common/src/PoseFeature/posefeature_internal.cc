/*
 * Helpers that move loosely typed object references between their stored, compact and checked
 * forms. On reading, a reference is loaded apart, detectors are replaced by the feature they hold,
 * collections are rebuilt as arrays, and the result is handed over last. The text writers test the
 * same predicates that describe what the readers take, so the two sides have to change together.
 * Downcasts follow a class test, since the references themselves say nothing about the class they
 * hold. No state is kept between calls; the functions work on their arguments alone.
 */
#include "Kernel/common/src/PoseFeature/posefeature_internal.h"

#include <cmath>
#include <cstring>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/PoseFeature/compactrectfeature.h"
#include "Kernel/common/src/PoseFeature/pyramidsatdetector.h"
#include "Kernel/common/src/PoseFeature/satdetector.h"
#include "Kernel/common/src/PoseFeature/satscanner.h"

namespace vpf_internal {

// The addresses are compared as integers because ordering pointers into unrelated objects is
// unspecified in C++. The range covers allocatedSize rather than the elements in use, so a best
// window in the spare tail of the block is refused too.
void checkBestApart(const vde_DetInfoArr& infoArrA, const vde_DetInfo& bestInfoA, const char* signatureA) {
  const uintptr_t best = reinterpret_cast<uintptr_t>(&bestInfoA);
  const uintptr_t begin = reinterpret_cast<uintptr_t>(infoArrA.data);
  const size_t count = static_cast<size_t>(infoArrA.allocatedSize > 0 ? infoArrA.allocatedSize : 0);
  const uintptr_t end = begin + sizeof(vde_DetInfo) * count;
  if (infoArrA.data != nullptr && best >= begin && best < end) {
    vbf_internal::refuse(signatureA, "bestInfoA is an element of infoArrA");
  }
}

void writeRef(esm_OutStream& outA, const char* keyA, int32 columnA, const ebs_ObjectRef& refA) {
  const bool text = outA.ioType() == esm_IO_ASCII;
  if (text) {
    outA.write(keyA);
    // A key of columnA characters or more gets no blank, so the column has to exceed the longest
    // key for a gap to remain.
    for (int32 i = static_cast<int32>(std::strlen(keyA)); i < columnA; ++i) outA.put(' ');
  }
  refA.write(outA);
  if (text) outA.put('\n');
}

const vpf_Feature& asFeature(const ebs_Object& objectA, const char* signatureA, const char* whatA) {
  if (!objectA.isA(vpf_classIdOf(vpf_CID_Feature))) {
    vbf_internal::refuse(signatureA, "%s is not a pose feature (%s)", whatA, objectA.classId().name);
  }
  // static_cast tests nothing at run time; the class test above is what makes this downcast valid,
  // and it relies on refuse not returning.
  return static_cast<const vpf_Feature&>(objectA);
}

const vpf_Feature& patchFeature(const ebs_ObjectRef& mainA, const char* signatureA) {
  const ebs_Object* main = mainA.get();
  const ebs_ObjectCollection* collection = main != nullptr ? asCollection(*main) : nullptr;
  if (main == nullptr || (collection != nullptr && collection->size() == 0)) {
    throw ert_Error("%s:\nmain feature missing", signatureA);
  }
  // Only one level is entered: element 0 must itself be a feature, and a collection nested there
  // goes through the same class test.
  return asFeature(collection != nullptr ? collection->object(0) : *main, signatureA, "the main feature");
}

void turn(vpf_Feature& featureA, int32 quartersA, const char* signatureA) {
  // The remainder of a negative odd count is -1, so comparing with 0 catches left turns as well.
  // The test precedes the first rotation, so a refused feature is left unturned.
  if (quartersA % 2 != 0 && featureA.patchWidth() != featureA.patchHeight()) {
    vbf_internal::refuse(signatureA, "an odd quarter turn of a %i x %i feature is not supported",
                         featureA.patchWidth(), featureA.patchHeight());
  }
  // The remainder takes the sign of the count, so at most one of the two loops runs: 6 gives two
  // right turns and none left, -5 gives no right turn and one left.
  for (int32 i = 0; i < quartersA % 4; ++i) featureA.rotateRight90();
  // Negated in 64 bits: -INT32_MIN overflowed.
  for (int32 i = 0; i < (-static_cast<int64>(quartersA)) % 4; ++i) featureA.rotateLeft90();
}

void compactRef(ebs_ObjectRef& refA) {
  if (refA.isNull()) return;
  const ebs_ClassId& rect = vpf_classIdOf(vpf_CID_RectFeature);
  const ebs_Object& held = *refA.get();
  if (held.isA(rect)) {
    // The compact feature is built from held before the assignment replaces what refA refers to;
    // held must not be used after it.
    refA.assign(vpf_CompactRectFeature(held));
    return;
  }
  if (held.isA(vpf_classIdOf(vpf_CID_CompactRectFeature))) return;
  ebs_ObjectArr arr;
  // Whatever is neither kind of rectangle feature is converted here, so even a collection with
  // nothing to compact ends up held as an array.
  arr = held;
  compactElements(arr);
  refA.assign(arr);
}

void compactElements(ebs_ObjectArr& arrA) {
  const ebs_ClassId& rect = vpf_classIdOf(vpf_CID_RectFeature);
  for (int32 i = 0; i < arrA.size(); ++i) {
    if (arrA.classId(i).isA(rect)) arrA.set(i, vpf_CompactRectFeature(arrA.object(i)));
  }
}

void mirrorGraph(egp_SpatialGraph& graphA, int32 widthA) {
  egp_SpatialGraph copy(graphA);
  for (int32 i = 0; i < graphA.numberOfNodes(); ++i) {
    // Positions and ids are read from graphA and written to the copy, so a swapped id is never
    // tested again. In a patch 24 wide, x = 5 becomes 19, and id 240 becomes 481 - 240 = 241.
    copy.node(i).position.x = static_cast<float>(widthA) - graphA.node(i).position.x;
    const int32 id = graphA.node(i).id;
    if (id == 0 || id == 1) copy.node(i).id = 1 - id;
    if (id == 240 || id == 241) copy.node(i).id = 481 - id;
  }
  graphA = copy;
}

// The feature reference of a summed-area-table detector of holdersA; null
// for other objects.
const ebs_ObjectRef* detectorFeature(const ebs_Object& objectA, FeatureHolders holdersA) {
  // The returned pointer leads into objectA and is good only while that object lives;
  // readFeatureRef copies the reference while its local still holds the detector.
  if (objectA.isA(vpf_classIdOf(vpf_CID_SatDetector))) return &static_cast<const vpf_SatDetector&>(objectA).featureE;
  if (holdersA == FeatureHolders::satAndPyramidDetectors && objectA.isA(vpf_classIdOf(vpf_CID_PyramidSatDetector))) {
    return &static_cast<const vpf_PyramidSatDetector&>(objectA).featureE;
  }
  return nullptr;
}

void readFeatureRef(esm_InStream& inA, ebs_ObjectRef& refA, const char* signatureA, FeatureHolders holdersA) {
  // Reading into a local keeps refA as it was when the read raises or the object is refused.
  ebs_ObjectRef read;
  read.read(inA);
  if (read.isNull()) {
    refA.release();
    return;
  }
  // A stored detector stands for the feature it holds.
  if (const ebs_ObjectRef* held = detectorFeature(*read.get(), holdersA)) {
    refA = *held;
    return;
  }
  const ebs_ObjectCollection* collection = asCollection(*read.get());
  if (collection != nullptr) {
    ebs_ObjectArr arr;
    // The array gets its full size first, so skipped empty members keep their places and the later
    // elements keep their indices.
    arr.size(collection->size());
    for (int32 i = 0; i < collection->size(); ++i) {
      // An empty member stays empty, as the binary form keeps it: taking
      // its object raised, so a text form the holder wrote did not read.
      if (collection->objectPtr(i).isNull()) continue;
      const ebs_ObjectRef* held = detectorFeature(collection->object(i), holdersA);
      if (held != nullptr) {
        arr.data[i] = *held;
      } else {
        // Elements other than detectors are taken without a class test; the refusal below concerns
        // only the outer object.
        arr.set(i, collection->object(i));
      }
    }
    refA.assign(arr);
    return;
  }
  // Detectors and collections have returned by now, so only a plain feature can still pass.
  if (!readsAsFeatureRef(*read.get(), holdersA)) {
    vbf_internal::refuse(signatureA, "reading feature object (%s)", read.get()->classId().name);
  }
  refA = read.ptr();
}

bool readsAsFeatureRef(const ebs_Object& objectA, FeatureHolders holdersA) {
  // These cases mirror the branches of readFeatureRef. A kind added to one but not the other would
  // let the writer's check and the reader disagree.
  return detectorFeature(objectA, holdersA) != nullptr || asCollection(objectA) != nullptr ||
         objectA.isA(vpf_classIdOf(vpf_CID_Feature));
}

bool readsAsGraphRef(const ebs_Object& objectA) {
  // The pyramid detector is not accepted here, whichever holders the feature reference allows.
  return objectA.isA(vpf_classIdOf(vpf_CID_SatDetector)) || objectA.isA(egp_classIdOf(egp_CID_SpatialGraph));
}

void checkTextFeatureRef(const esm_OutStream& outA, const ebs_ObjectRef& refA, const char* signatureA,
                         FeatureHolders holdersA) {
  // The null test has to come before the dereference; empty references and binary streams pass
  // unchecked.
  if (outA.ioType() != esm_IO_ASCII || refA.isNull() || readsAsFeatureRef(*refA.get(), holdersA)) return;
  vbf_internal::refuse(signatureA, "the text form cannot carry feature object (%s)", refA.get()->classId().name);
}

void checkTextGraphRef(const esm_OutStream& outA, const ebs_ObjectRef& refA, const char* signatureA) {
  if (outA.ioType() != esm_IO_ASCII || refA.isNull() || readsAsGraphRef(*refA.get())) return;
  vbf_internal::refuse(signatureA, "the text form cannot carry graph object (%s)", refA.get()->classId().name);
}

int32 nearestInt32(float valueA) { return ebs_nearestInt32(valueA); }

float halfTanh(float xA) {
  // From |x| = 20 on every float gives exactly +-1 (checked over all of
  // them); answered without exp, whose underflow path is slow.
  if (xA >= 20.0f) return 1.0f;
  if (xA <= -20.0f) return -1.0f;
  if (xA > 0.0f) {
    // The exponent is negative in this branch and at most 0 in the one below, so e stays within 0
    // to 1 and the divisor within 1 to 2. For xA = 2, e is about 0.1353 and the result about
    // 0.7616.
    const double e = std::exp(-static_cast<double>(xA));
    return static_cast<float>((1.0 - e) / (1.0 + e));
  }
  // Zero comes here and gives e = 1, hence exactly 0. NaN fails the comparisons above, also lands
  // here and stays NaN.
  const double e = std::exp(static_cast<double>(xA));
  return static_cast<float>((e - 1.0) / (e + 1.0));
}

// The bit library's bound for stored windows is the one the scanners here take.
static_assert(vpf_kMaxPatchSide == vbf_internal::kMaxStoredPatchSide, "one bound for stored windows");

}  // namespace vpf_internal
