// vcv_FeatureVectorCreator: the abstract base of every creator that samples
// a face image at the nodes of a landmark graph into one flat float vector.
// No data; any two creators compare equal whatever their kind. vcv_FvcCatArr
// runs several creators on the same face, concatenates their vectors in
// member order, optionally maps the concatenation, and answers the mean of
// the members' values. Its scratch vectors keep their capacity between calls
// (one caller at a time).
#ifndef KERNEL_COMMON_SRC_CONVERTER_FEATUREVECTORCREATOR_H_
#define KERNEL_COMMON_SRC_CONVERTER_FEATUREVECTORCREATOR_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Tensor/floatvec.h"

class eim_Image;
class egp_SpatialGraph;

// The most kernel-window pixels one creator call may sum, for the whole
// call: a creator that runs other creators (the arrays) runs them inside its
// own call, so they share one budget instead of each having one of its own
// (an array of n Gabor creators did n calls' work, and arrays nest). A stored
// array's member count is bounded only by the stream's length, and a member
// given as a file name brings in that file's whole array, as often as it is
// named: with a budget per member a small model multiplies into a call that
// does not end.
const int64 vcv_kMaxCallPixels = int64{1} << 26;

// A creator call's share of that budget on this thread. Every creator whose
// work the budget bounds, and every creator that runs others, holds one for
// the length of its process: the outermost on a thread fills the budget,
// nested ones draw from what their caller left. Threads do not share it.
class vcv_CallBudget {
 public:
  vcv_CallBudget();
  ~vcv_CallBudget();
  vcv_CallBudget(const vcv_CallBudget&) = delete;
  vcv_CallBudget& operator=(const vcv_CallBudget&) = delete;
  // Takes pixelsA from the open call's budget, or answers false and takes
  // nothing when fewer are left; with no call open there is nothing to take
  // from, and the answer is true.
  static bool take(int64 pixelsA);
};

class vcv_FeatureVectorCreator : public ebs_Object {
 public:
  vcv_FeatureVectorCreator() {}
  vcv_FeatureVectorCreator(const vcv_FeatureVectorCreator& creatorA);
  explicit vcv_FeatureVectorCreator(const ebs_Object& objectA);
  ~vcv_FeatureVectorCreator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;

  virtual vcv_FeatureVectorCreator& operator=(const vcv_FeatureVectorCreator&) { return *this; }
  virtual float process(const eim_Image& imageA, const egp_SpatialGraph& graphA, ets_FloatVec& vecA) const = 0;
};

class vcv_FvcCatArr : public vcv_FeatureVectorCreator {
 public:
  vcv_FvcCatArr();
  vcv_FvcCatArr(const vcv_FvcCatArr& arrA);
  explicit vcv_FvcCatArr(const ebs_Object& objectA);
  ~vcv_FvcCatArr() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  vcv_FeatureVectorCreator& operator=(const vcv_FeatureVectorCreator& creatorA) override;
  float process(const eim_Image& imageA, const egp_SpatialGraph& graphA, ets_FloatVec& vecA) const override;

  virtual vcv_FvcCatArr& operator=(const vcv_FvcCatArr& arrA);

  // Every member a feature-vector creator (an empty element is refused
  // too), the map empty or a vector map. Runs after every read.
  void checkConsistency() const;

  ebs_ObjectArr arrE;
  ebs_ObjectRef vecMapE;

 private:
  mutable ets_FloatVec tmpVecE;
  mutable ets_FloatVec catVecE;
};

#endif  // KERNEL_COMMON_SRC_CONVERTER_FEATUREVECTORCREATOR_H_
