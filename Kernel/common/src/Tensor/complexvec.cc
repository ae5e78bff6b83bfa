#include "Kernel/common/src/Tensor/complexvec.h"

#include <cfloat>
#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

// A double as float, beyond the float range as the infinity of its sign.
float toFloat(double vA) {
  if (std::fabs(vA) > FLT_MAX) return vA > 0 ? INFINITY : -INFINITY;
  return static_cast<float>(vA);
}

inline ebs_Complex times(const ebs_Complex& aA, const ebs_Complex& bA) {
  ebs_Complex p(aA.re * bA.re - aA.im * bA.im, aA.im * bA.re + aA.re * bA.im);
  if (std::isfinite(p.re) && std::isfinite(p.im)) return p;
  for (float part : {aA.re, aA.im, bA.re, bA.im}) {
    if (!std::isfinite(part)) return p;
  }
  // Finite parts whose float products overflow while their difference or
  // sum lies inside the float range ((2.1e19, 8.7e18) squared gave an
  // infinite real part for 3.1e38): in double.
  return ebs_Complex(toFloat(static_cast<double>(aA.re) * bA.re - static_cast<double>(aA.im) * bA.im),
                     toFloat(static_cast<double>(aA.im) * bA.re + static_cast<double>(aA.re) * bA.im));
}

void checkSizes(const char* sigA, int32 sizeA, int32 otherA) {
  if (sizeA != otherA) throw ert_Error("%s:\nsizes differ (%i, %i)", sigA, sizeA, otherA);
}

}  // namespace

ets_ComplexVec::ets_ComplexVec(const ebs_FloatArr& arrA) {
  size(arrA.size());
  for (int32 i = 0; i < sizeE; ++i) data[i] = ebs_Complex(arrA.data[i], 0);
}

ets_ComplexVec& ets_ComplexVec::operator=(const ets_ComplexVec& vecA) {
  ebs_ComplexArr::operator=(vecA);
  return *this;
}

ets_ComplexVec& ets_ComplexVec::operator=(const ebs_AbsPhaseArr& arrA) {
  ebs_ComplexArr::operator=(static_cast<const ert_TmplArr<ebs_AbsPhase>&>(arrA));
  return *this;
}

const ebs_ClassId& ets_ComplexVec::classId() const { return ets_classIdOf(ets_CID_ComplexVec); }

ets_ComplexVec& ets_ComplexVec::operator+=(const ets_ComplexVec& vecA) {
  checkSizes("ets_ComplexVec& ets_ComplexVec::operator+=( const ets_ComplexVec& vecA )", sizeE, vecA.sizeE);
  for (int32 i = 0; i < sizeE; ++i) data[i].re += vecA.data[i].re, data[i].im += vecA.data[i].im;
  return *this;
}

ets_ComplexVec& ets_ComplexVec::operator-=(const ets_ComplexVec& vecA) {
  checkSizes("ets_ComplexVec& ets_ComplexVec::operator-=( const ets_ComplexVec& vecA )", sizeE, vecA.sizeE);
  for (int32 i = 0; i < sizeE; ++i) data[i].re -= vecA.data[i].re, data[i].im -= vecA.data[i].im;
  return *this;
}

ets_ComplexVec& ets_ComplexVec::operator*=(const ebs_Complex& factorA) {
  // A copy: factorA may be one of this vector's elements, which the loop
  // changes before the elements after it are multiplied.
  const ebs_Complex factor(factorA);
  for (int32 i = 0; i < sizeE; ++i) data[i] = times(data[i], factor);
  return *this;
}

ets_ComplexVec& ets_ComplexVec::operator*=(float factorA) {
  for (int32 i = 0; i < sizeE; ++i) data[i].re *= factorA, data[i].im *= factorA;
  return *this;
}

ets_ComplexVec ets_ComplexVec::operator+(const ets_ComplexVec& vecA) const {
  checkSizes("ets_ComplexVec ets_ComplexVec::operator+( const ets_ComplexVec& vecA ) const", sizeE, vecA.sizeE);
  ets_ComplexVec result(*this);
  return result += vecA;
}

