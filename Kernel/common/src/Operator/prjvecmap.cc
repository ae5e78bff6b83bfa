#include "Kernel/common/src/Operator/prjvecmap.h"

#include <cmath>
#include <vector>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Operator/op_internal.h"
#include "Kernel/common/src/Tensor/compactmat.h"
#include "Kernel/common/src/Tensor/floatmat.h"

using vop_internal::expectKey;
using vop_internal::readHead;
using vop_internal::writeField;
using vop_internal::writeHead;

namespace {

const int32 kVersion = 101;
const char kMapSig[] = "const ets_VectorMap& vop_PrjVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const";

}  // namespace

std::vector<const ets_FloatVec*> vop_subSpaceRows(const ebs_ObjectRef& subSpaceA, int32 sizeA,
                                                  std::vector<ets_FloatVec>& expandedA, const char* signatureA) {
  const ebs_Object* held = subSpaceA.get();
  if (held == nullptr) throw ert_Error("%s:\nno sub-space object is held", signatureA);
  std::vector<const ets_FloatVec*> rows;
  if (const ets_FloatMat* mat = dynamic_cast<const ets_FloatMat*>(held)) {
    for (int32 r = 0; r < mat->size(); ++r) rows.push_back(&(*mat)[r]);
  } else if (const ets_CompactMat* compact = dynamic_cast<const ets_CompactMat*>(held)) {
    expandedA.resize(static_cast<size_t>(compact->height()));
    for (int32 r = 0; r < compact->height(); ++r) {
      expandedA[static_cast<size_t>(r)] = static_cast<const ebs_Object&>(compact->row(r));
      rows.push_back(&expandedA[static_cast<size_t>(r)]);
    }
  } else {
    throw ert_Error("%s:\ninvalid sub-space object '%s'", signatureA, held->classId().name);
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    if (rows[r]->size() != sizeA) {
      throw ert_Error("%s:\nrow %i of the sub space has %i elements, the input %i", signatureA, static_cast<int32>(r),
                      rows[r]->size(), sizeA);
    }
  }
  return rows;
}

void vop_removeRows(const std::vector<const ets_FloatVec*>& rowsA, const ets_FloatVec& inA, ets_FloatVec& outA) {
  const int32 n = inA.size();
  for (const ets_FloatVec* row : rowsA) {
    const float c = ebs_dot(row->data, inA.data, n);
    if (!std::isfinite(c)) {
      // Finite rows and input whose float dot product overflows: an input
      // lying mostly in the sub space came out infinite or NaN where its
      // remainder is small. The row is then removed in double.
      double wide = 0.0;
      for (int32 j = 0; j < n; ++j) wide += static_cast<double>((*row)[j]) * inA[j];
      if (std::isfinite(wide)) {
        for (int32 j = 0; j < n; ++j) outA[j] = static_cast<float>(outA[j] - wide * (*row)[j]);
        continue;
      }
    }
    for (int32 j = 0; j < n; ++j) outA[j] = outA[j] - c * (*row)[j];
  }
}

VOP_COMMON_MEMBERS(vop_PrjVecMap, ets_VectorMap, vop_CID_PrjVecMap)

vop_PrjVecMap& vop_PrjVecMap::operator=(const vop_PrjVecMap& mapA) {
  if (this == &mapA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerSubSpace = subSpaceE.ptr();
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(mapA));
  subSpaceE = mapA.subSpaceE;
  intoSubSpaceE = mapA.intoSubSpaceE;
  adjVecE = mapA.adjVecE;
  return *this;
}

esm_OutStream& vop_PrjVecMap::write(esm_OutStream& outA) const {
  writeHead(*this, outA, kVersion);
  writeField(outA, "sub space =      ", [&] { subSpaceE.write(outA); });
  writeField(outA, "into sub space = ", [&] { outA.write(intoSubSpaceE); });
  writeField(outA, "adj vec =        ", [&] { adjVecE.write(outA); });
  return outA;
}

esm_InStream& vop_PrjVecMap::read(esm_InStream& inA) {
  int32 version = readHead(*this, inA, kVersion);
  expectKey(inA, "sub space =");
  subSpaceE.read(inA);
  expectKey(inA, "into sub space =");
  inA.read(intoSubSpaceE);
  expectKey(inA, "adj vec =");
  adjVecE.read(inA);
  if (version == 100) {
    expectKey(inA, "sub space dim =");
    int32 dim = 0;
    inA.read(dim);
    if (dim != -1) {
      throw ert_Error("%s:subSpaceDim != -1 no longer supported", "esm_InStream& vop_PrjVecMap::read( esm_InStream& inA )");
    }
  }
  return inA;
}

const ets_VectorMap& vop_PrjVecMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  const int32 n = inVecA.size();
  // The residual mode starts from a copy of the input, which an object of
  // another class leaves in the output (the copy is made first); every other
  // refusal comes before the output is touched.
  const ebs_Object* held = subSpaceE.get();
  if (!intoSubSpaceE && held != nullptr && dynamic_cast<const ets_FloatMat*>(held) == nullptr &&
      dynamic_cast<const ets_CompactMat*>(held) == nullptr) {
    if (&inVecA != &outVecA) outVecA = inVecA;
    throw ert_Error("%s:\ninvalid sub-space object '%s'", kMapSig, held->classId().name);
  }
  std::vector<ets_FloatVec> expanded;
  std::vector<const ets_FloatVec*> rows = vop_subSpaceRows(subSpaceE, n, expanded, kMapSig);
  // Every coefficient comes from the input, never from the output built so
  // far: one vector as both, or an input that views the output's block
  // (whose later coefficients read the output, or which the resize frees),
  // works from a copy.
  const bool shared = &inVecA == &outVecA || outVecA.holdsPartOf(inVecA);
  ets_FloatVec copy;
  if (shared) copy = inVecA;
  const ets_FloatVec& in = shared ? copy : inVecA;
  if (intoSubSpaceE) {
    outVecA.size(static_cast<int32>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) outVecA[static_cast<int32>(r)] = ebs_dot(rows[r]->data, in.data, n);
  } else {
    outVecA = in;
    vop_removeRows(rows, in, outVecA);
  }
  if (adjVecE.size() > 0) outVecA += adjVecE;
  return *this;
}
