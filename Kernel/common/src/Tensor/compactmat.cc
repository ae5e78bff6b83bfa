#include "Kernel/common/src/Tensor/compactmat.h"

#include "Kernel/common/src/Basic/arrgrow_internal.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Tensor/tensor_internal.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

const int32 kVersion = 100;
const char kReadSig[] = "esm_InStream& ets_CompactMat::read( esm_InStream& inA )";

// heightA new, empty quantised rows.
void emptyRows(ebs_ObjectArr& rowsA, int32 heightA) {
  rowsA.size(heightA);
  rowsA.create(ets_classIdOf(ets_CID_CompactVec));
}

}  // namespace

ets_CompactMat::ets_CompactMat(const ets_CompactMat& matA) : ert_RefCounted(), ets_VectorMap() { operator=(matA); }

ets_CompactMat::ets_CompactMat(const ebs_Object& objectA) { operator=(objectA); }

ets_CompactMat::ets_CompactMat(const ets_SparseMat& matA, int32 bitsA) { create(matA, bitsA); }

ets_CompactMat::ets_CompactMat(const ets_FloatVecArr& arrA, int32 bitsA) { create(arrA, bitsA); }

ets_CompactMat& ets_CompactMat::operator=(const ets_CompactMat& matA) {
  if (this == &matA) return *this;
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(matA));
  vecArrE = matA.vecArrE;  // clones every row
  offsArrE = matA.offsArrE;
  widthE = matA.widthE;
  heightE = matA.heightE;
  return *this;
}

ebs_Object& ets_CompactMat::operator=(const ebs_Object& objectA) {
  if (objectA.isA(ets_classIdOf(ets_CID_CompactMat))) {
    if (const ets_CompactMat* mat = dynamic_cast<const ets_CompactMat*>(&objectA)) return operator=(*mat);
  }
  throw ert_Error("ebs_Object& ets_CompactMat::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'",
                  objectA.classId().name, "ets_CompactMat");
}

ets_VectorMap& ets_CompactMat::operator=(const ets_VectorMap& mapA) {
  operator=(static_cast<const ebs_Object&>(mapA));
  return *this;
}

const ebs_ClassId& ets_CompactMat::classId() const { return ets_classIdOf(ets_CID_CompactMat); }

esm_OutStream& ets_CompactMat::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  ets_internal::writeRowSpans(outA, widthE, heightE, vecArrE, offsArrE);
  return outA;
}

esm_InStream& ets_CompactMat::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  esm_InStream::Nesting nesting(inA);
  // The row array takes any class from the stream: read aside, and taken
  // only when every row is a quantised vector inside the width (a row of
  // another class would be downcast, one past the width would make map read
  // past its input, and missing rows or offsets would be read past).
  int32 width = 0, height = 0;
  ebs_ObjectArr rows;
  ebs_IntArr offs;
  ets_internal::readRowSpans(inA, width, height, rows, offs, kReadSig);
  for (int32 r = 0; r < height; ++r) {
    const ebs_Object* row = rows[r].get();
    if (row == nullptr || !row->isA(ets_classIdOf(ets_CID_CompactVec)) ||
        dynamic_cast<const ets_CompactVec*>(row) == nullptr) {
      inA.parseError("%s:\nrow %i is a '%s', not an ets_CompactVec", kReadSig, r,
                     row == nullptr ? "NULL" : row->classId().name);
    }
    ets_internal::checkRowSpan(inA, r, static_cast<const ets_CompactVec*>(row)->size(), offs[r], width, kReadSig);
  }
  take(width, rows, offs);
  return inA;
}

void ets_CompactMat::take(int32 widthA, ebs_ObjectArr& rowsA, const ebs_IntArr& offsA) {
  const int32 height = rowsA.size();
  ebs_takeBlock<ebs_ObjectRef>(vecArrE, rowsA);
  vecArrE.sizeE = height;
  offsArrE = offsA;
  widthE = widthA;
  heightE = height;
}

