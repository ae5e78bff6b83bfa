// The small value types without a class tag: complex numbers, pixels and UV
// pairs, the dot products, the time value's arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/complex.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"

namespace {

using fa_test::bytesOf;
using fa_test::errorOf;

template <class Value>
std::string formOf(const Value& valueA, esm_IOType typeA) {
  esm_OutMemStream out(typeA);
  valueA.write(out);
  return bytesOf(out);
}

template <class Value>
Value fromForm(const std::string& textA, esm_IOType typeA) {
  esm_InMemStream in(textA.data(), static_cast<int64>(textA.size()), typeA);
  Value value;
  value.read(in);
  return value;
}

class SmallValues : public fa_test::ScratchDir {
 protected:
  static void SetUpTestSuite() { ebs_init(); }
};

TEST_F(SmallValues, ComplexForms) {
  struct Row {
    float re, im;
    const char* text;
  } rows[] = {{1.5f, -2.0f, "( 1.5 + i-2 )"}, {0, 0, "( 0 + i0 )"}, {1e-07f, 2.5e+10f, "( 1e-07 + i2.5e+10 )"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(row.text, formOf(ebs_Complex(row.re, row.im), esm_IO_ASCII));
    ebs_Complex back = fromForm<ebs_Complex>(row.text, esm_IO_ASCII);
    EXPECT_EQ(row.re, back.re);
    EXPECT_EQ(row.im, back.im);
  }
  ebs_Complex spaced = fromForm<ebs_Complex>("(1.5 + i -2)", esm_IO_ASCII);
  EXPECT_EQ(1.5f, spaced.re);
  EXPECT_EQ(-2.0f, spaced.im);
  for (const char* bad : {"( 1.5 +i-2 )", "( 1.5 - i2 )", "1.5 + i2 )", "( 1.5 + i2"}) {
    SCOPED_TRACE(bad);
    EXPECT_NE("(no error)", errorOf([&] { fromForm<ebs_Complex>(bad, esm_IO_ASCII); }));
  }
  EXPECT_EQ(std::string("\x00\x00\x80\x3F\x00\x00\x00\x40", 8), formOf(ebs_Complex(1, 2), esm_IO_BINARY));
  EXPECT_NE("(no error)", errorOf([] { fromForm<ebs_Complex>(std::string("\x00\x00\x80\x3F\x00", 5), esm_IO_BINARY); }));

  ebs_Complex saved(-0.25f, 3e5f), loaded;
  saved.save((dir + "c.txt").c_str(), esm_IO_ASCII);
  loaded.load((dir + "c.txt").c_str());
  EXPECT_EQ(saved.re, loaded.re);
  EXPECT_EQ(saved.im, loaded.im);
}

TEST_F(SmallValues, ComplexArithmeticAndPolar) {
  ebs_Complex q = ebs_Complex(3, 4) / ebs_Complex(1, 2);
  EXPECT_FLOAT_EQ(2.2f, q.re);
  EXPECT_FLOAT_EQ(-0.4f, q.im);
  ebs_Complex z(1, 1);
  z /= ebs_Complex(0, 0);
  EXPECT_FALSE(std::isfinite(z.re));
  EXPECT_FALSE(std::isfinite(z.im));

  ebs_Complex quarter(ebs_AbsPhase(2, ebs_Phase(16384)));
  EXPECT_NEAR(0, quarter.re, 1e-4);
  EXPECT_NEAR(2, quarter.im, 1e-4);
  ebs_Complex zero(ebs_AbsPhase(2, ebs_Phase(0)));
  EXPECT_NEAR(2, zero.re, 1e-4);
  EXPECT_NEAR(0, zero.im, 1e-4);
  EXPECT_EQ(16384, ebs_Phase(ebs_Complex(0, 1)).code);
  EXPECT_EQ(32768, ebs_Phase(ebs_Complex(-1, 0)).code);
  EXPECT_EQ(0, ebs_Phase(ebs_Complex(0, 0)).code);
}

}  // namespace
