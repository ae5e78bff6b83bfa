#include "Kernel/common/src/Basic/complex.h"

#include "Kernel/common/src/Basic/valuefile_internal.h"

#include <cfloat>
#include <cmath>

ebs_Complex::ebs_Complex(const ebs_AbsPhase& valueA)
    : re(valueA.abs * ebs_cosOfPhaseCode(valueA.phase)), im(valueA.abs * ebs_sinOfPhaseCode(valueA.phase)) {}

ebs_Phase::ebs_Phase(const ebs_Complex& valueA) : code(ebs_phaseCode(valueA.re, valueA.im).code) {}

float ebs_magnitude(const ebs_Complex& valueA) {
  double re = valueA.re;
  double im = valueA.im;
  return static_cast<float>(std::sqrt(re * re + im * im));
}

ebs_Complex operator/(const ebs_Complex& aA, const ebs_Complex& bA) {
  // Stored results depend on this order of single-precision operations.
  const float sum = bA.im * bA.im + bA.re * bA.re;
  float r = 1.0f / sum;
  const ebs_Complex q((bA.im * aA.im + bA.re * aA.re) * r, (bA.re * aA.im - bA.im * aA.re) * r);
  // Where a step of that order leaves the normal float range (the squares of
  // a divisor past about 1e+-19 overflow or underflow, a numerator's products
  // overflow) it gave inf or NaN, even for a number over itself. The same
  // order is then taken in double, whose range holds every square and product
  // of floats: the quotient to within a rounding, inf only where the quotient
  // itself passes the float range. A zero divisor keeps the order's IEEE
  // result.
  const bool exact = sum >= FLT_MIN && r >= FLT_MIN && std::isfinite(q.re) && std::isfinite(q.im);
  if (exact || (bA.re == 0.0f && bA.im == 0.0f)) return q;
  const double bre = bA.re, bim = bA.im, are = aA.re, aim = aA.im;
  const double wide = 1.0 / (bim * bim + bre * bre);
  return ebs_Complex(static_cast<float>((bim * aim + bre * are) * wide), static_cast<float>((bre * aim - bim * are) * wide));
}

ebs_Complex& ebs_Complex::operator/=(const ebs_Complex& bA) {
  *this = *this / bA;
  return *this;
}

esm_OutStream& ebs_Complex::write(esm_OutStream& outA) const {
  if (outA.ioType() == esm_IO_ASCII) {
    outA.write("( ");
    outA.write(re);
    outA.write(" + i");
    outA.write(im);
    outA.write(" )");
    return outA;
  }
  outA.write(re);
  outA.write(im);
  return outA;
}

esm_InStream& ebs_Complex::read(esm_InStream& inA) {
  if (inA.ioType() == esm_IO_ASCII) {
    inA.expect("(");
    inA.read(re);
    inA.expect("+ i");
    inA.read(im);
    inA.expect(")");
    return inA;
  }
  inA.read(re);
  inA.read(im);
  return inA;
}

void ebs_Complex::save(const char* fileA, esm_IOType ioTypeA) const { ebs_saveValue(*this, fileA, ioTypeA); }

// Two floats in binary: 8 bytes.
void ebs_Complex::load(const char* fileA) { ebs_loadFixedValue(*this, fileA, 8); }

esm_OutStream& operator<<(esm_OutStream& outA, const ebs_Complex& valueA) { return valueA.write(outA); }

esm_InStream& operator>>(esm_InStream& inA, ebs_Complex& valueA) { return valueA.read(inA); }
