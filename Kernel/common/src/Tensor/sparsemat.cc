/*
 * Keeps a matrix as one run of consecutive values per row plus the column where the run starts;
 * columns outside the run read as 0. Dense rows enter through the row setter, which trims
 * insignificant values at both ends, and sums, products, transposes and blocks store their results
 * through it too. Mapping and products index by offset and length without checks, so whatever
 * stores a row must keep 0 <= offset and offset + length <= width. Inversion goes through a dense
 * matrix and back.
 */
#include "Kernel/common/src/Tensor/sparsemat.h"

#include <algorithm>
#include <cmath>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Tensor/tensor_internal.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

const int32 kVersion = 100;
const char kRowSetSig[] = "ets_FloatVec ets_SparseMat::row( int32 indexA, const ets_FloatVec& vecA )";
const char kReadSig[] = "esm_InStream& ets_SparseMat::read( esm_InStream& inA )";

}  // namespace

// The virtual base ert_RefCounted is default-constructed rather than copied; the contents then
// come from the assignment.
ets_SparseMat::ets_SparseMat(const ets_SparseMat& matA) : ert_RefCounted(), ets_VectorMap() { operator=(matA); }

ets_SparseMat::ets_SparseMat(const ebs_Object& objectA) { operator=(objectA); }

ets_SparseMat& ets_SparseMat::operator=(const ets_SparseMat& matA) {
  if (this == &matA) return *this;
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(matA));
  vecArrE.Arr::size(matA.heightE);
  for (int32 i = 0; i < matA.heightE; ++i) vecArrE[i] = matA.vecArrE[i];
  offsArrE = matA.offsArrE;
  widthE = matA.widthE;
  heightE = matA.heightE;
  return *this;
}

// A sparse source is copied span by span, while a dense one is trimmed row by row. The class id is
// tested first; the reference casts would throw std::bad_cast if id and C++ type disagreed.
ebs_Object& ets_SparseMat::operator=(const ebs_Object& objectA) {
  if (objectA.isA(ets_classIdOf(ets_CID_SparseMat))) return operator=(dynamic_cast<const ets_SparseMat&>(objectA));
  if (objectA.isA(ets_classIdOf(ets_CID_FloatMat))) return operator=(dynamic_cast<const ets_FloatMat&>(objectA));
  throw ert_Error("ebs_Object& ets_SparseMat::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'",
                  objectA.classId().name, "ets_SparseMat");
}

// Goes through the object assignment so that the run-time class of mapA decides; invert() uses
// this to take a dense result.
ets_VectorMap& ets_SparseMat::operator=(const ets_VectorMap& mapA) {
  operator=(static_cast<const ebs_Object&>(mapA));
  return *this;
}

// Lossy at the row ends: values that the row setter finds insignificant there become 0.
ets_SparseMat& ets_SparseMat::operator=(const ets_FloatMat& matA) {
  size(matA.width(), matA.height());
  for (int32 i = 0; i < heightE; ++i) row(i, matA[i]);
  return *this;
}

// Compares the stored form, not the values it stands for. With width 3, the span (0, 2) from
// column 0 and the span (2) from column 1 both read as 0 2 0 but are unequal.
bool ets_SparseMat::operator==(const ets_SparseMat& matA) const {
  if (widthE != matA.widthE || heightE != matA.heightE || !(offsArrE == matA.offsArrE)) return false;
  for (int32 i = 0; i < heightE; ++i) {
    if (!(static_cast<const ebs_FloatArr&>(vecArrE[i]) == matA.vecArrE[i])) return false;
  }
  return true;
}

const ebs_ClassId& ets_SparseMat::classId() const { return ets_classIdOf(ets_CID_SparseMat); }

esm_OutStream& ets_SparseMat::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  ets_internal::writeRowSpans(outA, widthE, heightE, vecArrE, offsArrE);
  return outA;
}

