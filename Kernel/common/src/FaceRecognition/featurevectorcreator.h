// vfr_FeatureVectorCreator, the abstract base of the face-recognition
// library's feature-vector creators: process (pure, from the converter
// library's base) fills a vector from a face image and its landmark graph
// and answers a confidence; kernelCount answers -1 unless a creator samples
// Gabor jets. No data; any two creators compare equal.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_FEATUREVECTORCREATOR_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_FEATUREVECTORCREATOR_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Converter/featurevectorcreator.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Tensor/floatvec.h"

class vfr_FeatureVectorCreator : public vcv_FeatureVectorCreator {
 public:
  vfr_FeatureVectorCreator() {}
  vfr_FeatureVectorCreator(const vfr_FeatureVectorCreator& creatorA)
      : ert_RefCounted(), vcv_FeatureVectorCreator(creatorA) {}
  ~vfr_FeatureVectorCreator() override {}

  using vcv_FeatureVectorCreator::operator=;
  const ebs_ClassId& classId() const override;

  virtual vfr_FeatureVectorCreator& operator=(const vfr_FeatureVectorCreator&) { return *this; }
  virtual int32 kernelCount() const { return -1; }
};

// The largest working-image side a stored creator may ask for.
const int32 vfr_kMaxWorkWidth = 4096;

// The most kernel-pixels (kernels x working-image pixels) one Gabor
// transform of a face may take: a stored work width and kernel count within
// their own bounds can otherwise ask for minutes of work per face (a
// 256 x 256 face through 512 kernels is the limit).
const int64 vfr_kMaxGaborWork = int64{1} << 25;

// Refuses ("... Gabor kernels are too much work") kernelsA kernels over a
// widthA x heightA working image beyond vfr_kMaxGaborWork. Within an open
// creator call (vcv_CallBudget: a creator array running its members) the
// transform also draws from the call's budget, a face at the limit taking
// all of it, so stored members cannot each do a whole face's work; once the
// call has too little left: "... Gabor kernels are more work than the call
// has left". Outside a call only the per-face limit applies.
void vfr_checkGaborWork(int32 widthA, int32 heightA, int64 kernelsA, const char* sigA);

// A work width of 1 .. vfr_kMaxWorkWidth, else "<sigA>:\nwork width %i is
// outside 1 .. 4096": below 1 there is no work image, above the bound it
// would be allocated beyond it.
void vfr_checkWorkWidth(int32 widthA, const char* sigA);

// The reference graph held by refA, brought to the working geometry in
// workA: eyes (ids 0 and 1) eyeDistanceA apart, scaled about the centre of
// gravity, then moved so that the centre of gravity lies at (w/2, w/2, 0)
// (w/2 rounded down). Only nodes whose flag word is not zero take part.
// Everything is checked before workA changes: an empty or foreign
// reference, a graph without eye nodes ("%s:\nreference graph has no eye
// nodes", sigA first) or with coinciding eyes, a width outside 1 ..
// vfr_kMaxWorkWidth. The eye distance is taken as it stands.
void vfr_normalizeRefGraph(const ebs_ObjectRef& refA, float eyeDistanceA, int32 widthA, egp_SpatialGraph& workA,
                           const char* sigA);

// The first part of that: the checks (but the width's), the copy and the
// scaling about the centre of gravity, without the move.
void vfr_scaleRefGraph(const ebs_ObjectRef& refA, float eyeDistanceA, egp_SpatialGraph& workA, const char* sigA);

// A node-flag bit setting: -1 or 0..31, else "<sigA>:\n<nameA> %i is
// outside -1 .. 31".
void vfr_checkFlagBit(int32 bitA, const char* nameA, const char* sigA);

// The creators' last two steps: the vector scaled to length 1 when
// normalizeA, then replaced by the map held by mapA's result when a map is
// held.
void vfr_finishVector(ets_FloatVec& vecA, bool normalizeA, const ebs_ObjectRef& mapA);
// mapA empty or holding an ets_VectorMap; anything else raises
// "%s:\nvector map of class '%s' is not a ets_VectorMap" (sigA first).
void vfr_checkVectorMap(const ebs_ObjectRef& mapA, const char* sigA);

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_FEATUREVECTORCREATOR_H_
