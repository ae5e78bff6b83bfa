// The script operator's grammar on the deciding cases (right-grouped
// products, the unary minus over a whole product, numbers, names), its
// error texts with their positions, the nesting limit, both text forms and
// the boxed-string assignment. Random expressions against a Python
// evaluator of the same grammar are in script_crosscheck_test.py.
#include "Kernel/common/src/Operator/scriptsclop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/Operator/testing/op_test_util.h"

namespace {

using vop_test::err;
using vop_test::errorOf;
using vop_test::formOf;

class ScriptOperator : public vop_test::OperatorTest {};

const float kInf = std::numeric_limits<float>::infinity();

TEST_F(ScriptOperator, Values) {
  const std::string longFraction = "0." + std::string(304, '0') + "5*1e305";
  // Literals whose digits run past the double range but whose exponent
  // brings them back into it.
  const std::string longWhole = "1" + std::string(400, '0') + "e-400";
  const std::string longWholeBig = "25" + std::string(400, '0') + "e-400";
  const std::string tinyFraction = "0." + std::string(400, '0') + "5e401";
  struct Case {
    const char* text;
    float x;
    float expected;
  };
  const Case cases[] = {
      {"8/4/2", 0, 4},         {"2/2*4", 0, 0.25f},     {"1-2-3", 0, -4},       {"-8/4/2", 0, -4},
      {"2+3*4", 0, 14},        {"2*-3", 0, -6},         {"--x", 1.25f, 1.25f},  {" \t x \r\n", -7, -7},
      {"PI", 0, 3.1415927f},   {"pow(2, 10)", 0, 1024}, {"max(3)", 0, 3},       {"max(1, x, 3)", 5, 5},
      {"min(4,x , 3)", 5, 3},  {"1.5e2", 0, 150},       {"2.e1", 0, 20},        {"2e", 0, 2},
      {"2e-", 0, 2},           {"007", 0, 7},           {"1e400", 0, kInf},     {"1/0", 0, kInf},
      {"log(0)", 0, -kInf},    {"abs(-x)", 2, 2},       {"sqrt(x)*sqrt(x)", 4, 4},
      {"exp(0)+cos(0)+sin(0)+tan(0)+atan(0)+asin(0)+acos(1)", 0, 2},
      {"-x*2+1", 3, -5},       {"+x", 3, 3},            {"2*(1+x)", 1, 4},
      // A unary minus takes the whole product: -2*3 - 1 groups as -(2*3) - 1.
      {"-2*3-1", 0, -7},
      // Fractions longer than any double carries stay finite.
      {"1.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000001",
       0, 1},
      {"0e400", 0, 0},
      // Every fraction digit a double can carry counts, beyond 300 too.
      {longFraction.c_str(), 0, 5},
      {longWhole.c_str(), 0, 1},
      {longWholeBig.c_str(), 0, 25},
      {tinyFraction.c_str(), 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    float got = vop_ScriptSclOp(c.text).map(c.x);
    EXPECT_EQ(c.expected, got);
  }
  EXPECT_TRUE(std::isnan(vop_ScriptSclOp("sqrt(-1)").map(0)));
}

TEST_F(ScriptOperator, ErrorTextsAndPositions) {
  const std::string low = "double vop_ScriptSclOp::parseLow( const char** sA, double xA ):\n";
  const std::string high = "double vop_ScriptSclOp::parseHigh( const char** sA, double xA ):\n";
  const std::string block = "double vop_ScriptSclOp::parseBlock( const char** sA, double xA ):\n";
  const std::string vec = "ets_DoubleVec vop_ScriptSclOp::parseVec( const char** sA, double xA ):\n";
  const std::string premature = "float vop_ScriptSclOp::map( float valA ) const:\nPremature completion of expression ";
  struct Case {
    const char* text;
    std::string message;
  };
  const Case cases[] = {
      {"", low + "parse error at position ''"},
      {"   ", low + "parse error at position ''"},
      {".5", low + "parse error at position '.5'"},
      {"Sin(x)", low + "parse error at position 'Sin(x)'"},
      {"X", low + "parse error at position 'X'"},
      {"pi", low + "parse error at position 'pi'"},
      {"max()", low + "parse error at position ')'"},
      {"1+", low + "parse error at position ''"},
      {"pow(2)+1", low + "parse error at position '+1'\npow requires two arguments\n"},
      {"pow(1,2,3)", low + "parse error at position ''\npow requires two arguments\n"},
      {"sin x", block + "parse error at position 'x'\n'(' expected\n"},
      {"sinh(x)", block + "parse error at position 'h(x)'\n'(' expected\n"},
      {"sin(x", block + "parse error at position ''\n')' expected\n"},
      {"(1", block + "parse error at position ''\n')' expected\n"},
      {"max(1,2", vec + "parse error at position ''\n')' expected\n"},
      {"min 1", vec + "parse error at position '1'\n'(' expected\n"},
      {"2 3", high + "invalid termination at position '3'"},
      {"2x", high + "invalid termination at position 'x'"},
      {"1.2.3", high + "invalid termination at position '.3'"},
      {"2)", premature + "'2)' at ')'.\nPossibly a closing bracket is missing."},
      {"1,2", premature + "'1,2' at ',2'.\nPossibly a closing bracket is missing."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ("ert_Error " + c.message, errorOf([&] { vop_ScriptSclOp(c.text).map(1); }));
  }
}

TEST_F(ScriptOperator, NestingIsLimited) {
  std::string fine(vop_ScriptSclOp::kMaxNesting - 1, '(');
  fine += "x" + std::string(vop_ScriptSclOp::kMaxNesting - 1, ')');
  EXPECT_EQ(2.0f, vop_ScriptSclOp(fine.c_str()).map(2));
  std::string products = "x";
  for (int i = 0; i < vop_ScriptSclOp::kMaxNesting - 1; ++i) products += "*1";
  EXPECT_EQ(3.0f, vop_ScriptSclOp(products.c_str()).map(3));
  // One more level, and long chains of every kind, are refused.
  const std::string tooDeep[] = {std::string(vop_ScriptSclOp::kMaxNesting + 1, '(') + "x", products + "*1",
                                 std::string(100000, '-') + "x"};
  for (const std::string& text : tooDeep) {
    std::string error = errorOf([&] { vop_ScriptSclOp(text.c_str()).map(1); });
    EXPECT_EQ(0u, error.find("ert_Error double vop_ScriptSclOp::parseLow( const char** sA, double xA ):\nexpression "
                             "nested too deeply at position '"))
        << error.substr(0, 200);
  }
  // The limit is per call: the operator still works afterwards.
  EXPECT_EQ(4.0f, vop_ScriptSclOp("x*x").map(2));
}

TEST_F(ScriptOperator, TextFormsAndAssignment) {
  vop_ScriptSclOp op("2 * x + 1");
  EXPECT_EQ("vop_ScriptSclOp 1.00\n{\n\tstring = \"2 * x + 1\"\n}\n", formOf(op));
  // A script of several lines keeps them as they are: the block's
  // indentation after each line end is no part of it (it was, and grew by a
  // tab on every round through the text form).
  vop_ScriptSclOp lines("2 * x\n\t+ 1\n");
  EXPECT_EQ("vop_ScriptSclOp 1.00\n{\n\tstring = \"2 * x\n\t+ 1\n\"\n}\n", formOf(lines));
  vop_ScriptSclOp back;
  back.readFromString(formOf(lines).c_str());
  EXPECT_STREQ("2 * x\n\t+ 1\n", back.string().cStr());
  op.readFromString("vop_ScriptSclOp 1.00\n{\n  2 * x # twice the input\n}\n");
  EXPECT_EQ(std::string("2*x"), op.string().cStr());
  op.readFromString("vop_ScriptSclOp 1.00\n{ 2 3 }\n");
  EXPECT_EQ(std::string("23"), op.string().cStr());
  op.readFromString("vop_ScriptSclOp 1.00\n{ string = \"x - 1\" }\n");
  EXPECT_EQ(std::string("x - 1"), op.string().cStr());
  // The unquoted form cut before its "}" raises instead of running on.
  EXPECT_NE(std::string::npos,
            errorOf([&] { op.readFromString("vop_ScriptSclOp 1.00\n{ 2*x\n"); }).find("end of data before '}'"));
  EXPECT_NE("(no error)", errorOf([&] { op.readFromString("vop_ScriptSclOp 1.00\n{ string = \"x\"\n"); }));

  op = ebs_StringObj("x*x");
  EXPECT_EQ(9.0f, op.map(3));
  vop_ScriptSclOp fromBox(static_cast<const ebs_Object&>(ebs_StringObj("x+1")));
  EXPECT_EQ(4.0f, fromBox.map(3));
  EXPECT_EQ(err("ebs_Object& vop_ScriptSclOp::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'ets_FloatVec&' into 'vop_ScriptSclOp&'"),
            errorOf([&] { static_cast<ebs_Object&>(op) = vop_test::vecOf({1}); }));
  op.free();
  EXPECT_EQ(0, op.string().length);
}

// A script holding a zero byte: the text is kept only up to its first zero,
// so "x<0>+1" read or given that way was cut to "x" without an error.
TEST_F(ScriptOperator, ZeroBytesInsideTheScriptAreRefused) {
  const auto withZero = [](const char* beforeA, const char* afterA) {
    ebs_String text(beforeA);
    text += '\0';
    text += afterA;
    return text;
  };
  struct Case {
    const char* name;
    ebs_String form;
  };
  const Case cases[] = {
      {"unquoted", withZero("vop_ScriptSclOp 1.00\n{ x", "+1 }\n")},
      {"quoted", withZero("vop_ScriptSclOp 1.00\n{ string = \"x", "+1\" }\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vop_ScriptSclOp op("2*x");
    EXPECT_NE(std::string::npos, errorOf([&] { op.readFromString(c.form); }).find("holds a zero byte"));
    EXPECT_EQ(std::string("2*x"), op.string().cStr());
  }
  vop_ScriptSclOp op("2*x");
  EXPECT_NE(std::string::npos, errorOf([&] { op = ebs_StringObj(withZero("x", "+1")); }).find("holds a zero byte"));
  EXPECT_EQ(std::string("2*x"), op.string().cStr());
  // A comment may hold anything: it is dropped.
  op.readFromString(withZero("vop_ScriptSclOp 1.00\n{ x # a", "b\n+1 }\n"));
  EXPECT_EQ(std::string("x+1"), op.string().cStr());
}

}  // namespace
