#include "Kernel/common/src/Tensor/doublemat.h"

#include <cmath>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/linalg_internal.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

// Sizes a row by the array rule; a new block is zeroed rather than left
// with whatever the allocator returned.
void sizeRow(ets_DoubleVec& rowA, int32 widthA) {
  bool fresh = rowA.allocatedSize < widthA || (rowA.allocatedSize != widthA && rowA.fitMemory);
  rowA.size(widthA);
  if (fresh) rowA.fill(0.0);
}

}  // namespace

ets_DoubleMat::ets_DoubleMat(const ets_DoubleMat& matA) : ert_RefCounted(), ets_DoubleVecArr() { operator=(matA); }

ets_DoubleMat::ets_DoubleMat(const ebs_Object& objectA) { operator=(objectA); }

ets_DoubleMat::ets_DoubleMat(int32 widthA, int32 heightA) { size(widthA, heightA); }

ets_DoubleMat::ets_DoubleMat(const ets_DoubleMat& srcA, int32 rowsA, int32 colsA, int32 rowA, int32 colA) {
  int32 srcHeight = srcA.height();
  int32 srcWidth = srcA.width();
  int32 row0 = rowA < 0 ? 0 : (rowA > srcHeight ? srcHeight : rowA);
  int32 col0 = colA < 0 ? 0 : (colA > srcWidth ? srcWidth : colA);
  int32 rows = rowsA < 0 ? 0 : (rowsA > srcHeight - row0 ? srcHeight - row0 : rowsA);
  int32 cols = colsA < 0 ? 0 : (colsA > srcWidth - col0 ? srcWidth - col0 : colsA);
  size(cols, rows);
  for (int32 i = 0; i < rows; ++i) {
    for (int32 j = 0; j < cols; ++j) data[i].data[j] = srcA.data[row0 + i].data[col0 + j];
  }
}

ets_DoubleMat& ets_DoubleMat::operator=(const ets_DoubleMat& matA) {
  if (&matA != this) ets_DoubleVecArr::operator=(matA);
  return *this;
}

ebs_Object& ets_DoubleMat::operator=(const ebs_Object& objectA) {
  const ebs_ClassId& own = ets_classIdOf(ets_CID_DoubleMat);
  if (!objectA.isA(own)) {
    throw ert_Error("ebs_Object& ets_DoubleMat::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'",
                    objectA.classId().name, own.name);
  }
  operator=(dynamic_cast<const ets_DoubleMat&>(objectA));
  return *this;
}

bool ets_DoubleMat::operator==(const ets_DoubleMat& matA) const {
  if (sizeE != matA.sizeE) return false;
  for (int32 i = sizeE - 1; i >= 0; --i) {
    if (!(data[i] == matA.data[i])) return false;
  }
  return true;
}

const ebs_ClassId& ets_DoubleMat::classId() const { return ets_classIdOf(ets_CID_DoubleMat); }

esm_OutStream& ets_DoubleMat::write(esm_OutStream& outA) const { return ets_DoubleVecArr::write(outA); }

esm_InStream& ets_DoubleMat::read(esm_InStream& inA) {
  static const char kSig[] = "esm_InStream& ets_DoubleMat::read( esm_InStream& inA )";
  // A failed or ragged read leaves no matrix whose rows differ in size.
  try {
    if (ebs_ClassId::peek(inA).number == ets_CID_DoubleMat) {
      ets_DoubleVecArr::read(inA);
    } else {
      readBody(inA, kSig);
    }
  } catch (...) {
    free();
    throw;
  }
  for (int32 i = 1; i < sizeE; ++i) {
    if (data[i].size() != data[0].size()) {
      int32 rowSize = data[i].size();
      int32 firstSize = data[0].size();
      free();
      inA.parseError("%s: row %i has %i elements, row 0 has %i", kSig, i, rowSize, firstSize);
    }
  }
  return inA;
}

void ets_DoubleMat::size(int32 widthA, int32 heightA) {
  if (widthA < 0 || heightA < 0) {
    throw ert_RangeError("void ets_DoubleMat::size( int32 widthA, int32 heightA ): widthA = %i or heightA = %i is smaller 0",
                         widthA, heightA);
  }
  Arr::size(heightA);
  for (int32 i = 0; i < heightA; ++i) sizeRow(data[i], widthA);
}

