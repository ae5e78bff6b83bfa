/*
 * Implements the dense double matrix on top of an array of row vectors. Shape changes, arithmetic,
 * permutations and solvers are handed to shared templates in ets_internal, usually with the
 * operation's signature as text for the error message. The object conversion, the stored forms and
 * a few element loops are worked out here. Because the width is read from row 0, write() and
 * read() refuse rows of different sizes, and the triangle operations check row lengths before they
 * touch an element. The tests compare the signature texts literally, so a changed signature needs
 * its text changed as well.
 */
#include "Kernel/common/src/Tensor/doublemat.h"

#include <cmath>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/linalg_internal.h"
#include "Kernel/common/src/Tensor/matops_internal.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

// The constructor taking a width and a height goes through size(), so its errors carry this text
// too.
const char kSizeSig[] = "void ets_DoubleMat::size( int32 widthA, int32 heightA )";

}  // namespace

// The reference count belongs to the object and not to its value, so that base starts fresh and
// only the rows are copied by the assignment.
ets_DoubleMat::ets_DoubleMat(const ets_DoubleMat& matA) : ert_RefCounted(), ets_DoubleVecArr() { operator=(matA); }

ets_DoubleMat::ets_DoubleMat(const ebs_Object& objectA) { operator=(objectA); }

ets_DoubleMat::ets_DoubleMat(int32 widthA, int32 heightA) { size(widthA, heightA); }

// The extents come first and rows precede columns, whereas the sizing constructor takes the width
// first. Five rows and two columns from (1, -3) of a 2 x 3 matrix clip to the single row 1,
// columns 0 and 1.
ets_DoubleMat::ets_DoubleMat(const ets_DoubleMat& srcA, int32 rowsA, int32 colsA, int32 rowA, int32 colA) {
  ets_internal::copyBlock(*this, srcA, rowsA, colsA, rowA, colA,
                         "ets_DoubleMat::ets_DoubleMat( const ets_DoubleMat& srcA, int32 rowsA, int32 colsA, int32 rowA, int32 colA )");
}

ets_DoubleMat& ets_DoubleMat::operator=(const ets_DoubleMat& matA) {
  if (&matA != this) ets_DoubleVecArr::operator=(matA);
  return *this;
}

ebs_Object& ets_DoubleMat::operator=(const ebs_Object& objectA) {
  const ebs_ClassId& own = ets_classIdOf(ets_CID_DoubleMat);
  // Goes by the class id and not by the rows held: a plain ets_DoubleVecArr is refused even when
  // its rows would make a proper matrix.
  if (!objectA.isA(own)) {
    throw ert_Error(
        "ebs_Object& ets_DoubleMat::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'",
        objectA.classId().name, own.name);
  }
  // The cast selects the overload for matrices; passing objectA on unchanged would call this
  // operator again without end.
  operator=(dynamic_cast<const ets_DoubleMat&>(objectA));
  return *this;
}

bool ets_DoubleMat::operator==(const ets_DoubleMat& matA) const { return ets_internal::equalRows(*this, matA); }

const ebs_ClassId& ets_DoubleMat::classId() const { return ets_classIdOf(ets_CID_DoubleMat); }

esm_OutStream& ets_DoubleMat::write(esm_OutStream& outA) const {
  // Rows of different sizes (assigned one by one) were written, and the
  // reader refused what it had written: refused before anything is written.
  if (int32 row = ets_internal::raggedRow(*this)) {
    throw ert_Error(
        "esm_OutStream& ets_DoubleMat::write( esm_OutStream& outA ) const: row %i has %i elements, row 0 has %i", row,
        data[row].size(), data[0].size());
  }
  // The output names ets_DoubleMat as the object but carries the version line of ets_DoubleVecArr,
  // the layout that the tagged branch of read() hands to the array's reader.
  return ets_DoubleVecArr::write(outA);
}

esm_InStream& ets_DoubleMat::read(esm_InStream& inA) {
  static const char kSig[] = "esm_InStream& ets_DoubleMat::read( esm_InStream& inA )";
  // A failed or ragged read leaves no matrix whose rows differ in size: the
  // operations take the width from row 0 and would read past a shorter row.
  try {
    // Peeking must leave the tag in the stream, since the array's reader expects to read it
    // itself. Without the matrix tag the input is taken as a bare row list.
    if (ebs_ClassId::peek(inA).number == ets_CID_DoubleMat) {
      ets_DoubleVecArr::read(inA);
    } else {
      readBody(inA, kSig);
    }
  } catch (...) {
    free();
    throw;
  }
  // Row 0 sets the size the others are compared with, so it can't be the odd one itself, and 0 is
  // free to mean that all rows agree.
  if (int32 row = ets_internal::raggedRow(*this)) {
    // Both sizes are fetched before free(), because the rows they come from are gone when the
    // message is built.
    int32 rowSize = data[row].size();
    int32 firstSize = data[0].size();
    free();
    inA.parseError("%s: row %i has %i elements, row 0 has %i", kSig, row, rowSize, firstSize);
  }
  return inA;
}