ets_ComplexVec ets_ComplexVec::operator-(const ets_ComplexVec& vecA) const {
  checkSizes("ets_ComplexVec ets_ComplexVec::operator-( const ets_ComplexVec& vecA ) const", sizeE, vecA.sizeE);
  ets_ComplexVec result(*this);
  return result -= vecA;
}

ets_ComplexVec ets_ComplexVec::operator-() const {
  ets_ComplexVec result(*this);
  for (int32 i = 0; i < result.sizeE; ++i) result.data[i] = ebs_Complex(-data[i].re, -data[i].im);
  return result;
}

ets_ComplexVec ets_ComplexVec::operator*(float factorA) const {
  ets_ComplexVec result(*this);
  return result *= factorA;
}

ets_ComplexVec ets_ComplexVec::operator*(const ebs_Complex& factorA) const {
  ets_ComplexVec result(*this);
  return result *= factorA;
}

ets_ComplexVec operator*(const ebs_Complex& factorA, const ets_ComplexVec& vecA) { return vecA * factorA; }

ebs_Complex ets_ComplexVec::operator*(const ets_ComplexVec& vecA) const {
  checkSizes("ebs_Complex ets_ComplexVec::operator*( const ets_ComplexVec& vecA ) const", sizeE, vecA.sizeE);
  ebs_Complex sum;
  for (int32 i = 0; i < sizeE; ++i) {
    ebs_Complex p = times(data[i], vecA.data[i]);
    sum.re += p.re;
    sum.im += p.im;
  }
  return sum;
}

namespace {

// re^2 + im^2 per element in float, summed in double.
double floatSquares(const ebs_Complex* dataA, int32 sizeA) {
  double sum = 0;
  for (int32 i = 0; i < sizeA; ++i) sum += static_cast<double>(dataA[i].re * dataA[i].re + dataA[i].im * dataA[i].im);
  return sum;
}

// Finite parts, not all 0, whose float squares left the float range (the
// sum is infinite) or fell below its normal values (0 or inexact).
bool sumSquaresFailed(const ebs_Complex* dataA, int32 sizeA, double sumA) {
  if (!std::isinf(sumA) && !(sumA < FLT_MIN)) return false;
  bool nonZero = false;
  for (int32 i = 0; i < sizeA; ++i) {
    if (!std::isfinite(dataA[i].re) || !std::isfinite(dataA[i].im)) return false;
    if (dataA[i].re != 0 || dataA[i].im != 0) nonZero = true;
  }
  return nonZero;
}

}  // namespace

// Parts beyond about 1.8e19 gave an infinite norm, and parts below about
// 1e-19 a zero or inexact one: only for those the squares are taken in double.
double ets_ComplexVec::sqrNorm() const {
  double sum = floatSquares(data, sizeE);
  if (sumSquaresFailed(data, sizeE, sum)) {
    sum = 0;
    for (int32 i = 0; i < sizeE; ++i) {
      sum += static_cast<double>(data[i].re) * data[i].re + static_cast<double>(data[i].im) * data[i].im;
    }
  }
  return sum;
}

// Unscaled, a vector of huge parts (an infinite norm) came out all zeros and
// one of tiny parts (a zero norm) was left as it was: such a vector is first
// divided by its largest part.
void ets_ComplexVec::normalize() {
  double sum = floatSquares(data, sizeE);
  if (sumSquaresFailed(data, sizeE, sum)) {
    float largest = 0;
    for (int32 i = 0; i < sizeE; ++i) largest = std::fmax(largest, std::fmax(std::fabs(data[i].re), std::fabs(data[i].im)));
    for (int32 i = 0; i < sizeE; ++i) {
      data[i].re /= largest;
      data[i].im /= largest;
    }
    sum = floatSquares(data, sizeE);
  }
  float norm = static_cast<float>(std::sqrt(sum));
  if (norm == 0) return;
  float factor = 1.0f / norm;
  *this *= factor;
}