void ets_DoubleMat::setIdentity(int32 sizeA) {
  if (sizeA < 0) {
    throw ert_RangeError("void ets_DoubleMat::setIdentity( int32 sizeA ): sizeA = %i is smaller 0", sizeA);
  }
  size(sizeA, sizeA);
  for (int32 i = 0; i < sizeA; ++i) {
    data[i].fill(0.0);
    data[i].data[i] = 1.0;
  }
}

void ets_DoubleMat::setDiagonal(const ebs_DoubleArr& arrA) {
  int32 n = arrA.size();
  // The source may be one of this matrix's own rows.
  ebs_DoubleArr diagonal(arrA);
  size(n, n);
  for (int32 i = 0; i < n; ++i) {
    data[i].fill(0.0);
    data[i].data[i] = diagonal.data[i];
  }
}

ets_DoubleVec ets_DoubleMat::column(int32 indexA) const {
  if (indexA < 0 || indexA >= width()) {
    throw ert_RangeError("ets_DoubleVec ets_DoubleMat::column( int32 indexA ) const: index '%i' out of range [0, %i]",
                         indexA, width());
  }
  ets_DoubleVec result;
  result.size(sizeE);
  for (int32 i = 0; i < sizeE; ++i) result.data[i] = data[i].data[indexA];
  return result;
}

void ets_DoubleMat::column(int32 indexA, const ebs_DoubleArr& colA) {
  if (indexA < 0 || indexA >= width()) {
    throw ert_RangeError(
        "void ets_DoubleMat::column( int32 indexA, const ebs_DoubleArr& colA ): index '%i' out of range [0, %i]", indexA,
        width());
  }
  if (colA.size() != sizeE) {
    throw ert_RangeError(
        "void ets_DoubleMat::column( int32 indexA, const ebs_DoubleArr& colA ): colA.size() '%i' and height() '%i' differ",
        colA.size(), sizeE);
  }
  for (int32 i = 0; i < sizeE; ++i) data[i].data[indexA] = colA.data[i];
}

ets_DoubleMat ets_DoubleMat::transposed() const {
  int32 h = height();
  int32 w = width();
  ets_DoubleMat result(h, w);
  // Without columns the transpose has no rows: nothing to set.
  if (w == 0) return result;
  if (h < w) {
    for (int32 j = w - 1; j >= 0; --j) result.data[j] = column(j);
  } else {
    for (int32 i = h - 1; i >= 0; --i) result.column(i, data[i]);
  }
  return result;
}

ets_DoubleMat ets_DoubleMat::operator*(const ets_DoubleMat& doubleMatA) const {
  int32 h = height();
  int32 w = width();
  if (w != doubleMatA.height()) {
    throw ert_Error(
        "ets_DoubleMat ets_DoubleMat::operator*( const ets_DoubleMat& doubleMatA ) const: matrix multiplication is not "
        "possible due to wrong matrix dimensions: this matrix is %d x %d, given matrix is %d x %d",
        h, w, doubleMatA.height(), doubleMatA.width());
  }
  if (w == 0) return ets_DoubleMat(0, h);
  int32 p = doubleMatA.width();
  ets_DoubleMat result(p, h);
  for (int32 j = 0; j < p; ++j) {
    ets_DoubleVec col = doubleMatA.column(j);
    for (int32 i = 0; i < h; ++i) result.data[i].data[j] = ebs_dot(data[i].data, col.data, data[i].size());
  }
  return result;
}

ets_DoubleVec ets_DoubleMat::operator*(const ets_DoubleVec& doubleVecA) const {
  if (doubleVecA.size() < width()) {
    throw ert_RangeError(
        "ets_DoubleVec ets_DoubleMat::operator*( const ets_DoubleVec& doubleVecA ) const: vector size %i is below the "
        "width %i",
        doubleVecA.size(), width());
  }
  ets_DoubleVec result;
  result.size(sizeE);
  for (int32 i = 0; i < sizeE; ++i) result.data[i] = ebs_dot(data[i].data, doubleVecA.data, data[i].size());
  return result;
}

ets_DoubleMat ets_DoubleMat::operator*(double factorA) const {
  ets_DoubleMat result(*this);
  for (int32 i = 0; i < sizeE; ++i) result.data[i] = data[i] * factorA;
  return result;
}

ets_DoubleMat operator*(double factorA, const ets_DoubleMat& matA) { return matA * factorA; }

