/*
 * Stores, copies and applies the Fourier amplitude map on top of the operator library's band
 * functions. A map call fills the result in the work storage, scales it there and hands it to the
 * output as its last step. That storage is reused by the next call, so calls on one object must
 * not overlap.
 */
#include "Kernel/common/src/QuantizedCue/fd2absvecmap.h"

#include "Kernel/common/src/Basic/dot.h"

VQC_COMMON_MEMBERS(vqc_Fd2AbsVecMap, ets_VectorMap, vqc_CID_Fd2AbsVecMap)

vqc_Fd2AbsVecMap& vqc_Fd2AbsVecMap::operator=(const vqc_Fd2AbsVecMap& mapA) {
  if (this == &mapA) return *this;
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(mapA));
  widthE = mapA.widthE;
  fMinE = mapA.fMinE;
  fMaxE = mapA.fMaxE;
  return *this;
}

esm_OutStream& vqc_Fd2AbsVecMap::write(esm_OutStream& outA) const {
  vqc_internal::writeHead(*this, outA, 100);
  vop_writeFd2AbsFields(outA, widthE, fMinE, fMaxE);
  return outA;
}

esm_InStream& vqc_Fd2AbsVecMap::read(esm_InStream& inA) {
  vqc_internal::readHead(*this, inA, 100);
  vop_readFd2AbsFields(inA, widthE, fMinE, fMaxE);
  return inA;
}

const ets_VectorMap& vqc_Fd2AbsVecMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  vop_fd2AbsBand(inVecA, widthE, fMinE, fMaxE, 0.318309886184, workE,
                 "const ets_VectorMap& vqc_Fd2AbsVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) "
                 "const");
  ets_FloatVec& result = workE.result;
  // The dot product of the result with itself is its squared length: for {3, 4} it is 25, so the
  // elements are divided by 5.
  vop_scaleByInvRoot(result, ebs_dot(result.data, result.data, result.size()));
  // Assigned last, so an error raised above leaves the output as it was.
  outVecA = result;
  return *this;
}