esm_InStream& ets_SparseMat::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  esm_InStream::Nesting nesting(inA);
  // Read aside and taken only when every row has an offset and a span
  // inside the width: mapping and products index by them unchecked.
  int32 width = 0, height = 0;
  ets_FloatVecArr vecs;
  ebs_IntArr offs;
  ets_internal::readRowSpans(inA, width, height, vecs, offs, kReadSig);
  for (int32 i = 0; i < height; ++i) ets_internal::checkRowSpan(inA, i, vecs[i].size(), offs[i], width, kReadSig);
  // The stream has been read and checked in full by now, so a refused read never reaches the
  // members.
  vecArrE.Arr::size(height);
  for (int32 i = 0; i < height; ++i) vecArrE[i] = vecs[i];
  offsArrE = offs;
  widthE = width;
  heightE = height;
  return inA;
}

void ets_SparseMat::free() {
  widthE = 0;
  heightE = 0;
  vecArrE.free();
  offsArrE.free();
}

// sigA is the signature of the public method that was called, so the error names that method and
// not this helper.
void ets_SparseMat::checkRow(int32 indexA, const char* sigA) const {
  if (indexA < 0 || indexA >= heightE) throw ert_RangeError("%s:\nindexA is out of range", sigA);
}

int32 ets_SparseMat::offset(int32 indexA) const {
  checkRow(indexA, "int32 ets_SparseMat::offset( int32 indexA ) const");
  return offsArrE[indexA];
}

// Element k of the result belongs to column offset( indexA ) + k. The reference is to the stored
// row itself, so later changes to the matrix show through it or end its life.
const ets_FloatVec& ets_SparseMat::span(int32 indexA) const {
  checkRow(indexA, "const ets_FloatVec& ets_SparseMat::span( int32 indexA ) const");
  return vecArrE[indexA];
}

// Stores the values exactly as given, with no trimming, so zeros at the ends stay in the span.
void ets_SparseMat::setSpan(int32 indexA, int32 offsetA, const ets_FloatVec& valuesA) {
  static const char kSig[] = "void ets_SparseMat::setSpan( int32 indexA, int32 offsetA, const ets_FloatVec& valuesA )";
  checkRow(indexA, kSig);
  // Added in 64 bits because a large offset plus the length could leave int32. With width 5 and
  // offset 3, two values fit (3 + 2 = 5) and three raise.
  if (offsetA < 0 || int64(offsetA) + valuesA.size() > widthE) {
    throw ert_RangeError("%s:\n%i values from column %i leave width %i", kSig, valuesA.size(), offsetA, widthE);
  }
  vecArrE[indexA] = valuesA;
  offsArrE[indexA] = offsetA;
}

void ets_SparseMat::toFloatMat(ets_FloatMat& matA) const {
  matA.size(widthE, heightE);
  for (int32 r = 0; r < heightE; ++r) {
    ets_FloatVec& dense = matA[r];
    // The whole row is cleared first because the copy below touches only the columns of the span.
    dense.fill(0.0f);
    const ets_FloatVec& values = vecArrE[r];
    std::copy(values.data, values.data + values.size(), dense.data + offsArrE[r]);
  }
}

void ets_SparseMat::setDiagonal(const ebs_FloatArr& arrA) {
  // Read from a copy: arrA may be one of this matrix's rows, which sizing
  // empties or releases (a diagonal from the matrix's own span read freed
  // memory).
  const ebs_FloatArr diagonal(arrA);
  const int32 n = diagonal.size();
  size(n, n);
  for (int32 r = 0; r < n; ++r) {
    // Each row gets a one-value span on the diagonal, stored even when that value is 0.
    vecArrE[r].size(1);
    vecArrE[r][0] = diagonal[r];
    offsArrE[r] = r;
  }
}

void ets_SparseMat::setIdentity(int32 n) {
  // Tested here so that the error names this method and comes before the matrix changes.
  if (n < 0) throw ert_RangeError("void ets_SparseMat::setIdentity( int32 n ):\nnegative size %i", n);
  ebs_FloatArr ones;
  ones.size(n);
  for (int32 i = 0; i < n; ++i) ones[i] = 1.0f;
  setDiagonal(ones);
}

