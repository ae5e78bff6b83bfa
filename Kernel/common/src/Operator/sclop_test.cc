// The interpolation and logistic operators: the table walk (ends held,
// equal inputs, one and no point), the refused unequal tables, both text
// forms of the table, the logistic curve with its optional keys, and the
// linear scalar map with its braced form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Kernel/common/src/Operator/linintersclop.h"
#include "Kernel/common/src/Operator/linsclmap.h"
#include "Kernel/common/src/Operator/logitsclop.h"
#include "Kernel/common/src/Operator/testing/op_test_util.h"

namespace {

using vop_test::err;
using vop_test::errorOf;
using vop_test::formOf;
using vop_test::vecOf;

class ScalarOperators : public vop_test::OperatorTest {};

TEST_F(ScalarOperators, InterpolationHoldsEndsAndStepsAtEqualInputs) {
  struct Case {
    const char* name;
    ets_FloatVec in, out;
    float v, expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"below", vecOf({0, 10, 20}), vecOf({0, 1, 3}), -5, 0},
      {"first", vecOf({0, 10, 20}), vecOf({0, 1, 3}), 0, 0},
      {"inside", vecOf({0, 10, 20}), vecOf({0, 1, 3}), 5, 0.5f},
      {"sample", vecOf({0, 10, 20}), vecOf({0, 1, 3}), 10, 1},
      {"second span", vecOf({0, 10, 20}), vecOf({0, 1, 3}), 15, 2},
      {"last", vecOf({0, 10, 20}), vecOf({0, 1, 3}), 20, 3},
      {"above", vecOf({0, 10, 20}), vecOf({0, 1, 3}), 25, 3},
      {"nan gives first output", vecOf({0, 10, 20}), vecOf({7, 1, 3}), nan, 7},
      {"equal inputs, after", vecOf({0, 0, 10}), vecOf({0, 1, 2}), 5, 1.5f},
      {"equal inputs, at", vecOf({0, 0, 10}), vecOf({0, 1, 2}), 0, 1},
      {"one point", vecOf({4}), vecOf({9}), -100, 9},
      {"no point", vecOf({}), vecOf({}), 3, 0},
      // The power-of-two walk over a table whose length is no power of two.
      {"five points", vecOf({1, 2, 3, 4, 5}), vecOf({10, 20, 30, 40, 50}), 4.5f, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, vop_LinInterpSclOp(c.in, c.out).map(c.v));
  }
}

TEST_F(ScalarOperators, InterpolationRefusesTablesOfUnequalLength) {
  EXPECT_EQ(err("vop_LinInterpSclOp::vop_LinInterpSclOp( const ebs_FloatArr& inArrA, const ebs_FloatArr& outArrA "
                "):\ninput array size (2) differs from output array size (1)"),
            errorOf([] { vop_LinInterpSclOp(vecOf({0, 1}), vecOf({0})); }));
  vop_LinInterpSclOp op(vecOf({0, 1}), vecOf({5, 6}));
  // Binary: the two arrays as stored, one of them short.
  esm_OutMemStream out(esm_IO_BINARY);
  op.ebs_Object::write(out);
  out.write(int32(100));
  vecOf({0, 1, 2}).ebs_FloatArr::write(out);
  vecOf({0, 1}).ebs_FloatArr::write(out);
  esm_InMemStream in(out.data(), out.size(), esm_IO_BINARY);
  EXPECT_EQ(err("esm_InStream& vop_LinInterpSclOp::read( esm_InStream& inA ):\ninput array size (3) differs from "
                "output array size (2)"),
            errorOf([&] { op.read(in); }));
  EXPECT_NE(std::string::npos, errorOf([&] { op.readFromString("vop_LinInterpSclOp 1.00\nsize = -1\n"); })
                                   .find("negative point count -1"));
  EXPECT_EQ(2, op.inArr().size());
  EXPECT_EQ(6.0f, op.map(1));
}

