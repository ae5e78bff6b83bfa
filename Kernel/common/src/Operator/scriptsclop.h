// vop_ScriptSclOp: a scalar operator written as an expression in "x" (sums,
// products, unary signs, parentheses, abs asin acos atan sin cos tan sqrt
// exp log pow max min and PI), parsed afresh by every map call while it
// computes, in double, left to right; the result is rounded to float. Chains
// of "*" and "/" group to the RIGHT (8/4/2 is 4) and a unary minus takes the
// whole product after it: stored models rely on both. Bad text raises
// ert_Error with the parser's position; nesting deeper than kMaxNesting
// raises instead of exhausting the stack. Math faults give inf or NaN
// without an error. map only reads the text: concurrent maps are fine.
#ifndef KERNEL_COMMON_SRC_OPERATOR_SCRIPTSCLOP_H_
#define KERNEL_COMMON_SRC_OPERATOR_SCRIPTSCLOP_H_

#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Tensor/doublevec.h"
#include "Kernel/common/src/Tensor/scalarmap.h"

class vop_ScriptSclOp : public ets_ScalarOperator {
 public:
  // Products, signs and parentheses nested deeper than this are refused.
  static const int32 kMaxNesting = 1000;

  vop_ScriptSclOp() {}
  explicit vop_ScriptSclOp(const char* textA) : stringE(textA) {}
  // A script operator, or a boxed string (ebs_StringObj) giving the text.
  explicit vop_ScriptSclOp(const ebs_Object& objectA);
  vop_ScriptSclOp(const vop_ScriptSclOp& opA);
  ~vop_ScriptSclOp() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // "{ string = "..." }", or the unquoted "{ ... }" whose blanks and "#"
  // comments are dropped; a stream ending before "}" raises.
  esm_InStream& read(esm_InStream& inA) override;
  // Empties the text.
  void free() override { stringE = ""; }

  ets_ScalarOperator& operator=(const ets_ScalarOperator& opA) override;
  float map(float valA) const override;
  virtual vop_ScriptSclOp& operator=(const vop_ScriptSclOp& opA);

  const ebs_String& string() const { return stringE; }
  void string(const char* textA) { stringE = textA; }

  // The parser's rules, each advancing *sA past what it reads: a sum, a
  // product with its operands, a sum in parentheses, an argument list.
  static double parseHigh(const char** sA, double xA);
  static double parseLow(const char** sA, double xA);
  static double parseBlock(const char** sA, double xA);
  static ets_DoubleVec parseVec(const char** sA, double xA);

 private:
  ebs_String stringE;
};

#endif  // KERNEL_COMMON_SRC_OPERATOR_SCRIPTSCLOP_H_