// Leaves a zero matrix of the new size: the old values are not kept, and each row becomes an empty
// span at offset 0, which satisfies the span rule for any width.
void ets_SparseMat::size(int32 widthA, int32 heightA) {
  if (widthA < 0 || heightA < 0) {
    throw ert_RangeError("void ets_SparseMat::size( int32 widthA, int32 heightA ):\nnegative size %i x %i", widthA,
                         heightA);
  }
  vecArrE.Arr::size(heightA);
  offsArrE.size(heightA);
  widthE = widthA;
  heightE = heightA;
  for (int32 i = 0; i < heightA; ++i) {
    vecArrE[i].size(0);
    offsArrE[i] = 0;
  }
}

// Trims by size relative to the row's root mean square: x[i] * sqrt( n ) / norm must reach 1e-5.
// For (1e-9, 0, 2) the scale is about 0.87, so only the 2 counts and is stored at offset 2. Small
// values between two significant ones are kept, and the original values are stored, not the scaled
// ones.
void ets_SparseMat::row(int32 indexA, const ets_FloatVec& vecA) {
  if (indexA < 0 || indexA >= heightE) throw ert_Error("%s:\nindexA is out of range", kRowSetSig);
  const int32 n = vecA.size();
  if (n != widthE) throw ert_Error("%s:\nvecA has wrong size", kRowSetSig);
  const float* x = vecA.data;
  const float dot = ebs_dot(x, x, n);
  const float norm = std::sqrt(dot);
  // A zero norm would divide by zero; scale 0 makes no value significant instead.
  const float scale = norm == 0.0f ? 0.0f : static_cast<float>(std::sqrt(static_cast<double>(n)) / norm);
  // Finite values whose float squares sum to 0, a subnormal or infinity
  // (all below about 1e-22, or one above about 2e19) gave the scale 0 and
  // the row was stored as zeros: for them the norm and the test are taken
  // in double on the values divided by the largest.
  double wideScale = 0;
  if (!std::isnormal(dot) && !std::isnan(dot)) {
    double largest = 0;
    for (int32 i = 0; i < n; ++i) largest = std::fmax(largest, std::fabs(static_cast<double>(x[i])));
    if (std::isfinite(largest) && largest > 0) {
      double sum = 0;
      // After dividing by the largest, each quotient lies within -1 and 1 and the sum between 1
      // and n, so nothing overflows or vanishes. For (0, 3e-30, 3e-30) the sum is 2, and each
      // nonzero value scales to sqrt( 3 / 2 ), about 1.22, and is kept.
      for (int32 i = 0; i < n; ++i) sum += (x[i] / largest) * (x[i] / largest);
      wideScale = std::sqrt(static_cast<double>(n) / sum) / largest;
    }
  }
  auto significant = [&](int32 i) {
    // wideScale stays 0 unless the double path was taken, so ordinary rows use the float test.
    if (wideScale > 0) return std::fabs(x[i] * wideScale) >= 1e-5;
    return std::fabs(static_cast<double>(x[i] * scale)) >= 1e-5;
  };
  int32 first = 0;
  while (first < n && !significant(first)) ++first;
  int32 last = n - 1;
  while (last > first && !significant(last)) --last;
  // With no significant value first has run to n: the span is empty and its offset equals the
  // width, which still keeps offset + length within it.
  const int32 length = first < n ? last - first + 1 : 0;
  ets_FloatVec& values = vecArrE[indexA];
  values.size(length);
  std::copy(x + first, x + first + length, values.data);
  offsArrE[indexA] = first;
}

ets_FloatVec ets_SparseMat::row(int32 indexA) const {
  checkRow(indexA, "ets_FloatVec ets_SparseMat::row( int32 indexA ) const");
  ets_FloatVec dense;
  dense.size(widthE);
  dense.fill(0.0f);
  const ets_FloatVec& values = vecArrE[indexA];
  std::copy(values.data, values.data + values.size(), dense.data + offsArrE[indexA]);
  return dense;
}

