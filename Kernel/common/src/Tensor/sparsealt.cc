#include "Kernel/common/src/Tensor/sparsealt.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Tensor/tensor_internal.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

const int32 kVersion = 100;

}  // namespace

ets_SparseAlt::ets_SparseAlt(const ets_SparseAlt& altA) : ert_RefCounted(), ets_VectorMap() { operator=(altA); }

ets_SparseAlt::ets_SparseAlt(const ebs_Object& objectA) { operator=(objectA); }

ets_SparseAlt& ets_SparseAlt::operator=(const ets_SparseAlt& altA) {
  if (this == &altA) return *this;
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(altA));
  matE = altA.matE;
  vecE = altA.vecE;
  return *this;
}

ebs_Object& ets_SparseAlt::operator=(const ebs_Object& objectA) {
  if (objectA.isA(ets_classIdOf(ets_CID_SparseAlt))) {
    if (const ets_SparseAlt* alt = dynamic_cast<const ets_SparseAlt*>(&objectA)) return operator=(*alt);
  }
  if (objectA.isA(ets_classIdOf(ets_CID_FloatAlt))) {
    if (const ets_FloatAlt* alt = dynamic_cast<const ets_FloatAlt*>(&objectA)) return operator=(*alt);
  }
  throw ert_Error("ebs_Object& ets_SparseAlt::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'",
                  objectA.classId().name, "ets_SparseAlt");
}

ets_VectorMap& ets_SparseAlt::operator=(const ets_VectorMap& mapA) {
  operator=(static_cast<const ebs_Object&>(mapA));
  return *this;
}

ets_SparseAlt& ets_SparseAlt::operator=(const ets_FloatAlt& altA) {
  ets_SparseMat mat;
  mat = altA.mat;
  matE = mat;
  vecE = altA.vec;
  return *this;
}

const ebs_ClassId& ets_SparseAlt::classId() const { return ets_classIdOf(ets_CID_SparseAlt); }

esm_OutStream& ets_SparseAlt::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  ets_internal::writeMatAndVec(outA, matE, vecE);
  return outA;
}

esm_InStream& ets_SparseAlt::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  esm_InStream::Nesting nesting(inA);
  bool text = inA.ioType() == esm_IO_ASCII;
  ets_SparseMat mat;
  ets_FloatVec vec;
  if (text) inA.expect("mat =");
  mat.read(inA);
  if (text) inA.expect("vec =");
  vec.read(inA);
  matE = mat;
  vecE = vec;
  return inA;
}

void ets_SparseAlt::free() {
  vecE.free();
  matE.free();
}

ets_SparseAlt& ets_SparseAlt::set(const ets_FloatVec& vecA, const ets_SparseMat& matA) {
  vecE = vecA;
  matE = matA;
  return *this;
}

const ets_SparseAlt& ets_SparseAlt::toFloatAlt(ets_FloatAlt& altA) const {
  altA.vec = vecE;
  matE.toFloatMat(altA.mat);
  return *this;
}

ets_SparseAlt& ets_SparseAlt::setIdentity(int32 n) {
  matE.setIdentity(n);  // refuses a negative dimension before any change
  vecE.size(n);
  vecE.fill(0.0f);
  return *this;
}

const ets_VectorMap& ets_SparseAlt::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  ets_FloatVec result(vecE);
  result += matE.map(inVecA);
  outVecA = result;
  return *this;
}

ets_SparseAlt& ets_SparseAlt::invert() {
  // A singular matrix leaves the whole map as it was: negating the old
  // matrix times the vector would overwrite the translation with one of no
  // use while the matrix stays, losing the map with nothing reported.
  bool regular = false;
  ets_SparseMat inverse = matE.inverse(&regular);
  if (!regular) {
    ert_warning("ets_SparseAlt& ets_SparseAlt::invert(): singular matrix, the map is left unchanged");
    return *this;
  }
  // An empty vector (no offset) stays empty instead of failing the
  // matrix's size check, and a vector of the wrong size fails before the
  // matrix is replaced, so a refused invert leaves the map as it was.
  ets_FloatVec shift;
  if (vecE.size() > 0) shift = -inverse.map(vecE);
  matE = inverse;
  vecE = shift;
  return *this;
}

ets_SparseAlt ets_SparseAlt::subAlt(int32 heightA, int32 widthA, int32 rowA, int32 colA) const {
  return ets_SparseAlt(ets_FloatVec(vecE, heightA, rowA), matE.subMat(heightA, widthA, rowA, colA));
}
