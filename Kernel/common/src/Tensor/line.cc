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

}  // namespace

double ets_Line::intersect(const ets_Line& lineA) const {
  ets_Double2DVec normal(-lineA.direction.y, lineA.direction.x);
  double den = direction * normal;
  double num = (lineA.start - start) * normal;
  int unitExponent = 0;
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
  }
  // 2^-128 * (1 + 2^-24 + 2^-48): below it the lines count as parallel.
  if (!(std::fabs(den) >= 2.938736052218037e-39)) return kParallel;
  return std::ldexp(num / den, -unitExponent);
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