// The shape, the offsets and new empty rows are taken before any row is
// quantised: bits that the rows refuse leave that shape with empty rows
// (which map to zeros), the later rows of a row that fails stay empty.
template <class RowOf>
void ets_CompactMat::quantise(int32 widthA, const ebs_IntArr& offsA, int32 bitsA, RowOf rowOfA) {
  ebs_ObjectArr rows;
  emptyRows(rows, offsA.size());
  take(widthA, rows, offsA);
  for (int32 r = 0; r < heightE; ++r) static_cast<ets_CompactVec&>(*vecArrE[r].get()).create(rowOfA(r), bitsA);
}

ets_CompactMat& ets_CompactMat::create(const ets_SparseMat& matA, int32 bitsA) {
  // A sparse matrix keeps its spans inside its width.
  const int32 height = matA.height();
  ebs_IntArr offs;
  offs.size(height);
  for (int32 r = 0; r < height; ++r) offs[r] = matA.offset(r);
  quantise(matA.width(), offs, bitsA, [&](int32 r) -> const ets_FloatVec& { return matA.span(r); });
  return *this;
}

ets_CompactMat& ets_CompactMat::create(const ets_FloatVecArr& arrA, int32 bitsA) {
  const int32 height = arrA.size();
  const int32 width = height > 0 ? arrA[0].size() : 0;
  // A row longer than the first would make map read past its input.
  for (int32 r = 1; r < height; ++r) {
    if (arrA[r].size() > width) {
      throw ert_Error(
          "ets_CompactMat& ets_CompactMat::create( const ets_FloatVecArr& arrA, int32 bitsA ):\n"
          "row %i has %i values, more than the width %i",
          r, arrA[r].size(), width);
    }
  }
  ebs_IntArr offs;
  offs.size(height);
  offs.fill(0);
  quantise(width, offs, bitsA, [&](int32 r) -> const ets_FloatVec& { return arrA[r]; });
  return *this;
}

const ets_CompactVec& ets_CompactMat::rowAt(int32 indexA) const {
  return static_cast<const ets_CompactVec&>(*vecArrE[indexA].get());
}

int32 ets_CompactMat::offset(int32 indexA) const {
  if (indexA < 0 || indexA >= heightE) {
    throw ert_RangeError("int32 ets_CompactMat::offset( int32 indexA ) const:\nindexA is out of range");
  }
  return offsArrE[indexA];
}

const ets_CompactVec& ets_CompactMat::row(int32 indexA) const {
  if (indexA < 0 || indexA >= heightE) {
    throw ert_RangeError("const ets_CompactVec& ets_CompactMat::row( int32 indexA ) const:\nindexA is out of range");
  }
  return rowAt(indexA);
}

const ets_VectorMap& ets_CompactMat::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  if (inVecA.size() != widthE) {
    throw ert_Error(
        "const ets_VectorMap& ets_CompactMat::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const:\n"
        "inVecA has wrong size %i - it should be %i",
        inVecA.size(), widthE);
  }
  // One vector as input and output would overwrite the input while it is
  // still read.
  // Also an input that views the output's block: writing or resizing the
  // output changed or freed it while it was still to be read.
  if (&inVecA == &outVecA || outVecA.holdsPartOf(inVecA)) {
    ets_FloatVec in(inVecA);
    return map(in, outVecA);
  }
  outVecA.size(heightE);
  const int32* offs = offsArrE.data;
  for (int32 r = 0; r < heightE; ++r) outVecA[r] = rowAt(r).dot(inVecA.data + offs[r]);
  return *this;
}

void ets_CompactMat::toSparseMat(ets_SparseMat& matA) const {
  matA.size(widthE, heightE);
  ets_FloatVec values;
  for (int32 r = 0; r < heightE; ++r) {
    rowAt(r).decode(values);
    matA.setSpan(r, offsArrE[r], values);
  }
}

void ets_CompactMat::convertTo(ebs_Object& objectA) const {
  ets_SparseMat expanded;
  toSparseMat(expanded);
  objectA = static_cast<const ebs_Object&>(expanded);
}

ets_CompactMat& ets_CompactMat::operator*=(float factorA) {
  for (int32 r = 0; r < heightE; ++r) static_cast<ets_CompactVec&>(*vecArrE[r].get()).scaleBwdFactor(factorA);
  return *this;
}
