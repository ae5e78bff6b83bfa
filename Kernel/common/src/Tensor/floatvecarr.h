// ets_FloatVecArr, the array of float vectors (feature sets, the rows of the
// float matrix): ets_FloatVec elements by value in the ert_TmplArr block,
// sized by its rule (a reallocation keeps no contents; every caller assigns
// or reads the whole new count). The vectors need not share a size; only
// sum and diffSum require it. Formally a vector map whose map raises.
// Stored with the version 1.00 after the tag; a newer version, a negative
// or impossible count are refused before anything is allocated. Index lists
// outside the source raise ert_RangeError before any change.
// ets_FloatVecArrPtr holds arrays of this class family only.
#ifndef KERNEL_COMMON_SRC_TENSOR_FLOATVECARR_H_
#define KERNEL_COMMON_SRC_TENSOR_FLOATVECARR_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/Basic/tmplarr.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/tensorlib.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class ets_FloatVecArr : public ets_VectorMap, public ert_TmplArr<ets_FloatVec> {
 public:
  typedef ert_TmplArr<ets_FloatVec> Arr;

  ets_FloatVecArr() {}
  explicit ets_FloatVecArr(int32 sizeA) { Arr::size(sizeA); }
  ets_FloatVecArr(const ets_FloatVecArr& arrA);
  explicit ets_FloatVecArr(const ebs_Object& objectA);
  ~ets_FloatVecArr() override {}

  using Arr::size;
  // Through the map interface too: the class-checked object assignment
  // (the base's copies nothing, which would drop an assignment silently).
  ets_VectorMap& operator=(const ets_VectorMap& mapA) override {
    operator=(static_cast<const ebs_Object&>(mapA));
    return *this;
  }
  ets_FloatVecArr& operator=(const ets_FloatVecArr& arrA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  ebs_Object& copy(const ebs_Object& objectA) override { return operator=(objectA); }
  // Same count and every vector equal within the float array's tolerance.
  bool operator==(const ets_FloatVecArr& arrA) const;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // Keeps fitMemory.
  void free() override { Arr::free(); }

  // Element-wise sum in double, rounded to float; vectors of unequal size
  // raise ert_Error. Empty array: empty vector.
  ets_FloatVec sum() const;
  // sum() - count * vecA.
  ets_FloatVec diffSum(const ets_FloatVec& vecA) const;
  // Sum of the squared distances to vecA, added in double.
  float sqrDistSum(const ets_FloatVec& vecA) const;
  // Every vector replaced by mapA's image of it.
  void transform(const ets_VectorMap& mapA);
  // The run of arrA from positionA, at most lengthA vectors (arrA may be
  // this array); a negative position or length raises ert_Error.
  ets_FloatVecArr& subArr(const ets_FloatVecArr& arrA, int32 positionA, int32 lengthA);
  // Vector i becomes arrA[indexArrA[i]]; indices may repeat, arrA may be
  // this array.
  ets_FloatVecArr& select(const ets_FloatVecArr& arrA, const ebs_IntArr& indexArrA);

  // Not available on a plain array: raises ert_Error naming the class.
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  using ets_VectorMap::map;
};

inline const ebs_ClassId& ets_tensorClassAt(int32 classIdA) { return ets_classIdOf(static_cast<uint32>(classIdA)); }

typedef ebs_TypedObjectPtr<ets_FloatVecArr, ets_CID_FloatVecArr, ets_tensorClassAt> ets_FloatVecArrPtr;

#endif  // KERNEL_COMMON_SRC_TENSOR_FLOATVECARR_H_
