#include "Kernel/common/src/Tensor/line.h"

#include <cmath>

#include "Kernel/common/src/Tensor/tensor_internal.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

double ets_Line::intersect(const ets_Line& lineA) const {
  ets_Double2DVec normal(-lineA.direction.y, lineA.direction.x);
  double den = direction * normal;
  double num = (lineA.start - start) * normal;
  // 2^-128 * (1 + 2^-24 + 2^-48): below it the lines count as parallel.
  if (!(std::fabs(den) >= 2.938736052218037e-39)) return kParallel;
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
