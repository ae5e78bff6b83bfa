#include "Kernel/common/src/LearnedFeature/mclregsclmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Tensor/floatalt.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"

namespace {

using vlf_test::err;

class MclRegSclMapTest : public vlf_test::LearnedFeatureTest {};

ets_FloatVec floats(std::initializer_list<float> valuesA) {
  ets_FloatVec vec;
  vec.size(static_cast<int32>(valuesA.size()));
  int32 i = 0;
  for (float v : valuesA) vec[i++] = v;
  return vec;
}

// Order 2 with coefficients (1, 0, 0, 1): the input (2, 3) sums to 2 + 9.
vlf_MclRegSclMap squares() {
  vlf_MclRegSclMap m;
  m.orderE = 2;
  m.vecE = floats({1, 0, 0, 1});
  m.minOutE = -100.0f;
  m.maxOutE = 100.0f;
  return m;
}

TEST_F(MclRegSclMapTest, WorkedValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    bool useExp;
    float mapOffs, fixOffs, minOut, maxOut;
    ets_FloatVec input;
    float expected;
  };
  const Case cases[] = {
      {"polynomial", false, 0, 0, -100, 100, floats({2, 3}), 11.0f},
      {"exponential of 0", true, -11, 0, -100, 100, floats({2, 3}), 1.0f},
      {"fix offset", true, -11, 1, -100, 100, floats({2, 3}), 0.0f},
      {"crossed bounds give the upper", false, 0, 0, 5, 1, floats({2, 3}), 1.0f},
      {"clamped above", false, 0, 0, -100, 10, floats({2, 3}), 10.0f},
      {"NaN takes the lower bound", false, 0, 0, -7, 100, floats({nan, 3}), -7.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vlf_MclRegSclMap m = squares();
    m.useExpE = c.useExp;
    m.mapOffsE = c.mapOffs;
    m.fixOffsE = c.fixOffs;
    m.minOutE = c.minOut;
    m.maxOutE = c.maxOut;
    EXPECT_EQ(c.expected, m.map(c.input));
  }
  // The defaults map any vector to 0 (order 0, no coefficients).
  EXPECT_EQ(0.0f, vlf_MclRegSclMap().map(floats({1, 2, 3})));
  ets_FloatVec powers;
  squares().powerVec(floats({2, 3}), powers);
  EXPECT_EQ(floats({2, 4, 3, 9}), powers);
}

TEST_F(MclRegSclMapTest, SizesAndPreMapChecked) {
  const std::string sizeError =
      "float vlf_MclRegSclMap::fPrd( const ets_FloatVec& inVecA, const ets_FloatVec& refVecA ) const:\nrefVecA has "
      "incorrect size";
  EXPECT_EQ(err(sizeError), vlf_test::errorOf([] { squares().map(floats({2, 3, 4})); }));
  // 65536 elements of order 65536 wrap to 0 in 32 bits, matching no
  // coefficients at all; the product is formed in 64 bits.
  vlf_MclRegSclMap wide;
  wide.orderE = 65536;
  ets_FloatVec many;
  many.size(65536);
  many.fill(1.0f);
  EXPECT_EQ(err(sizeError), vlf_test::errorOf([&] { wide.map(many); }));
  // The power expansion: only a count beyond int32 is the map's refusal; a
  // negative one is the array's, and an empty input expands to nothing.
  struct Powers {
    int32 order, elements;
    const char* error;  // empty: no error, no powers
  };
  for (const Powers& c : {Powers{-1, 0, ""}, Powers{-1, 2, "negative size -2"},
                          Powers{65536, 65536, "order 65536 out of range"},
                          Powers{-1073741824, 3, "order -1073741824 out of range"}}) {
    SCOPED_TRACE(std::to_string(c.order) + " x " + std::to_string(c.elements));
    vlf_MclRegSclMap m;
    m.orderE = c.order;
    ets_FloatVec in, out;
    in.size(c.elements);
    in.fill(1.0f);
    std::string error = vlf_test::errorOf([&] { m.powerVec(in, out); });
    if (*c.error == 0) {
      EXPECT_EQ(error, "(no error)");
      EXPECT_EQ(out.size(), 0);
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }

  vlf_MclRegSclMap pre = squares();
  pre.preMapE.assign(floats({1}));  // an object, but no vector map
  EXPECT_EQ(err("float vlf_MclRegSclMap::map( const ets_FloatVec& vecA ) const:\npre map is no vector map"),
            vlf_test::errorOf([&] { pre.map(floats({2, 3})); }));
  // The identity as a vector map leaves the worked value.
  ets_FloatAlt identity;
  identity.setIdentity(2);
  pre.preMapE.assign(identity);
  EXPECT_EQ(11.0f, pre.map(floats({2, 3})));
}

// The result is clamped to the upper bound last: a stored bound that is no
// number, or minus infinity, would be every result, and is refused in both
// forms (plus infinity reads: finite results pass it). The writer refuses it
// too, before it writes anything: unmended, it wrote a map no read gave back.
TEST_F(MclRegSclMapTest, UpperBoundThatWouldBeEveryResultIsRefused) {
  for (float bound : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}) {
    vlf_MclRegSclMap m = squares();
    m.maxOutE = bound;
    EXPECT_FALSE(std::isfinite(m.map(floats({2, 3}))));
    const std::string shown = std::isnan(bound) ? "nan" : "-inf";
    for (esm_IOType type : {esm_IO_BINARY, esm_IO_ASCII}) {
      SCOPED_TRACE(shown + (type == esm_IO_ASCII ? " text" : " binary"));
      esm_OutMemStream out(type);
      EXPECT_EQ(err("esm_OutStream& vlf_MclRegSclMap::write( esm_OutStream& outA ) const:\nmax out " + shown +
                    " clamps every result to it"),
                vlf_test::errorOf([&] { m.write(out); }));
      EXPECT_EQ(0, out.size());
      // The stored bound 100 of squares() replaced: the last float of the
      // binary form, the last line of the text.
      std::string stored = vlf_test::formOf(squares(), type);
      if (type == esm_IO_ASCII) {
        const size_t at = stored.rfind("100");
        ASSERT_NE(std::string::npos, at);
        stored.replace(at, 3, shown);
      } else {
        std::memcpy(&stored[stored.size() - sizeof bound], &bound, sizeof bound);
      }
      vlf_MclRegSclMap back;
      EXPECT_EQ(err("esm_InStream& vlf_MclRegSclMap::read( esm_InStream& inA ):\nmax out " + shown +
                    " clamps every result to it"),
                vlf_test::errorOf([&] { vlf_test::readFrom(back, stored, type); }));
      EXPECT_EQ(0.0f, back.maxOutE);
    }
  }
  vlf_MclRegSclMap open = squares();
  open.maxOutE = std::numeric_limits<float>::infinity();
  vlf_MclRegSclMap back;
  vlf_test::readFrom(back, vlf_test::formOf(open));
  EXPECT_EQ(11.0f, back.map(floats({2, 3})));
}

TEST_F(MclRegSclMapTest, TextKeysInOrder) {
  const std::string text = vlf_test::formOf(squares());
  EXPECT_NE(std::string::npos, text.find("vlf_MclRegSclMap 1.00")) << text;
  EXPECT_NE(std::string::npos, text.find("\norder =    2\n")) << text;
  EXPECT_NE(std::string::npos, text.find("\nmax out =  100\n")) << text;
}

}  // namespace