TEST_F(ScalarOperators, InterpolationTextForms) {
  vop_LinInterpSclOp op(vecOf({0, 2.5f}), vecOf({-1, 1e6f}));
  EXPECT_EQ("vop_LinInterpSclOp 1.00\nsize = 2\n0 --> -1\n2.5 --> 1e+06\n", formOf(op));
  op.readFromString("vop_LinInterpSclOp 1.00\n{ 0-->1\n 1 --> 2 2-->4 }\n");
  EXPECT_EQ(3, op.inArr().size());
  EXPECT_EQ(3.0f, op.map(1.5f));
  op.readFromString("vop_LinInterpSclOp 1.00\nsize = 0\n");
  EXPECT_EQ(0, op.inArr().size());
  // A count larger than the points the stream holds fails at the missing
  // arrow instead of sizing for the count.
  EXPECT_NE("(no error)", errorOf([&] { op.readFromString("vop_LinInterpSclOp 1.00\nsize = 2000000000\n1 --> 2\n"); }));
  EXPECT_NE("(no error)", errorOf([&] { op.readFromString("vop_LinInterpSclOp 1.00\n{ 1 --> 2\n"); }));
  vop_LinInterpSclOp unsorted(vecOf({20, 0, 10}), vecOf({3, 0, 1}));
  unsorted.sort();
  EXPECT_EQ(2.0f, unsorted.map(15));
}

TEST_F(ScalarOperators, LogitCurveAndOptionalKeys) {
  vop_LogitSclOp defaults;
  EXPECT_EQ(0.5f, defaults.map(0));
  EXPECT_EQ(1.0f, defaults.map(100));
  EXPECT_EQ(0.0f, defaults.map(-100));
  EXPECT_TRUE(std::isnan(defaults.map(std::numeric_limits<float>::quiet_NaN())));
  EXPECT_EQ(0.0f, vop_LogitSclOp(2, -1, -1, 1).map(0.5f));
  // Against the plain logistic formula away from the saturation.
  vop_LogitSclOp op(0.75f, 0.25f, -3, 5);
  for (float v : {-4.0f, -0.5f, 0.0f, 0.3f, 2.0f}) {
    double a = static_cast<double>(v * 0.75f + 0.25f);
    EXPECT_NEAR(-3.0 + 8.0 / (1.0 + std::exp(-a)), op.map(v), 1e-5) << v;
  }
  EXPECT_EQ("vop_LogitSclOp 1.00\nfactor =  0.75\noffset =  0.25\nmin out = -3\nmax out = 5\n", formOf(op));
  vop_LogitSclOp partial;
  partial.readFromString("vop_LogitSclOp 1.00\nmax out = 4\n");
  EXPECT_EQ(1.0f, partial.factor());
  EXPECT_EQ(0.0f, partial.offset());
  EXPECT_EQ(0.0f, partial.minOut());
  EXPECT_EQ(4.0f, partial.maxOut());
  partial.reset();
  EXPECT_EQ(1.0f, partial.maxOut());
}

// Finite stored values more than the float range apart: the results lie
// between them as for any other table or bounds, never NaN or infinite.
TEST_F(ScalarOperators, FiniteValuesBeyondTheFloatRangeApart) {
  ebs_FloatArr ins;
  ins.size(2);
  ins[0] = -3e38f;
  ins[1] = 3e38f;
  ebs_FloatArr outs;
  outs.size(2);
  outs[0] = 0;
  outs[1] = 1;
  const vop_LinInterpSclOp table(ins, outs);
  const vop_LogitSclOp bounds(1, 0, -3e38f, 3e38f);
  struct Row {
    const ets_ScalarOperator& op;
    float in;
    float expected;
  } rows[] = {
      {table, 0, 0.5f},      {table, 1.5e38f, 0.75f}, {table, -1.5e38f, 0.25f},
      {bounds, -100, -3e38f}, {bounds, 0, 0},         {bounds, 100, 3e38f},
  };
  for (const Row& row : rows) EXPECT_EQ(row.expected, row.op.map(row.in)) << row.op.classId().name << " " << row.in;
}

