#include "Kernel/common/src/Operator/logitsclop.h"

#include <cmath>

#include "Kernel/common/src/Operator/op_internal.h"

using vop_internal::isText;
using vop_internal::readHead;
using vop_internal::writeField;
using vop_internal::writeHead;

namespace {

const int32 kVersion = 100;

// The key (text only, optional) and its value.
void readOptional(esm_InStream& inA, const char* keyA, float& valueA) {
  if (isText(inA) && !inA.match(keyA)) return;
  inA.read(valueA);
}

}  // namespace

VOP_COMMON_MEMBERS(vop_LogitSclOp, ets_ScalarOperator, vop_CID_LogitSclOp)

vop_LogitSclOp::vop_LogitSclOp(float factorA, float offsetA, float minOutA, float maxOutA)
    : factorE(factorA), offsetE(offsetA), minOutE(minOutA), maxOutE(maxOutA) {}

vop_LogitSclOp& vop_LogitSclOp::operator=(const vop_LogitSclOp& opA) {
  if (this == &opA) return *this;
  ets_ScalarOperator::operator=(static_cast<const ets_ScalarOperator&>(opA));
  factorE = opA.factorE;
  offsetE = opA.offsetE;
  minOutE = opA.minOutE;
  maxOutE = opA.maxOutE;
  return *this;
}

void vop_LogitSclOp::reset() {
  factorE = 1.0f;
  offsetE = 0.0f;
  minOutE = 0.0f;
  maxOutE = 1.0f;
}

esm_OutStream& vop_LogitSclOp::write(esm_OutStream& outA) const {
  writeHead(*this, outA, kVersion);
  writeField(outA, "factor =  ", [&] { outA.write(factorE); });
  writeField(outA, "offset =  ", [&] { outA.write(offsetE); });
  writeField(outA, "min out = ", [&] { outA.write(minOutE); });
  writeField(outA, "max out = ", [&] { outA.write(maxOutE); });
  return outA;
}

esm_InStream& vop_LogitSclOp::read(esm_InStream& inA) {
  readHead(*this, inA, kVersion);
  float factor = factorE, offset = offsetE, minOut = minOutE, maxOut = maxOutE;
  readOptional(inA, "factor =", factor);
  readOptional(inA, "offset =", offset);
  readOptional(inA, "min out =", minOut);
  readOptional(inA, "max out =", maxOut);
  // Values for which map gives no number or an infinite one: a bound that
  // is not finite (every result), an offset that is no number (every
  // result), and a factor that is not finite (0 times it is no number).
  // An infinite offset is taken: it saturates the curve at a bound.
  const auto refuse = [](const char* nameA, float valueA) {
    throw ert_Error("esm_InStream& vop_LogitSclOp::read( esm_InStream& inA ):\n%s %g gives results that are not finite",
                    nameA, static_cast<double>(valueA));
  };
  if (!std::isfinite(factor)) refuse("factor", factor);
  if (std::isnan(offset)) refuse("offset", offset);
  if (!std::isfinite(minOut)) refuse("min out", minOut);
  if (!std::isfinite(maxOut)) refuse("max out", maxOut);
  factorE = factor;
  offsetE = offset;
  minOutE = minOut;
  maxOutE = maxOut;
  return inA;
}

float vop_LogitSclOp::map(float valA) const {
  float a = valA * factorE + offsetE;
  // A product past the float range meeting an infinite offset of the other
  // sign is no number in float; in double it is that offset.
  const double wide = std::isnan(a) ? static_cast<double>(valA) * factorE + offsetE : static_cast<double>(a);
  double s;
  if (wide > 0.0) {
    double e = std::exp(-wide);
    s = (1.0 - e) / (1.0 + e);
  } else {
    double e = std::exp(wide);
    s = (e - 1.0) / (e + 1.0);
  }
  float range = maxOutE - minOutE;
  // Finite bounds more than the float range apart: the float difference
  // overflowed, and at the lower end inf * 0 made the result NaN.
  const double wideRange = std::isinf(range) ? static_cast<double>(maxOutE) - minOutE : static_cast<double>(range);
  return static_cast<float>(static_cast<double>(minOutE) + wideRange * 0.5 * (1.0 + s));
}
