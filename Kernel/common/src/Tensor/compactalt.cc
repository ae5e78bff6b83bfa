/*
 * Holds an affine map as a quantised matrix and a plain translation, and applies it by adding the
 * matrix product to a copy of the translation. Construction, assignment and creation fill the two
 * members, and reading and writing keep the matrix ahead of the translation. Assignments through a
 * base class pass through one check of the source's class.
 */
#include "Kernel/common/src/Tensor/compactalt.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Tensor/tensor_internal.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

const int32 kVersion = 100;

}  // namespace

// The bases start default-built and the assignment then fills the object. Inside a constructor the
// virtual call resolves to this class's own operator.
ets_CompactAlt::ets_CompactAlt(const ets_CompactAlt& altA) : ert_RefCounted(), ets_VectorMap() { operator=(altA); }

ets_CompactAlt::ets_CompactAlt(const ebs_Object& objectA) { operator=(objectA); }

ets_CompactAlt::ets_CompactAlt(const ets_FloatAlt& altA, int32 bitsA) { create(altA, bitsA); }

ets_CompactAlt::ets_CompactAlt(const ets_SparseAlt& altA, int32 bitsA) { create(altA, bitsA); }

ets_CompactAlt& ets_CompactAlt::operator=(const ets_CompactAlt& altA) {
  if (this == &altA) return *this;
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(altA));
  mat = altA.mat;
  vec = altA.vec;
  return *this;
}

ebs_Object& ets_CompactAlt::operator=(const ebs_Object& objectA) {
  // The class id and the C++ type must both agree; otherwise control falls through to the error
  // with nothing assigned.
  if (objectA.isA(ets_classIdOf(ets_CID_CompactAlt))) {
    if (const ets_CompactAlt* alt = dynamic_cast<const ets_CompactAlt*>(&objectA)) return operator=(*alt);
  }
  throw ert_Error("ebs_Object& ets_CompactAlt::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'",
                  objectA.classId().name, "ets_CompactAlt");
}

ets_VectorMap& ets_CompactAlt::operator=(const ets_VectorMap& mapA) {
  // Going through the object version gives map references the same class check.
  operator=(static_cast<const ebs_Object&>(mapA));
  return *this;
}

const ebs_ClassId& ets_CompactAlt::classId() const { return ets_classIdOf(ets_CID_CompactAlt); }

esm_OutStream& ets_CompactAlt::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  ets_internal::writeMatAndVec(outA, mat, vec);
  return outA;
}

esm_InStream& ets_CompactAlt::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  esm_InStream::Nesting nesting(inA);
  bool text = inA.ioType() == esm_IO_ASCII;
  // Both parts are read into locals, so a parse error in either leaves the current map intact. The
  // keywords exist in text only; in binary the order alone tells the matrix from the translation.
  ets_CompactMat readMat;
  ets_FloatVec readVec;
  if (text) inA.expect("mat =");
  readMat.read(inA);
  if (text) inA.expect("vec =");
  readVec.read(inA);
  // A translation of another size than the height is taken as stored: the
  // map's vector sum refuses it when it maps.
  mat = readMat;
  vec = readVec;
  return inA;
}

ets_CompactAlt& ets_CompactAlt::create(const ets_FloatAlt& altA, int32 bitsA) {
  mat.create(altA.mat, bitsA);
  vec = altA.vec;
  return *this;
}

ets_CompactAlt& ets_CompactAlt::create(const ets_SparseAlt& altA, int32 bitsA) {
  mat.create(altA.mat(), bitsA);
  vec = altA.vec();
  return *this;
}

ets_CompactAlt& ets_CompactAlt::set(const ets_FloatVec& vecA, const ets_VectorMap& matA) {
  // The translation first: a map that is no compact matrix is refused with
  // the new translation already taken.
  vec = vecA;
  mat = matA;
  return *this;
}

void ets_CompactAlt::convertTo(ets_FloatAlt& altA) const {
  altA.vec = vec;
  mat.convertTo(altA.mat);
}

const ets_VectorMap& ets_CompactAlt::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  // The sum starts from the translation, which may be empty, so the addition must accept an empty
  // left side as zero. The output is assigned last, because it may be the input vector that the
  // matrix still has to read.
  ets_FloatVec result(vec);
  result += mat.map(inVecA);
  outVecA = result;
  return *this;
}
