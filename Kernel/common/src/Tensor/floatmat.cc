/*
 * Implements a dense float matrix as an array of row vectors, with its conversions, stream forms,
 * arithmetic, linear solver and eigen-decomposition. Most members hand the work to templates in
 * ets_internal, passing their own signature text so that a refusal names the public method. The
 * members here add the order of steps: conversions, reading, writing and mirroring check the row
 * sizes first or clear the matrix on failure, because later operations trust the width of row 0.
 * Solving and inverting load a FloatElimination, run it and store from it, in that order.
 */
#include "Kernel/common/src/Tensor/floatmat.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/typedarr_internal.h"
#include "Kernel/common/src/Tensor/compactmat.h"
#include "Kernel/common/src/Tensor/doublemat.h"
#include "Kernel/common/src/Tensor/floatelim.h"
#include "Kernel/common/src/Tensor/linalg_internal.h"
#include "Kernel/common/src/Tensor/matops_internal.h"
#include "Kernel/common/src/Tensor/sparsemat.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

// Prefix of the message when a size is refused, as in "widthA = 2 or heightA = -1 is smaller 0".
const char kSizeSig[] = "void ets_FloatMat::size( int32 widthA, int32 heightA )";

}  // namespace

// Starts from an empty array and assigns, so copying has one path. The reference-counted base is
// default-constructed rather than copied from matA.
ets_FloatMat::ets_FloatMat(const ets_FloatMat& matA) : ert_RefCounted(), ets_FloatVecArr() { operator=(matA); }

// An object of a class that cannot be converted makes the constructor throw, so no half-built
// matrix results.
ets_FloatMat::ets_FloatMat(const ebs_Object& objectA) { operator=(objectA); }

ets_FloatMat::ets_FloatMat(int32 widthA, int32 heightA) { size(widthA, heightA); }

ets_FloatMat::ets_FloatMat(const ets_FloatMat& srcA, int32 rowsA, int32 colsA, int32 rowA, int32 colA) {
  // The block is clipped into the source: from a 4 x 4 matrix, 3 rows and 10 columns starting at
  // (2, -1) give rows 2 and 3 with their 4 columns.
  ets_internal::copyBlock(*this, srcA, rowsA, colsA, rowA, colA,
                         "ets_FloatMat::ets_FloatMat( const ets_FloatMat& srcA, int32 rowsA, int32 colsA, int32 rowA, int32 colA )");
}

ets_FloatMat& ets_FloatMat::operator=(const ets_FloatMat& matA) {
  // Assigning a matrix to itself is skipped before the array's assignment sees source and target
  // as one object.
  if (&matA != this) ets_FloatVecArr::operator=(matA);
  return *this;
}

ebs_Object& ets_FloatMat::operator=(const ebs_Object& objectA) {
  static const char kSig[] = "ebs_Object& ets_FloatMat::operator=( const ebs_Object& objectA )";
  // The class of objectA picks the route at run time. A float matrix goes to the typed assignment
  // above, which also handles self-assignment.
  if (objectA.isA(ets_classIdOf(ets_CID_FloatMat))) {
    operator=(dynamic_cast<const ets_FloatMat&>(objectA));
    return *this;
  }
  if (objectA.isA(ets_classIdOf(ets_CID_DoubleMat))) {
    const ets_DoubleMat& source = dynamic_cast<const ets_DoubleMat&>(objectA);
    // Rows of unequal size would make the operations, which take the width
    // from row 0, read past a shorter row: refused before anything changes.
    if (int32 row = ets_internal::raggedRow(source)) {
      // Row 0 is the measure, so it can never be the odd one out: raggedRow's 0 means that the
      // rows agree, and another value is the index to report.
      throw ert_Error("%s : row %i of the double matrix has %i elements, row 0 has %i", kSig, row, source[row].size(),
                      source[0].size());
    }
    // Sets the number of rows alone; each row then takes its length from its source row. The cast
    // to ebs_Object selects the row's converting assignment, which rounds to float: 0.1 becomes
    // 0.1f and 1e300 becomes infinity.
    Arr::size(source.height());
    for (int32 i = 0; i < sizeE; ++i) data[i] = static_cast<const ebs_Object&>(source[i]);
    return *this;
  }
  if (objectA.isA(ets_classIdOf(ets_CID_SparseMat))) {
    dynamic_cast<const ets_SparseMat&>(objectA).toFloatMat(*this);
    return *this;
  }
  if (objectA.isA(ets_classIdOf(ets_CID_CompactMat))) {
    dynamic_cast<const ets_CompactMat&>(objectA).convertTo(*this);
    return *this;
  }
  // Reached with this matrix untouched. Even a plain ets_FloatVecArr ends here, although it is the
  // base class and holds the same kind of rows.
  throw ert_Error("%s : cannot convert class '%s&' into '%s&'", kSig, objectA.classId().name, "ets_FloatMat");
}