void ets_DoubleMat::size(int32 widthA, int32 heightA) { ets_internal::sizeMat(*this, widthA, heightA, kSizeSig); }

void ets_DoubleMat::setIdentity(int32 sizeA) {
  ets_internal::setIdentity(*this, sizeA, "void ets_DoubleMat::setIdentity( int32 sizeA )");
}

void ets_DoubleMat::setDiagonal(const ebs_DoubleArr& arrA) {
  ets_internal::setDiagonal(*this, arrA, "void ets_DoubleMat::setDiagonal( const ebs_DoubleArr& arrA )");
}

// The index must be below the width, so an empty matrix refuses index 0 as well.
ets_DoubleVec ets_DoubleMat::column(int32 indexA) const {
  return ets_internal::column<ets_DoubleMat, ets_DoubleVec>(
      *this, indexA, "ets_DoubleVec ets_DoubleMat::column( int32 indexA ) const");
}

void ets_DoubleMat::column(int32 indexA, const ebs_DoubleArr& colA) {
  ets_internal::setColumn(*this, indexA, colA, "void ets_DoubleMat::column( int32 indexA, const ebs_DoubleArr& colA )");
}

ets_DoubleMat ets_DoubleMat::transposed() const {
  return ets_internal::transposed(*this, "ets_DoubleMat ets_DoubleMat::transposed() const");
}

ets_DoubleMat ets_DoubleMat::operator*(const ets_DoubleMat& doubleMatA) const {
  return ets_internal::product<ets_DoubleMat, ets_DoubleVec>(
      *this, doubleMatA, "ets_DoubleMat ets_DoubleMat::operator*( const ets_DoubleMat& doubleMatA ) const");
}

ets_DoubleVec ets_DoubleMat::operator*(const ets_DoubleVec& doubleVecA) const {
  return ets_internal::apply(*this, doubleVecA,
                             "ets_DoubleVec ets_DoubleMat::operator*( const ets_DoubleVec& doubleVecA ) const");
}

ets_DoubleMat ets_DoubleMat::operator*(double factorA) const { return ets_internal::scaled(*this, factorA); }

ets_DoubleMat operator*(double factorA, const ets_DoubleMat& matA) { return matA * factorA; }

ets_DoubleMat ets_DoubleMat::operator+(const ets_DoubleMat& doubleMatA) const {
  // The flag chooses between adding (false) and subtracting (true); the last text is the operand's
  // name in the error message. Empty rows count as zeros here, as in the vector sum.
  return ets_internal::sum(*this, doubleMatA, false,
                           "ets_DoubleMat ets_DoubleMat::operator+( const ets_DoubleMat& doubleMatA ) const",
                           "doubleMatA");
}

ets_DoubleMat ets_DoubleMat::operator-(const ets_DoubleMat& doubleMatA) const {
  return ets_internal::sum(*this, doubleMatA, true,
                           "ets_DoubleMat ets_DoubleMat::operator-( const ets_DoubleMat& doubleMatA ) const",
                           "doubleMatA");
}

ets_DoubleMat ets_DoubleMat::operator-() const { return ets_internal::negated(*this); }

ets_DoubleMat& ets_DoubleMat::operator+=(const ets_DoubleMat& doubleMatA) {
  return ets_internal::accumulate(*this, doubleMatA, false,
                                  "ets_DoubleMat& ets_DoubleMat::operator+=( const ets_DoubleMat& doubleMatA )",
                                  "doubleMatA");
}

ets_DoubleMat& ets_DoubleMat::operator-=(const ets_DoubleMat& doubleMatA) {
  return ets_internal::accumulate(*this, doubleMatA, true,
                                  "ets_DoubleMat& ets_DoubleMat::operator-=( const ets_DoubleMat& doubleMatA )",
                                  "doubleMatA");
}

ets_DoubleMat& ets_DoubleMat::operator*=(double factorA) {
  for (int32 i = 0; i < sizeE; ++i) data[i] *= factorA;
  return *this;
}

ets_DoubleMat& ets_DoubleMat::permuteRows(const ebs_IntArr& indexArrA) {
  ets_internal::permuteRows(*this, indexArrA,
                            "ets_DoubleMat& ets_DoubleMat::permuteRows( const ebs_IntArr& indexArrA )");
  return *this;
}

