// What the composite pose features share: their referenced objects in the
// keyed stored forms, and the checked views of referenced objects as
// features, so that a stored object of another class is refused by name
// instead of being evaluated as a feature.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_POSEFEATURE_INTERNAL_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_POSEFEATURE_INTERNAL_H_

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/BitFeature/feature_internal.h"
#include "Kernel/common/src/PoseFeature/feature.h"

class ebs_ObjectArr;
class vde_DetInfo;
class vde_DetInfoArr;

class egp_SpatialGraph;

namespace vpf_internal {

// The scans fill infoArrA and keep the best window in bestInfoA: a best
// that is an element of infoArrA was written after the array emptied or
// moved its block (a use after free). Refused before the scan starts.
void checkBestApart(const vde_DetInfoArr& infoArrA, const vde_DetInfo& bestInfoA, const char* signatureA);

// In text the key padded with blanks to columnA characters, the reference's
// form and a line end; in binary the reference's form alone.
void writeRef(esm_OutStream& outA, const char* keyA, int32 columnA, const ebs_ObjectRef& refA);

// objectA as a pose feature; anything else raises "<signatureA>:\n<whatA>
// is not a pose feature (<class>)".
const vpf_Feature& asFeature(const ebs_Object& objectA, const char* signatureA, const char* whatA);

// The collection held by objectA, or null when it is a single object.
inline const ebs_ObjectCollection* asCollection(const ebs_Object& objectA) {
  return dynamic_cast<const ebs_ObjectCollection*>(&objectA);
}

// The feature that sets a composite's patch size: the referenced main
// feature, or element 0 of a referenced collection; none (or an empty
// collection) raises "<signatureA>:\nmain feature missing".
const vpf_Feature& patchFeature(const ebs_ObjectRef& mainA, const char* signatureA);

// Quarter turns of a feature: right for quartersA > 0, left for < 0 (four
// turns being none, only quartersA mod 4 are made). Odd turns of a
// non-square feature are refused (the turned feature would read H x W where
// its window is W x H).
void turn(vpf_Feature& featureA, int32 quartersA, const char* signatureA);

// Rectangle features become compact ones: the referenced feature itself, or
// every element of a referenced collection (then held as an array; objects
// that are neither feature nor array or list raise the array's conversion
// error). Compact features stay.
void compactRef(ebs_ObjectRef& refA);
// The rectangle features among the array's own elements become compact
// ones (nested collections are not entered).
void compactElements(ebs_ObjectArr& arrA);

// The graph mirrored in a patch of width widthA: x becomes widthA - x, the
// landmark pairs 0/1 and 240/241 swap their ids.
void mirrorGraph(egp_SpatialGraph& graphA, int32 widthA);

// Which stored detectors stand for the feature they hold when a feature
// reference is read: the summed-area-table detector alone (the composite
// feature), or it and the pyramid detector (the pyramid feature and the
// detector itself).
enum class FeatureHolders { satDetector, satAndPyramidDetectors };

// The text form's feature reference: empty, a feature, or a collection
// (held as an array of copies of its elements); a detector of holdersA
// stands for its feature, also as an element of a collection; anything else
// is refused with "<signatureA>:\nreading feature object (<class>)".
void readFeatureRef(esm_InStream& inA, ebs_ObjectRef& refA, const char* signatureA,
                    FeatureHolders holdersA = FeatureHolders::satAndPyramidDetectors);

// Whether the text readers take objectA for a feature reference (a
// detector of holdersA standing for its feature, a collection, a feature)
// or for a graph reference (a summed-area detector standing for its graph,
// a spatial graph); anything else they refuse.
bool readsAsFeatureRef(const ebs_Object& objectA, FeatureHolders holdersA);
bool readsAsGraphRef(const ebs_Object& objectA);

// The writers' side of readFeatureRef and of the reference-graph reader.
// The binary form reads a reference as it stands, so a writer may hold an
// object those text readers refuse (one that is no feature, collection or
// detector standing for its feature; no spatial graph or detector standing
// for its graph), whose text form then did not read back. In text such a
// reference raises "<signatureA>:\nthe text form cannot carry <feature|graph>
// object (<class>)"; binary is written as it stands. (What the readers
// convert on purpose, a detector or a collection, is written as it is.)
void checkTextFeatureRef(const esm_OutStream& outA, const ebs_ObjectRef& refA, const char* signatureA,
                         FeatureHolders holdersA = FeatureHolders::satAndPyramidDetectors);
void checkTextGraphRef(const esm_OutStream& outA, const ebs_ObjectRef& refA, const char* signatureA);

// valueA rounded to the nearest integer, halves to even, held in int32:
// beyond int32 it saturates and NaN gives 0, where the plain conversion
// would be undefined.
int32 nearestInt32(float valueA);

// tanh(xA / 2) from one exponential in double, without overflow for any
// xA: (1 - e^-x) / (1 + e^-x) above 0, (e^x - 1) / (e^x + 1) otherwise.
float halfTanh(float xA);

}  // namespace vpf_internal

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_POSEFEATURE_INTERNAL_H_
