#include "Kernel/common/src/QuantizedCue/prjvecmap.h"

#include <vector>

#include "Kernel/common/src/Operator/prjvecmap.h"

namespace {

const char kMapSig[] = "const ets_VectorMap& vqc_PrjVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const";

}  // namespace

VQC_COMMON_MEMBERS(vqc_PrjVecMap, ets_VectorMap, vqc_CID_PrjVecMap)

vqc_PrjVecMap& vqc_PrjVecMap::operator=(const vqc_PrjVecMap& mapA) {
  if (this == &mapA) return *this;
  // The source may be the object this member holds (outer = *outer.member),
  // or a member of it, which assigning the member released while the rest of
  // the source was still to be read: what it holds is kept until the end.
  const ebs_ObjectPtr formerSubSpace = subSpaceE.ptr();
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(mapA));
  subSpaceE = mapA.subSpaceE;
  intoSubSpaceE = mapA.intoSubSpaceE;
  adjVecE = mapA.adjVecE;
  return *this;
}

esm_OutStream& vqc_PrjVecMap::write(esm_OutStream& outA) const {
  vqc_internal::writeHead(*this, outA, 101);
  vqc_internal::writeField(outA, "sub space =      ", [&] { subSpaceE.write(outA); });
  vqc_internal::writeField(outA, "into sub space = ", [&] { outA.write(intoSubSpaceE); });
  vqc_internal::writeField(outA, "adj vec =        ", [&] { adjVecE.write(outA); });
  return outA;
}

esm_InStream& vqc_PrjVecMap::read(esm_InStream& inA) {
  const int32 version = vqc_internal::readHead(*this, inA, 101);
  vqc_internal::expectKey(inA, "sub space =");
  subSpaceE.read(inA);
  vqc_internal::expectKey(inA, "into sub space =");
  inA.read(intoSubSpaceE);
  vqc_internal::expectKey(inA, "adj vec =");
  adjVecE.read(inA);
  // Only the 1.00 form carries the sub-space dimension; an older one has
  // none, as the current form.
  if (version == 100) {
    vqc_internal::expectKey(inA, "sub space dim =");
    int32 dim = 0;
    inA.read(dim);
    if (dim != -1) {
      throw ert_Error("%s:subSpaceDim != -1 no longer supported", "esm_InStream& vqc_PrjVecMap::read( esm_InStream& inA )");
    }
  }
  return inA;
}

const ets_VectorMap& vqc_PrjVecMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  const int32 n = inVecA.size();
  if (intoSubSpaceE) {
    // The input's length is kept: passed on with a sub space, zeros without.
    if (subSpaceE.isNull()) {
      outVecA.size(n);
      for (int32 i = 0; i < n; ++i) outVecA[i] = 0.0f;
    } else if (&inVecA != &outVecA) {
      outVecA = inVecA;
    }
  } else {
    // Every coefficient comes from the input, never from the output built
    // so far: one vector as both, or an input that views the output's block
    // (whose later coefficients read the output), works from a copy.
    const bool shared = &inVecA == &outVecA || outVecA.holdsPartOf(inVecA);
    const ets_FloatVec copy = shared ? inVecA : ets_FloatVec();
    const ets_FloatVec& in = shared ? copy : inVecA;
    // The output holds the input before the sub space is looked at, also
    // when the sub space is then refused.
    outVecA = in;
    std::vector<ets_FloatVec> expanded;
    vop_removeRows(vop_subSpaceRows(subSpaceE, n, expanded, kMapSig), in, outVecA);
  }
  if (adjVecE.size() > 0) outVecA += adjVecE;
  return *this;
}