// Not a bit comparison: (1, 2) and (1, 2.0001) count as equal, while a different number of rows
// does not.
bool ets_FloatMat::operator==(const ets_FloatMat& matA) const { return ets_internal::equalRows(*this, matA); }

const ebs_ClassId& ets_FloatMat::classId() const { return ets_classIdOf(ets_CID_FloatMat); }

esm_OutStream& ets_FloatMat::write(esm_OutStream& outA) const {
  // Rows of different sizes (assigned one by one) were written, and the
  // reader refused what it had written: refused before anything is written.
  if (int32 row = ets_internal::raggedRow(*this)) {
    throw ert_Error("esm_OutStream& ets_FloatMat::write( esm_OutStream& outA ) const: row %i has %i elements, row 0 has %i",
                    row, data[row].size(), data[0].size());
  }
  return ets_FloatVecArr::write(outA);
}

esm_InStream& ets_FloatMat::read(esm_InStream& inA) {
  static const char kSig[] = "esm_InStream& ets_FloatMat::read( esm_InStream& inA )";
  // A failed or ragged read leaves no matrix whose rows differ in size: the
  // operations take the width from row 0 and would read past a shorter row.
  try {
    // The class number at the head of the stream chooses the form: this class's tag goes to the
    // array's reader, anything else is tried as a bare row list. A foreign tag therefore fails as
    // a malformed list.
    if (ebs_ClassId::peek(inA).number == ets_CID_FloatMat) {
      ets_FloatVecArr::read(inA);
    } else {
      // Only a positive count reads a first row, so the empty form reads back.
      ebs_arr::readNested(inA, static_cast<Arr&>(*this), kSig);
    }
  } catch (...) {
    // The rows read so far are dropped before the error goes on to the caller, so neither the old
    // contents nor a partial matrix remains.
    free();
    throw;
  }
  if (int32 row = ets_internal::raggedRow(*this)) {
    // Both sizes are copied first, because free() discards the rows that the message speaks of.
    int32 rowSize = data[row].size();
    int32 firstSize = data[0].size();
    free();
    inA.parseError("%s: row %i has %i elements, row 0 has %i", kSig, row, rowSize, firstSize);
  }
  return inA;
}

void ets_FloatMat::size(int32 widthA, int32 heightA) { ets_internal::sizeMat(*this, widthA, heightA, kSizeSig); }

void ets_FloatMat::fill(float valueA) {
  // Goes by each row's own size, so it does not depend on the rows being equally long.
  for (int32 i = 0; i < sizeE; ++i) data[i].fill(valueA);
}

void ets_FloatMat::setIdentity(int32 n) {
  ets_internal::setIdentity(*this, n, "void ets_FloatMat::setIdentity( int32 n )");
}

void ets_FloatMat::setDiagonal(const ebs_FloatArr& arrA) {
  ets_internal::setDiagonal(*this, arrA, "void ets_FloatMat::setDiagonal( const ebs_FloatArr& arrA )");
}

