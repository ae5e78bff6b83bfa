/*
 * Maps float vectors by a matrix and a translation, and converts, stores, composes and inverts
 * such maps. The state is the public pair mat and vec, whose sizes are not checked against each
 * other when they are set; a mismatch shows up in the operation that combines them. Operations
 * that can fail on the sizes compute into locals and assign last, so an error leaves the map and
 * the output alone. An empty vec means no translation, and both invert() and the product with a
 * matrix on the left keep it empty.
 */
#include "Kernel/common/src/Tensor/floatalt.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Tensor/compactalt.h"
#include "Kernel/common/src/Tensor/sparsealt.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

// Appears in text as "1.00"; a stored number above it is refused on reading.
const int32 kVersion = 100;

}  // namespace

// The assignment is virtual, but during construction the call resolves to this class's own
// version, so just mat and vec are copied.
ets_FloatAlt::ets_FloatAlt(const ets_FloatAlt& altA) : ert_RefCounted(), ets_VectorMap() { operator=(altA); }

ets_FloatAlt::ets_FloatAlt(const ebs_Object& objectA) : ets_FloatAlt() { operator=(objectA); }

ets_FloatAlt& ets_FloatAlt::operator=(const ets_FloatAlt& altA) {
  if (&altA == this) return *this;
  mat = altA.mat;
  vec = altA.vec;
  return *this;
}

ebs_Object& ets_FloatAlt::operator=(const ebs_Object& objectA) {
  if (objectA.isA(ets_classIdOf(ets_CID_FloatAlt))) {
    // Dereferencing to the exact type picks the typed overload instead of re-entering this one. If
    // the class id matches but the cast yields null, the next branches are tried and the error at
    // the end is the last resort.
    if (const ets_FloatAlt* alt = dynamic_cast<const ets_FloatAlt*>(&objectA)) return operator=(*alt);
  }
  if (objectA.isA(ets_classIdOf(ets_CID_SparseAlt))) {
    if (const ets_SparseAlt* alt = dynamic_cast<const ets_SparseAlt*>(&objectA)) {
      alt->toFloatAlt(*this);
      return *this;
    }
  }
  if (objectA.isA(ets_classIdOf(ets_CID_CompactAlt))) {
    if (const ets_CompactAlt* alt = dynamic_cast<const ets_CompactAlt*>(&objectA)) {
      alt->convertTo(*this);
      return *this;
    }
  }
  throw ert_Error("ebs_Object& ets_FloatAlt::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'",
                  objectA.classId().name, "ets_FloatAlt");
}

ets_FloatAlt& ets_FloatAlt::set(const ets_FloatVec& vecA, const ets_FloatMat& matA) {
  vec = vecA;
  mat = matA;
  return *this;
}

bool ets_FloatAlt::operator==(const ebs_Object& objectA) const {
  if (!objectA.isA(ets_classIdOf(ets_CID_FloatAlt))) return false;
  const ets_FloatAlt* alt = dynamic_cast<const ets_FloatAlt*>(&objectA);
  // The cast on the right-hand side selects the comparison that takes a float array.
  return alt != nullptr && mat == alt->mat && vec == static_cast<const ebs_FloatArr&>(alt->vec);
}

const ebs_ClassId& ets_FloatAlt::classId() const { return ets_classIdOf(ets_CID_FloatAlt); }

esm_OutStream& ets_FloatAlt::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  ebs_Object::write(outA);
  ebs_writeVersion(outA, ets_classIdOf(ets_CID_FloatAlt), kVersion, true);
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("mat = ");
  mat.write(outA);
  if (text) outA.write("\nvec = ");
  vec.write(outA);
  if (text) outA.write("\n");
  return outA;
}

esm_InStream& ets_FloatAlt::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  // The version is read before the members, so a map stored by a newer version raises its error
  // while mat and vec still hold their old values.
  ebs_version(inA, ets_classIdOf(ets_CID_FloatAlt), kVersion, true);
  esm_InStream::Nesting nesting(inA);
  bool text = inA.ioType() == esm_IO_ASCII;
  if (text) inA.expect("mat =");
  mat.read(inA);
  if (text) inA.expect("vec =");
  vec.read(inA);
  return inA;
}

void ets_FloatAlt::free() {
  mat.free();
  vec.free();
}

ets_FloatVec ets_FloatAlt::map(const ets_FloatVec& inVecA) const {
  ets_FloatVec out;
  map(inVecA, out);
  return out;
}

const ets_VectorMap& ets_FloatAlt::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  // The sum starts from the translation, and adding to an empty one gives the plain product.
  // Because outVecA is written last, it may be the same vector as inVecA, and it keeps its value
  // when the sizes do not fit.
  ets_FloatVec result(vec);
  result += mat * inVecA;
  outVecA = result;
  return *this;
}

ets_FloatAlt& ets_FloatAlt::setIdentity(int32 dimA) {
  mat.setIdentity(dimA);  // refuses a negative dimension before any change
  vec.size(dimA);
  for (int32 i = 0; i < dimA; ++i) vec[i] = 0;
  return *this;
}

// (mat * matA) * p + vec: the translation is added after both matrices, so it carries over
// unchanged.
ets_FloatAlt ets_FloatAlt::operator*(const ets_FloatMat& matA) const { return ets_FloatAlt(vec, mat * matA); }

ets_FloatAlt operator*(const ets_FloatMat& matA, const ets_FloatAlt& altA) {
  // An empty translation stands for zero and stays empty.
  ets_FloatVec vec;
  if (altA.vec.size() > 0) vec = matA * altA.vec;
  return ets_FloatAlt(vec, matA * altA.mat);
}

ets_FloatAlt ets_FloatAlt::subAlt(int32 rowCountA, int32 colCountA, int32 rowStartA, int32 colStartA) const {
  // The translation is cut by the output rows alone; the columns select inputs, which have no part
  // in it.
  return ets_FloatAlt(ets_FloatVec(vec, rowCountA, rowStartA), ets_FloatMat(mat, rowCountA, colCountA, rowStartA, colStartA));
}

ets_FloatAlt& ets_FloatAlt::invert() {
  // A singular matrix leaves the whole map as it was, with a warning: the
  // matrix has no inverse, and negating the old matrix times the vector
  // would hand back a map that is no inverse while the call looks as if it
  // had succeeded.
  bool regular = false;
  ets_FloatMat inverse = mat.inverse(&regular);
  if (!regular) {
    ert_warning("ets_FloatAlt& ets_FloatAlt::invert(): singular matrix, the map is left unchanged");
    return *this;
  }
  ets_FloatVec shift;
  // Solving out = mat * in + vec for in gives inverse * out - inverse * vec. The product is formed
  // while the map is still intact, so a vec of the wrong size raises its error before anything
  // changes.
  if (vec.size() > 0) shift = -(inverse * vec);
  mat = inverse;
  vec = shift;
  return *this;
}