void ets_DoubleMat::requireRows(int32 rowsA, const char* sigA) const {
  if (rowsA < sizeE) throw ert_Error("%s: doubleMatA has %i rows, this matrix %i", sigA, rowsA, sizeE);
}

ets_DoubleMat ets_DoubleMat::operator+(const ets_DoubleMat& doubleMatA) const {
  requireRows(doubleMatA.sizeE, "ets_DoubleMat ets_DoubleMat::operator+( const ets_DoubleMat& doubleMatA ) const");
  ets_DoubleMat result(*this);
  for (int32 i = 0; i < sizeE; ++i) result.data[i] = data[i] + doubleMatA.data[i];
  return result;
}

ets_DoubleMat ets_DoubleMat::operator-(const ets_DoubleMat& doubleMatA) const {
  requireRows(doubleMatA.sizeE, "ets_DoubleMat ets_DoubleMat::operator-( const ets_DoubleMat& doubleMatA ) const");
  ets_DoubleMat result(*this);
  for (int32 i = 0; i < sizeE; ++i) result.data[i] = data[i] - doubleMatA.data[i];
  return result;
}

ets_DoubleMat ets_DoubleMat::operator-() const {
  ets_DoubleMat result(*this);
  for (int32 i = 0; i < sizeE; ++i) result.data[i] = -data[i];
  return result;
}

ets_DoubleMat& ets_DoubleMat::operator+=(const ets_DoubleMat& doubleMatA) {
  requireRows(doubleMatA.sizeE, "ets_DoubleMat& ets_DoubleMat::operator+=( const ets_DoubleMat& doubleMatA )");
  for (int32 i = 0; i < sizeE; ++i) data[i] += doubleMatA.data[i];
  return *this;
}

ets_DoubleMat& ets_DoubleMat::operator-=(const ets_DoubleMat& doubleMatA) {
  requireRows(doubleMatA.sizeE, "ets_DoubleMat& ets_DoubleMat::operator-=( const ets_DoubleMat& doubleMatA )");
  for (int32 i = 0; i < sizeE; ++i) data[i] -= doubleMatA.data[i];
  return *this;
}

ets_DoubleMat& ets_DoubleMat::operator*=(double factorA) {
  for (int32 i = 0; i < sizeE; ++i) data[i] *= factorA;
  return *this;
}

ets_DoubleMat& ets_DoubleMat::permuteRows(const ebs_IntArr& indexArrA) {
  static const char kSig[] = "ets_DoubleMat& ets_DoubleMat::permuteRows( const ebs_IntArr& indexArrA )";
  if (indexArrA.size() > sizeE) {
    throw ert_RangeError("%s: %i indices for %i rows", kSig, indexArrA.size(), sizeE);
  }
  for (int32 i = 0; i < indexArrA.size(); ++i) {
    if (indexArrA[i] < 0 || indexArrA[i] >= sizeE) {
      throw ert_RangeError("%s: index '%i' out of range [0, %i]", kSig, indexArrA[i], sizeE);
    }
  }
  ets_DoubleMat copy(*this);
  for (int32 i = 0; i < indexArrA.size(); ++i) data[i] = copy.data[indexArrA[i]];
  return *this;
}

ets_DoubleMat& ets_DoubleMat::permuteColumns(const ebs_IntArr& indexArrA) {
  ets_DoubleMat copy(*this);
  for (int32 i = 0; i < indexArrA.size(); ++i) column(i, copy.column(indexArrA[i]));
  return *this;
}

ets_DoubleVec ets_DoubleMat::solve(const ets_DoubleVec& vecA, bool* successPtrA) const {
  static const char kSig[] = "ets_DoubleVec ets_DoubleMat::solve( const ets_DoubleVec& vecA, bool* successPtrA ) const";
  int32 n = height();
  if (n != width()) throw ert_Error("%s: not a square matrix", kSig);
  if (n == 0) throw ert_Error("%s: matrix size is zero", kSig);
  if (vecA.size() != n) throw ert_Error("%s: matrix size differs from vector size", kSig);
  ets_DoubleMat a(*this);
  ets_DoubleVec x(vecA);
  ets_internal::VecRhs<double, ets_DoubleVec> rhs{x};
  bool ok = ets_internal::eliminate<double>(a, n, rhs);
  if (successPtrA != nullptr) *successPtrA = ok;
  return x;
}