void ets_FloatMat::symmetrize() {
  // An empty matrix has width 0 and returns here too; below two columns there is no pair to
  // mirror.
  int32 w = width();
  if (w < 2) return;
  // Fewer rows than columns: mirroring would read and write past the rows.
  if (sizeE < w) throw ert_RangeError("void ets_FloatMat::symmetrize(): %i rows for width %i", sizeE, w);
  // A row shorter than row 0 (a ragged matrix) would be read and written past.
  if (int32 row = ets_internal::shortRow(*this, w, w)) {
    // The check covers the first w rows against width w, so a longer row passes and keeps its
    // surplus elements.
    throw ert_RangeError("void ets_FloatMat::symmetrize(): row %i has %i elements for width %i", row, data[row].sizeE,
                         w);
  }
  // The lower element wins: ((1, 9), (2, 3)) becomes ((1, 2), (2, 3)).
  ets_internal::mirrorLower(*this, w);
}

bool ets_FloatMat::isSymmetric() const {
  // The tolerance is the float 0.0001f widened to double, which is not the same number as the
  // double literal 0.0001.
  return ets_internal::isSymmetric<ets_FloatMat, float>(*this, static_cast<double>(0.0001f));
}

ets_FloatVec ets_FloatMat::column(int32 indexA) const {
  return ets_internal::column<ets_FloatMat, ets_FloatVec>(*this, indexA,
                                                          "ets_FloatVec ets_FloatMat::column( int32 indexA ) const");
}

void ets_FloatMat::column(int32 indexA, const ebs_FloatArr& colA) {
  // colA must have exactly as many elements as the matrix has rows; a longer one is refused, not
  // cut.
  ets_internal::setColumn(*this, indexA, colA, "void ets_FloatMat::column( int32 indexA, const ebs_FloatArr& colA )");
}

ets_FloatMat& ets_FloatMat::permuteRows(const ebs_IntArr& indexArrA) {
  // Too many indices or an index outside the rows is refused with the rows still in their old
  // order.
  ets_internal::permuteRows(*this, indexArrA, "ets_FloatMat& ets_FloatMat::permuteRows( const ebs_IntArr& indexArrA )");
  return *this;
}

ets_FloatMat& ets_FloatMat::permuteColumns(const ebs_IntArr& indexArrA) {
  ets_internal::permuteColumns(*this, indexArrA);
  return *this;
}

ets_FloatMat ets_FloatMat::transposed() const {
  return ets_internal::transposed(*this, "ets_FloatMat ets_FloatMat::transposed() const");
}

ets_FloatVec ets_FloatMat::operator*(const ets_FloatVec& vecA) const {
  return ets_internal::apply(*this, vecA, "ets_FloatVec ets_FloatMat::operator*( const ets_FloatVec& vecA ) const");
}

const ets_VectorMap& ets_FloatMat::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  // Through a temporary: the input may be the output.
  ets_FloatVec result = ets_internal::apply(
      *this, inVecA,
      "const ets_VectorMap& ets_FloatMat::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const");
  // Assigned after the whole product is finished, so an input row element is not overwritten while
  // later rows still need it.
  outVecA = result;
  return *this;
}

ets_FloatMat ets_FloatMat::operator*(const ets_FloatMat& floatMatA) const {
  return ets_internal::product<ets_FloatMat, ets_FloatVec>(
      *this, floatMatA, "ets_FloatMat ets_FloatMat::operator*( const ets_FloatMat& floatMatA ) const");
}

ets_FloatMat ets_FloatMat::operator*(float factorA) const { return ets_internal::scaled(*this, factorA); }

ets_FloatMat operator*(float factorA, const ets_FloatMat& matA) { return matA * factorA; }