ets_DoubleMat& ets_DoubleMat::permuteColumns(const ebs_IntArr& indexArrA) {
  ets_internal::permuteColumns(*this, indexArrA);
  return *this;
}

ets_DoubleVec ets_DoubleMat::solve(const ets_DoubleVec& vecA, bool* successPtrA) const {
  return ets_internal::solve<double>(
      *this, vecA, successPtrA,
      "ets_DoubleVec ets_DoubleMat::solve( const ets_DoubleVec& vecA, bool* successPtrA ) const");
}

ets_DoubleMat ets_DoubleMat::inverse(bool* successPtrA) const {
  static const char kSig[] = "ets_DoubleMat ets_DoubleMat::inverse( bool* successPtrA ) const";
  // A local flag lets callers pass null. The result is returned even when the flag is false, and a
  // shape error leaves the caller's flag unwritten.
  bool ok = false;
  ets_DoubleMat result = ets_internal::inverse<double>(*this, &ok, kSig);
  if (successPtrA != nullptr) *successPtrA = ok;
  return result;
}

// A shape error from here is reported under the signature of inverse().
void ets_DoubleMat::invert(bool* successPtrA) { ets_internal::invert(*this, successPtrA); }

// Not const, because the matrix is work space: {{2, 1}, {7, 2}} is decomposed as {{2, 1}, {1, 2}},
// giving 1 and 3, and ends as {{2, 7}, {7, 2}}.
void ets_DoubleMat::extractOrthonormalEigenspace(ets_DoubleMat& eigenVectorMatA, ebs_DoubleArr& eigenValueArrA) {
  ets_internal::eigen<double>(*this, eigenVectorMatA, eigenValueArrA,
                              "void ets_DoubleMat::extractOrthonormalEigenspace( ets_DoubleMat& eigenVectorMatA, "
                              "ebs_DoubleArr& eigenValueArrA )");
}

void ets_DoubleMat::fill(double valueA) {
  for (int32 i = 0; i < sizeE; ++i) data[i].fill(valueA);
}

void ets_DoubleMat::symmetrize() {
  int32 w = width();
  // With no column or a single one nothing lies above the diagonal.
  if (w <= 1) return;
  // Fewer rows than columns: mirroring would read and write past the rows.
  if (sizeE < w) throw ert_RangeError("void ets_DoubleMat::symmetrize(): %i rows for width %i", sizeE, w);
  // A row shorter than row 0 (a ragged matrix) would be read and written past.
  if (int32 row = ets_internal::shortRow(*this, w, w)) {
    throw ert_RangeError("void ets_DoubleMat::symmetrize(): row %i has %i elements for width %i", row, data[row].sizeE,
                         w);
  }
  // From here w rows of at least w elements are certain. {{1, 9}, {2, 3}} becomes {{1, 2}, {2,
  // 3}}; elements beyond the width stay untouched.
  ets_internal::mirrorLower(*this, w);
}

double ets_DoubleMat::upperAbsSum() const {
  int32 w = width();
  if (w <= 1) return 0.0;
  // One row fewer than the width is enough, since the last row has nothing to the right of the
  // diagonal.
  if (sizeE < w - 1) {
    throw ert_RangeError("double ets_DoubleMat::upperAbsSum() const: %i rows for width %i", sizeE, w);
  }
  // A row shorter than row 0 (a ragged matrix) would be read past.
  if (int32 row = ets_internal::shortRow(*this, w - 1, w)) {
    throw ert_RangeError("double ets_DoubleMat::upperAbsSum() const: row %i has %i elements for width %i", row,
                         data[row].sizeE, w);
  }
  // For {{1, -2, 3}, {4, 5, -6}, {7, 8, 9}} this adds 2 + 3 + 6 = 11.
  double sum = 0.0;
  for (int32 i = 0; i < w - 1; ++i) {
    for (int32 j = i + 1; j < w; ++j) sum += std::fabs(data[i].data[j]);
  }
  return sum;
}

// True when 100 times bA is lost in rounding beside aA: 1 + 1e-16 is 1 again, so 1e-18 is
// negligible against 1, while 1e-3 gives 1.1 and is not.
bool ets_DoubleMat::isNegligible(double aA, double bA) { return std::fabs(aA) == aA + 100.0 * std::fabs(bA); }

// The constant is the relative tolerance for a mirrored pair: 2 and 2.0001 agree, 2 and 2.1 do
// not.
bool ets_DoubleMat::isSymmetric() const { return ets_internal::isSymmetric<ets_DoubleMat, double>(*this, 0.0001); }
