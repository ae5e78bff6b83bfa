// vlf_MclRegSclMap: a feature vector to one value by a polynomial per
// element. The input optionally passes a vector map first (the pre map,
// which must be an ets_VectorMap when set); element i of the result then
// contributes sum over j = 1 ... order of vec[ i * order + j - 1 ] * u_i^j,
// in single precision. The sum plus mapOffsE, optionally exponentiated,
// minus fixOffsE, is clamped to [ minOutE, maxOutE ] (NaN gives minOutE;
// crossed bounds give maxOutE). A coefficient count other than the input
// size times the order raises (the product taken in 64 bits). The defaults
// map every vector to 0. Any two scalar maps compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_MCLREGSCLMAP_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_MCLREGSCLMAP_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/scalarmap.h"

class vlf_MclRegSclMap : public ets_ScalarMap {
 public:
  vlf_MclRegSclMap() {}
  vlf_MclRegSclMap(const vlf_MclRegSclMap& mapA);
  explicit vlf_MclRegSclMap(const ebs_Object& objectA);
  ~vlf_MclRegSclMap() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  // Text: the eight keys required, in the written order.
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // Class-checked: a scalar map of another class raises.
  ets_ScalarMap& operator=(const ets_ScalarMap& mapA) override;
  float map(const ets_FloatVec& vecA) const override;
  virtual vlf_MclRegSclMap& operator=(const vlf_MclRegSclMap& mapA);

  // The polynomial sum of inVecA (after the pre map) against refVecA.
  float fPrd(const ets_FloatVec& inVecA, const ets_FloatVec& refVecA) const;
  // The powers that fPrd weighs: element i * order + j - 1 is u_i^j.
  void powerVec(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const;

  ebs_ObjectRef preMapE;
  int32 orderE = 0;
  ets_FloatVec vecE;
  float mapOffsE = 0.0f;
  bool useExpE = false;
  float fixOffsE = 0.0f;
  float minOutE = 0.0f;
  float maxOutE = 0.0f;

 private:
  // inVecA through the pre map, or inVecA itself without one.
  const ets_FloatVec& preMapped(const ets_FloatVec& inVecA, ets_FloatVec& spareA, const char* sigA) const;
};

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_MCLREGSCLMAP_H_