ets_FloatVec ets_SparseMat::column(int32 indexA) const {
  ets_FloatVec out;
  out.size(heightE);
  for (int32 r = 0; r < heightE; ++r) {
    // In 64 bits: any index is allowed, and one near INT32_MIN less a row's
    // offset leaves int32; outside the span the column reads 0.
    const int64 k = int64(indexA) - offsArrE[r];
    out[r] = k >= 0 && k < vecArrE[r].size() ? vecArrE[r][static_cast<int32>(k)] : 0.0f;
  }
  return out;
}

// Only the row is checked; a column outside the span, or outside the matrix, reads 0. For the span
// (7, 8) at offset 2, column 3 gives k = 1 and 8, and column 1 gives k = -1 and 0.
float ets_SparseMat::element(int32 rowA, int32 colA) const {
  if (rowA < 0 || rowA >= heightE) {
    throw ert_RangeError("float ets_SparseMat::element( int32 rowA, int32 colA ) const:\nrowA is out of range");
  }
  const int64 k = int64(colA) - offsArrE[rowA];
  return k >= 0 && k < vecArrE[rowA].size() ? vecArrE[rowA][static_cast<int32>(k)] : 0.0f;
}

// Two spans may cover different columns, so each row is widened to dense, combined and trimmed
// again; the new span can grow or shrink. Only the sign of signA matters. Both rows are copied
// before the store, so matA may be this matrix.
ets_SparseMat& ets_SparseMat::addRows(const ets_SparseMat& matA, float signA, const char* sigA) {
  if (matA.widthE != widthE || matA.heightE != heightE) throw ert_Error("%s:\nmatA has wrong size", sigA);
  for (int32 r = 0; r < heightE; ++r) {
    ets_FloatVec sum = row(r);
    const ets_FloatVec other = matA.row(r);
    for (int32 c = 0; c < widthE; ++c) sum[c] = signA > 0 ? sum[c] + other[c] : sum[c] - other[c];
    row(r, sum);
  }
  return *this;
}

ets_SparseMat& ets_SparseMat::operator+=(const ets_SparseMat& matA) {
  return addRows(matA, 1.0f, "ets_SparseMat& ets_SparseMat::operator+=( const ets_SparseMat& matA )");
}

ets_SparseMat& ets_SparseMat::operator-=(const ets_SparseMat& matA) {
  return addRows(matA, -1.0f, "ets_SparseMat& ets_SparseMat::operator-=( const ets_SparseMat& matA )");
}

ets_SparseMat ets_SparseMat::operator+(const ets_SparseMat& matA) const {
  ets_SparseMat out(*this);
  out += matA;
  return out;
}

ets_SparseMat ets_SparseMat::operator-(const ets_SparseMat& matA) const {
  ets_SparseMat out(*this);
  out -= matA;
  return out;
}

// Scales the stored values in place without trimming again: offsets and lengths stay, and a factor
// of 0 leaves spans full of zeros.
ets_SparseMat& ets_SparseMat::operator*=(float factorA) {
  for (int32 r = 0; r < heightE; ++r) {
    ets_FloatVec& values = vecArrE[r];
    for (int32 i = 0; i < values.size(); ++i) values[i] *= factorA;
  }
  return *this;
}

ets_SparseMat ets_SparseMat::operator*(float factorA) const {
  ets_SparseMat out(*this);
  out *= factorA;
  return out;
}

ets_SparseMat ets_SparseMat::operator*(const ets_SparseMat& matA) const {
  if (matA.heightE != widthE) {
    throw ert_Error("ets_SparseMat& ets_SparseMat::operator*( const ets_SparseMat& matA ):\nmatA has wrong size");
  }
  ets_SparseMat out;
  out.size(matA.widthE, heightE);
  // Row j of t is column j of matA, so each element of the product is a dot product of two spans.
  // Transposing trims those columns by the row setter's rule first.
  const ets_SparseMat t = matA.transposed();
  ets_FloatVec work;
  work.size(t.heightE);
  for (int32 i = 0; i < heightE; ++i) {
    // Columns whose spans do not overlap are skipped below, so without clearing they would keep
    // the values of the previous row.
    work.fill(0.0f);
    const int32 off = offsArrE[i];
    const ets_FloatVec& values = vecArrE[i];
    const int32 end = off + values.size();
    for (int32 j = 0; j < t.heightE; ++j) {
      const int32 offT = t.offsArrE[j];
      // Only columns covered by both spans contribute. For a row over columns 1 to 3 and a t row
      // over 2 to 5, lo = 2 and hi = 4: two products, starting at element 1 of the first span and
      // element 0 of the second.
      const int32 lo = std::max(off, offT);
      const int32 hi = std::min(end, offT + t.vecArrE[j].size());
      if (hi > lo) work[j] = ebs_dot(values.data + (lo - off), t.vecArrE[j].data + (lo - offT), hi - lo);
    }
    out.row(i, work);
  }
  return out;
}

