#include "Kernel/common/src/Tensor/line.h"

#include <cmath>

#include "Kernel/common/src/Tensor/tensor_internal.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

// The binary exponent of a vector's largest magnitude (0 for the zero vector).
int exponentOf(const ets_Double2DVec& vecA) {
  int exponent = 0;
  std::frexp(std::fmax(std::fabs(vecA.x), std::fabs(vecA.y)), &exponent);
  return exponent;
}

bool isFinite(const ets_Double2DVec& vecA) { return std::isfinite(vecA.x) && std::isfinite(vecA.y); }

// One axis's term of (to - from) * normal, a quarter of it: an axis whose
// difference overflows is formed from quarters of its ends.
double quarterTerm(double fromA, double toA, double normalA) {
  if (normalA == 0) return 0;
  double diff = toA - fromA;
  if (std::isfinite(diff)) return std::ldexp(diff * normalA, -2);
  return (std::ldexp(toA, -2) - std::ldexp(fromA, -2)) * normalA;
}

}  // namespace

double ets_Line::intersect(const ets_Line& lineA) const {
  ets_Double2DVec normal(-lineA.direction.y, lineA.direction.x);
  double den = direction * normal;
  double num = (lineA.start - start) * normal;
  int unitExponent = 0;
  int numExponent = 0;
  int denExponent = 0;
  bool scaled = false;
  if (!(std::isfinite(den) && std::isfinite(num)) && isFinite(start) && isFinite(direction) &&
      isFinite(lineA.start) && isFinite(lineA.direction)) {
    // Finite lines whose products overflowed: directions of 2^700 made den
    // infinite and t 0, a far start made num infinite. t does not change
    // with the other line's direction scaled and scales inversely with this
    // one's, so both are scaled by powers of two to a largest magnitude
    // near 1 and t scaled back.
    int otherExponent = exponentOf(lineA.direction);
    unitExponent = exponentOf(direction);
    normal = ets_Double2DVec(std::ldexp(normal.x, -otherExponent), std::ldexp(normal.y, -otherExponent));
    den = ets_Double2DVec(std::ldexp(direction.x, -unitExponent), std::ldexp(direction.y, -unitExponent)) * normal;
    num = (lineA.start - start) * normal;
    ets_Double2DVec diff = lineA.start - start;
    if (!isFinite(diff)) {
      // Starts whose difference overflows: infinity times a zero normal
      // gave NaN and an infinite difference an infinite t where t is
      // finite. An axis with a zero normal adds nothing; where an
      // overflowing one adds, num is formed at a quarter.
      bool farX = !std::isfinite(diff.x) && normal.x != 0;
      bool farY = !std::isfinite(diff.y) && normal.y != 0;
      if (farX || farY) {
        numExponent = 2;
        num = quarterTerm(start.x, lineA.start.x, normal.x) + quarterTerm(start.y, lineA.start.y, normal.y);
      } else {
        num = (normal.x == 0 ? 0.0 : diff.x * normal.x) + (normal.y == 0 ? 0.0 : diff.y * normal.y);
      }
    }
    // The threshold holds for the unscaled den: scaled directions of 2^100
    // fell below it where the lines cross at 2^960.
    denExponent = unitExponent + otherExponent;
    scaled = true;
  }
  // 2^-128 * (1 + 2^-24 + 2^-48): below it the lines count as parallel.
  if (!(std::fabs(std::ldexp(den, denExponent)) >= 2.938736052218037e-39)) return kParallel;
  if (scaled) {
    // The scaled quotient may pass the double range where t does not.
    int numBinary = 0;
    int denBinary = 0;
    double numFraction = std::frexp(num, &numBinary);
    double denFraction = std::frexp(den, &denBinary);
    return std::ldexp(numFraction / denFraction, numBinary - denBinary + numExponent - unitExponent);
  }
  return num / den;
}

const ebs_ClassId& ets_Line::classId() const { return ets_classIdOf(ets_CID_Line); }

esm_OutStream& ets_Line::write(esm_OutStream& outA) const {
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("start = ");
  start.write(outA);
  if (text) {
    outA.newLine();
    outA.write("direction = ");
  }
  direction.write(outA);
  if (text) outA.newLine();
  return outA;
}

esm_InStream& ets_Line::read(esm_InStream& inA) {
  bool text = inA.ioType() == esm_IO_ASCII;
  if (text) inA.expect("start = ");
  start.read(inA);
  if (text) inA.expect("direction = ");
  direction.read(inA);
  return inA;
}

void ets_Line::save(const char* fileA, esm_IOType ioTypeA) const { ets_internal::saveValue(*this, fileA, ioTypeA); }
void ets_Line::load(const char* fileA) { ets_internal::loadValue(*this, fileA); }