ets_FloatMat ets_FloatMat::operator+(const ets_FloatMat& floatMatA) const {
  // The flag tells the shared routine to add (false) or subtract (true), so both operators keep
  // the same size rules.
  return ets_internal::sum(*this, floatMatA, false,
                           "ets_FloatMat ets_FloatMat::operator+( const ets_FloatMat& floatMatA ) const", "floatMatA");
}

ets_FloatMat ets_FloatMat::operator-(const ets_FloatMat& floatMatA) const {
  return ets_internal::sum(*this, floatMatA, true,
                           "ets_FloatMat ets_FloatMat::operator-( const ets_FloatMat& floatMatA ) const", "floatMatA");
}

ets_FloatMat ets_FloatMat::operator-() const { return ets_internal::negated(*this); }

ets_FloatMat& ets_FloatMat::operator+=(const ets_FloatMat& floatMatA) {
  return ets_internal::accumulate(
      *this, floatMatA, false, "ets_FloatMat& ets_FloatMat::operator+=( const ets_FloatMat& floatMatA )", "floatMatA");
}

ets_FloatMat& ets_FloatMat::operator-=(const ets_FloatMat& floatMatA) {
  return ets_internal::accumulate(
      *this, floatMatA, true, "ets_FloatMat& ets_FloatMat::operator-=( const ets_FloatMat& floatMatA )", "floatMatA");
}

ets_FloatMat& ets_FloatMat::operator*=(float factorA) {
  for (int32 i = 0; i < sizeE; ++i) data[i] *= factorA;
  return *this;
}

ets_FloatVec ets_FloatMat::solve(const ets_FloatVec& vecA, bool* successPtrA) const {
  ets_internal::FloatElimination& e = ets_internal::FloatElimination::local();
  // Shape errors are thrown from here, before *successPtrA is written; the caller's flag then
  // keeps its old value.
  e.loadSolve(*this, vecA, "ets_FloatVec ets_FloatMat::solve( const ets_FloatVec& vecA, bool* successPtrA ) const");
  const bool ok = e.run();
  if (successPtrA != nullptr) *successPtrA = ok;
  ets_FloatVec x;
  // Stored even when run() reported failure, so a caller that passes no flag cannot tell a usable
  // vector from a useless one.
  e.storeSolution(x);
  return x;
}

namespace {

// Shared by inverse() and invert(), so a shape refused by invert() is reported under the name of
// inverse().
const char kInverseSig[] = "ets_FloatMat ets_FloatMat::inverse( bool* successPtrA ) const";

}  // namespace

ets_FloatMat ets_FloatMat::inverse(bool* successPtrA) const {
  ets_internal::FloatElimination& e = ets_internal::FloatElimination::local();
  e.loadInverse(*this, kInverseSig);
  const bool ok = e.run();
  if (successPtrA != nullptr) *successPtrA = ok;
  ets_FloatMat result;
  e.storeInverse(result);
  return result;
}

void ets_FloatMat::invert(bool* successPtrA) {
  // Replaced only on success; per-frame inversions of equal size allocate
  // nothing.
  ets_internal::FloatElimination& e = ets_internal::FloatElimination::local();
  // Loading comes before any write to this matrix, which is both source and target; until
  // storeInverse its elements stay as they were.
  e.loadInverse(*this, kInverseSig);
  const bool ok = e.run();
  if (ok) e.storeInverse(*this);
  if (successPtrA != nullptr) *successPtrA = ok;
}

void ets_FloatMat::extractOrthonormalEigenspace(ets_FloatMat& eigenVectorMatA, ebs_FloatArr& eigenValueArrA) {
  // The outputs may alias this matrix or one of its rows, so the order of the final writes inside
  // the routine matters to callers.
  ets_internal::eigen<float>(
      *this, eigenVectorMatA, eigenValueArrA,
      "void ets_FloatMat::extractOrthonormalEigenspace( ets_FloatMat& eigenVectorMatA, ebs_FloatArr& eigenValueArrA )");
}
