// The sow-and-grow clustering shared by the clusterers and the deprecated
// sow-and-grow relator: free cues linked above a threshold, seeds sown where
// the links are densest, clusters grown by the strongest link to a member,
// optionally fused, then single-cue clusters dissolved and oversized ones
// split; free cues assigned to existing clusters by the same growth; blocks
// of free cues bounding the compared pairs; representatives picked by their
// squared similarities. With image stamps, cues of one image (same non-zero
// stamp) stay out of one cluster unless they are near-duplicates.
// Also the reduction of pair similarities by a vfr_SimNorm and the fixed
// pseudo-random pair draws of the cluster comparisons.
//
// Every negative id entry counts as free in every step and is kept when the
// cue gets no cluster; an id array of another size than the collection and
// elements that are no cues raise. All work lives in the call.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_SOWGROW_INTERNAL_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_SOWGROW_INTERNAL_H_

#include <functional>

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/FaceRecognition/simnorm.h"
#include "Kernel/common/src/VisualCue/cue.h"

namespace vfr_internal {

struct SowGrowSettings {
  float simThr = 0.7f;     // used when the caller's threshold is negative or NaN
  float maxSimThr = 0.98f;
  float fuseThr = 1.0f;    // fusing runs below 1
  int32 createCap = 25000000;
  int32 assignCap = 25000000;
  // Link weights: difference and damping in float, product in double
  // (clusterers), or all terms in double (the deprecated relator).
  bool floatWeightTerms = true;
  bool stamps = false;
  // The deprecated relator refuses caps of 0 and negative caps other than
  // -1; the clusterers treat negative create caps as -1 and assign nothing
  // for assign caps that give no block.
  bool refuseOddCaps = false;
};

// The settings of a class holding the five fields under their stored names.
template <class Holder>
SowGrowSettings settingsOf(const Holder& hA, bool stampsA) {
  SowGrowSettings s;
  s.simThr = hA.simThrE;
  s.maxSimThr = hA.maxSimThrE;
  s.fuseThr = hA.fuseThrE;
  s.createCap = hA.createClustersPairsCapE;
  s.assignCap = hA.assignClustersPairsCapE;
  s.stamps = stampsA;
  return s;
}

// Element indexA of cuesA as a cue; "<sigA>:\nelement %i of class '%s' is
// not a cue" otherwise.
const evc_Cue& cueAt(const ebs_ObjectCollection& cuesA, int32 indexA, const char* sigA);

int32 sowGrowCreate(const SowGrowSettings& settingsA, const ebs_ObjectCollection& cueArrA,
                    const evc_Relator& relatorA, ebs_IntArr& idArrA, float thrA, int32 maxClusterSizeA,
                    const char* sigA);
int32 sowGrowAssign(const SowGrowSettings& settingsA, const ebs_ObjectCollection& cueArrA,
                    const evc_Relator& relatorA, ebs_IntArr& idArrA, float thrA, const char* sigA);
int32 selectRepresentatives(const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA, int32 countA,
                            ebs_IntArr& idxArrA, const char* sigA);

// Stored form of the five clusterer settings (keys padded to 28), version
// 100; the values are read as stored (clustering refuses a cap it cannot
// block by) and land only when all five were read.
void writeSowGrowSettings(esm_OutStream& outA, const ebs_Object& objectA, const SowGrowSettings& settingsA);
void readSowGrowSettings(esm_InStream& inA, ebs_Object& objectA, SowGrowSettings& settingsA);

// Pair similarities reduced by normA: the maximum (from 0), the mean or the
// root mean square over countA values; 0 for count 0 or another norm.
class SimReduction {
 public:
  void add(float sA);
  float result(vfr_SimNorm normA, int64 countA) const;

 private:
  double sum_ = 0.0;
  double squares_ = 0.0;
  float max_ = 0.0f;
};

// The pairs of two clusters of sizes size1A x size2A: all of them (first
// cluster outer) when capA is -1 or the pair count is below it, otherwise
// capA draws of the minimal-standard sequence from 0 (none for caps below
// 1). Each pair goes to pairA; returns the count the result divides by.
int64 clusterPairs(int32 size1A, int32 size2A, int32 capA, const std::function<void(int32, int32)>& pairA);

}  // namespace vfr_internal

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_SOWGROW_INTERNAL_H_