// Stored logit values for which map gives no number or an infinite one
// (an infinite factor at an input of 0, an offset that is no number, bounds
// that are not finite) are refused in both forms, and the operator keeps
// what it held; an infinite offset only saturates the curve and reads.
TEST_F(ScalarOperators, LogitValuesThatGiveNoFiniteResultAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Row {
    vop_LogitSclOp op;
    const char* error;
  };
  const Row rows[] = {
      {vop_LogitSclOp(inf, 0, 0, 1), "factor inf"},    {vop_LogitSclOp(-inf, 2, 0, 1), "factor -inf"},
      {vop_LogitSclOp(nan, 0, 0, 1), "factor nan"},    {vop_LogitSclOp(1, nan, 0, 1), "offset nan"},
      {vop_LogitSclOp(1, 0, -inf, 1), "min out -inf"}, {vop_LogitSclOp(1, 0, 0, inf), "max out inf"},
      {vop_LogitSclOp(1, 0, nan, 1), "min out nan"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error);
    EXPECT_FALSE(std::isfinite(row.op.map(0.0f)));
    for (esm_IOType type : {esm_IO_BINARY, esm_IO_ASCII}) {
      vop_LogitSclOp back;
      EXPECT_EQ(err((std::string("esm_InStream& vop_LogitSclOp::read( esm_InStream& inA ):\n") + row.error +
                     " gives results that are not finite")
                        .c_str()),
                errorOf([&] { vop_test::readFrom(back, formOf(row.op, type), type); }));
      EXPECT_EQ(0.5f, back.map(0.0f));
    }
  }
  const vop_LogitSclOp saturated(1, inf, -2, 3);
  vop_LogitSclOp back;
  EXPECT_EQ("(no error)", errorOf([&] { vop_test::readFrom(back, formOf(saturated)); }));
  EXPECT_EQ(3.0f, back.map(-5.0f));
  // -5 times 1e38 passes the float range; against the offset inf the float
  // sum is no number, in double it is inf: the upper bound.
  EXPECT_EQ(3.0f, vop_LogitSclOp(1e38f, inf, -2, 3).map(-5.0f));
}

TEST_F(ScalarOperators, LinearScalarMap) {
  vop_LinSclMap map(vecOf({1, 2, 3}), 0.5f);
  EXPECT_EQ(6.5f, map.map(vecOf({1, 1, 1})));
  EXPECT_EQ(err("float vop_LinSclMap::map( const ets_FloatVec& vecA ) const:\ninput vector size (2) deviates from "
                "expected size (3)\n"),
            errorOf([&] { map.map(vecOf({1, 1})); }));
  EXPECT_EQ(0.0f, vop_LinSclMap().map(vecOf({})));
  EXPECT_NE("(no error)", errorOf([] { vop_LinSclMap().map(vecOf({1})); }));
  EXPECT_EQ("vop_LinSclMap 1.00\n{\n\tvec =  ets_FloatVec size = 3 ( 1, 2, 3 )\n\toffs = 0.5\n}\n", formOf(map));
  vop_LinSclMap read;
  read.readFromString("vop_LinSclMap 1.00\n{ offs = 1 vec = ets_FloatVec size = 1 ( 2 ) offs = 3 }\n");
  EXPECT_EQ(7.0f, read.map(vecOf({2})));
  EXPECT_NE(std::string::npos,
            errorOf([&] { read.readFromString("vop_LinSclMap 1.00\n{ offs = 1 weight = 2 }\n"); }).find("'}' expected"));
  EXPECT_NE("(no error)", errorOf([&] { read.readFromString("vop_LinSclMap 1.00\n{ offs = 1\n"); }));
}

}  // namespace
