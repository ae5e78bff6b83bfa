#include "Kernel/common/src/Operator/linintersclop.h"

#include <cmath>
#include <vector>

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Operator/op_internal.h"

using vop_internal::isText;
using vop_internal::readHead;
using vop_internal::writeHead;

namespace {

const int32 kVersion = 100;

void checkLengths(const ebs_FloatArr& inArrA, const ebs_FloatArr& outArrA, const char* signatureA) {
  if (inArrA.size() != outArrA.size()) {
    throw ert_Error("%s:\ninput array size (%i) differs from output array size (%i)", signatureA, inArrA.size(),
                    outArrA.size());
  }
}

void fill(ebs_FloatArr& arrA, const std::vector<float>& valuesA) {
  arrA.size(static_cast<int32>(valuesA.size()));
  for (int32 i = 0; i < arrA.size(); ++i) arrA[i] = valuesA[static_cast<size_t>(i)];
}

}  // namespace

VOP_COMMON_MEMBERS(vop_LinInterpSclOp, ets_ScalarOperator, vop_CID_LinInterpSclOp)

vop_LinInterpSclOp::vop_LinInterpSclOp(const ebs_FloatArr& inArrA, const ebs_FloatArr& outArrA) {
  // A table of unequal arrays would let map read past the shorter one.
  checkLengths(inArrA, outArrA,
               "vop_LinInterpSclOp::vop_LinInterpSclOp( const ebs_FloatArr& inArrA, const ebs_FloatArr& outArrA )");
  inArrE = inArrA;
  outArrE = outArrA;
}

vop_LinInterpSclOp& vop_LinInterpSclOp::operator=(const vop_LinInterpSclOp& opA) {
  if (this == &opA) return *this;
  ets_ScalarOperator::operator=(static_cast<const ets_ScalarOperator&>(opA));
  inArrE = opA.inArrE;
  outArrE = opA.outArrE;
  return *this;
}

esm_OutStream& vop_LinInterpSclOp::write(esm_OutStream& outA) const {
  writeHead(*this, outA, kVersion);
  if (!isText(outA)) {
    inArrE.write(outA);
    outArrE.write(outA);
    return outA;
  }
  outA.write("size = ");
  outA.write(inArrE.size());
  outA.newLine();
  for (int32 i = 0; i < inArrE.size(); ++i) {
    outA.write(inArrE[i]);
    outA.write(" --> ");
    outA.write(outArrE[i]);
    outA.newLine();
  }
  return outA;
}

esm_InStream& vop_LinInterpSclOp::read(esm_InStream& inA) {
  static const char* const kSignature = "esm_InStream& vop_LinInterpSclOp::read( esm_InStream& inA )";
  readHead(*this, inA, kVersion);
  ebs_FloatArr inArr;
  ebs_FloatArr outArr;
  if (!isText(inA)) {
    inArr.read(inA);
    outArr.read(inA);
    checkLengths(inArr, outArr, kSignature);
  } else {
    // The points are collected first: a count or a list is only believed as
    // far as the stream really holds points (a cut stream fails at its
    // missing "-->").
    std::vector<float> ins;
    std::vector<float> outs;
    auto readPoint = [&] {
      float x = 0.0f;
      float y = 0.0f;
      inA.read(x);
      inA.expect("-->");
      inA.read(y);
      ins.push_back(x);
      outs.push_back(y);
    };
    if (inA.match("size =")) {
      int32 n = 0;
      inA.read(n);
      if (n < 0) inA.parseError("%s:\nnegative point count %i", kSignature, n);
      for (int32 i = 0; i < n; ++i) readPoint();
    } else {
      inA.expect("{");
      while (!inA.match("}")) readPoint();
    }
    fill(inArr, ins);
    fill(outArr, outs);
  }
  inArrE = inArr;
  outArrE = outArr;
  return inA;
}

void vop_LinInterpSclOp::sort() {
  ebs_FloatArr sortedIn;
  ebs_IntArr order = sortedIn.sortWithIndex(inArrE, 0);
  ebs_FloatArr sortedOut;
  sortedOut.reorder(outArrE, order);
  inArrE = sortedIn;
  outArrE = sortedOut;
}

float vop_LinInterpSclOp::map(float valA) const {
  const int32 n = inArrE.size();
  if (n == 0) return 0.0f;
  if (n == 1) return outArrE[0];
  // The largest index whose input is at most valA, by power-of-two steps; a
  // NaN never compares, so it stays at 0.
  int32 step = 1;
  while (step <= (n - 1) / 2) step *= 2;
  int32 idx = 0;
  for (; step > 0; step >>= 1) {
    int32 candidate = idx | step;
    if (candidate > n - 1) candidate = n - 1;
    if (valA >= inArrE[candidate]) idx = candidate;
  }
  if (idx == n - 1) return outArrE[n - 1];
  if (!(valA > inArrE[idx])) return outArrE[idx];
  float dx = inArrE[idx + 1] - inArrE[idx];
  if (!(dx > 0.0f)) return outArrE[idx];
  float t = (valA - inArrE[idx]) / dx;
  if (std::isinf(dx)) {
    // Finite inputs more than the float range apart: their float difference
    // and the value's distance overflowed and t came out inf / inf, NaN.
    t = static_cast<float>((static_cast<double>(valA) - inArrE[idx]) /
                           (static_cast<double>(inArrE[idx + 1]) - inArrE[idx]));
  }
  float far = outArrE[idx + 1] * t;
  return static_cast<float>(static_cast<double>(outArrE[idx]) * (1.0 - static_cast<double>(t)) +
                            static_cast<double>(far));
}