// Each column is trimmed against its own size, so transposing twice need not restore the matrix.
// In ((1, 1), (0, 1e-7)) the 1e-7 is kept as the largest of its row, but falls away at the end of
// the column (1, 1e-7).
ets_SparseMat ets_SparseMat::transposed() const {
  ets_SparseMat out;
  out.size(heightE, widthE);
  for (int32 c = 0; c < widthE; ++c) out.row(c, column(c));
  return out;
}

// The transpose is complete in a separate matrix before the assignment, since building it reads
// the old columns to the end.
void ets_SparseMat::transpose() { operator=(transposed()); }

// The dense result is taken over whatever the success flag says, so a caller that needs the old
// matrix after a failure has to keep it.
void ets_SparseMat::invert(bool* successPtrA) {
  ets_FloatMat dense;
  toFloatMat(dense);
  dense.invert(successPtrA);
  operator=(static_cast<const ets_VectorMap&>(dense));
}

// Works on a copy, so this matrix survives a failed inversion; ets_SparseAlt::invert() relies on
// that.
ets_SparseMat ets_SparseMat::inverse(bool* successPtrA) const {
  ets_SparseMat out(*this);
  out.invert(successPtrA);
  return out;
}

// The start is clamped first and the size then cut to what remains, which also keeps the clamp
// limits in order. From a 2 x 3 matrix, height 3 at row 5 gives r0 = 2 and no rows. A negative
// start moves to 0 without shortening the block.
ets_SparseMat ets_SparseMat::subMat(int32 heightA, int32 widthA, int32 rowA, int32 colA) const {
  const int32 r0 = std::clamp(rowA, 0, heightE);
  const int32 c0 = std::clamp(colA, 0, widthE);
  const int32 h = std::clamp(heightA, 0, heightE - r0);
  const int32 w = std::clamp(widthA, 0, widthE - c0);
  ets_SparseMat out;
  out.size(w, h);
  ets_FloatVec part;
  part.size(w);
  for (int32 i = 0; i < h; ++i) {
    const ets_FloatVec dense = row(r0 + i);
    std::copy(dense.data + c0, dense.data + c0 + w, part.data);
    // Trimmed against the block's part of the row alone, so an end value kept in the full row may
    // be dropped here.
    out.row(i, part);
  }
  return out;
}

const ets_VectorMap& ets_SparseMat::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  if (inVecA.size() != widthE) {
    throw ert_Error(
        "const ets_VectorMap& ets_SparseMat::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const:\n"
        "inVecA has wrong size");
  }
  // One vector as input and output would overwrite the input while it is
  // still read.
  // Also an input that views the output's block: writing or resizing the
  // output changed or freed it while it was still to be read.
  if (&inVecA == &outVecA || outVecA.holdsPartOf(inVecA)) {
    ets_FloatVec in(inVecA);
    return map(in, outVecA);
  }
  // Sized only after the input check, so a refused call leaves the output alone.
  outVecA.size(heightE);
  for (int32 r = 0; r < heightE; ++r) {
    const ets_FloatVec& values = vecArrE[r];
    // The input is read from the span's first column on: the span (3, -1) at offset 2 with input
    // (1, 2, 3, 4) gives 9 - 4 = 5. An empty span gives 0.
    outVecA[r] = values.size() > 0 ? ebs_dot(values.data, inVecA.data + offsArrE[r], values.size()) : 0.0f;
  }
  return *this;
}