ets_DoubleMat ets_DoubleMat::inverse(bool* successPtrA) const {
  static const char kSig[] = "ets_DoubleMat ets_DoubleMat::inverse( bool* successPtrA ) const";
  int32 n = height();
  if (n != width()) throw ert_Error("%s: not a square matrix", kSig);
  if (n == 0) throw ert_Error("%s: matrix size is zero", kSig);
  ets_DoubleMat a(*this);
  ets_DoubleMat r;
  r.setIdentity(n);
  ets_internal::MatRhs<double, ets_DoubleMat> rhs{r, n};
  bool ok = ets_internal::eliminate<double>(a, n, rhs);
  if (successPtrA != nullptr) {
    *successPtrA = ok;
  } else if (!ok) {
    // Callers that pass no flag cannot tell the half-reduced result from
    // an inverse; say so where someone may read it.
    ert_warning("%s: singular matrix, the result is no inverse", kSig);
  }
  return r;
}

void ets_DoubleMat::invert(bool* successPtrA) {
  bool ok = false;
  ets_DoubleMat inv = inverse(&ok);
  if (ok) *this = inv;
  if (successPtrA != nullptr) *successPtrA = ok;
}

void ets_DoubleMat::extractOrthonormalEigenspace(ets_DoubleMat& eigenVectorMatA, ebs_DoubleArr& eigenValueArrA) {
  if (height() != width()) {
    throw ert_Error(
        "void ets_DoubleMat::extractOrthonormalEigenspace( ets_DoubleMat& eigenVectorMatA, ebs_DoubleArr& "
        "eigenValueArrA ): matrix is not square but %d x %d",
        height(), width());
  }
  int32 n = width();
  // The rotations work on a copy, so the outputs may be this matrix (or
  // share nothing with it) without spoiling the input half-way.
  ets_DoubleMat a(*this);
  eigenVectorMatA.setIdentity(n);
  eigenValueArrA.size(n);
  for (int32 i = 0; i < n; ++i) eigenValueArrA.data[i] = a.data[i].data[i];
  if (!ets_internal::jacobi<double>(a, n, eigenVectorMatA, eigenValueArrA)) {
    ert_warning(
        "void ets_DoubleMat::extractOrthonormalEigenspace( ets_DoubleMat& eigenVectorMatA, ebs_DoubleArr& "
        "eigenValueArrA ): algorithm is not convergent after %d sweeps; stopping",
        30);
  }
  if (&eigenVectorMatA != this && n > 1) ets_internal::mirrorLower(*this, n);
}

void ets_DoubleMat::fill(double valueA) {
  for (int32 i = 0; i < sizeE; ++i) data[i].fill(valueA);
}

void ets_DoubleMat::symmetrize() {
  int32 w = width();
  if (w <= 1) return;
  if (sizeE < w) {
    throw ert_RangeError("void ets_DoubleMat::symmetrize(): %i rows for width %i", sizeE, w);
  }
  ets_internal::mirrorLower(*this, w);
}

double ets_DoubleMat::upperAbsSum() const {
  int32 w = width();
  if (w <= 1) return 0.0;
  if (sizeE < w - 1) {
    throw ert_RangeError("double ets_DoubleMat::upperAbsSum() const: %i rows for width %i", sizeE, w);
  }
  double sum = 0.0;
  for (int32 i = 0; i < w - 1; ++i) {
    for (int32 j = i + 1; j < w; ++j) sum += std::fabs(data[i].data[j]);
  }
  return sum;
}

bool ets_DoubleMat::isNegligible(double aA, double bA) { return std::fabs(aA) == aA + 100.0 * std::fabs(bA); }

bool ets_DoubleMat::isSymmetric() const {
  int32 rows = height();
  int32 w = width();
  if (rows != w) return false;
  if (rows == 0 || w == 0) return true;
  double lo = data[0].data[0];
  double hi = lo;
  for (int32 i = 0; i < rows; ++i) {
    for (int32 j = 0; j < w; ++j) {
      double v = data[i].data[j];
      if (v < lo) lo = v;
      if (v > hi) hi = v;
    }
  }
  double floor = (hi - lo) * static_cast<double>(3e-8f);
  for (int32 i = 0; i < rows; ++i) {
    for (int32 j = 0; j < w; ++j) {
      double a = data[i].data[j];
      double b = data[j].data[i];
      if (std::fabs(a) <= floor || std::fabs(b) <= floor) continue;
      double m = std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b);
      if (std::fabs(a - b) > 0.0001 * m) return false;
    }
  }
  return true;
}
