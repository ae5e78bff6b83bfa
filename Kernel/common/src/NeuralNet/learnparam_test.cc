// Learning parameters: the stored text form, the checked assignments between
// the base and the perceptron settings, versions and a binary round trip.
#include "Kernel/common/src/NeuralNet/learnparam.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Kernel/common/src/NeuralNet/testing/nn_test_util.h"
#include "Kernel/common/src/NeuralNet/trainparam.h"

namespace {

using enn_test::err;
using enn_test::errorOf;
using enn_test::formOf;
using enn_test::readFrom;

class LearnParam : public enn_test::NeuralNetTest {};

// The first line holds two class names because the object's own tag ends without a line break and
// the base version's label follows it. The blank before the first two line ends comes from the
// version writer.
const char kDefaultText[] =
    "enn_MlpLearnParam enn_LearnParam version = 1.00 \n"
    "enn_MlpLearnParam version = 1.00 \n"
    "learn factor =     0.01\n"
    "decay factor =    0\n"
    "momentum factor = 0\n";

TEST_F(LearnParam, DefaultTextFormAndReadBack) {
  enn_MlpLearnParam param;
  EXPECT_EQ(kDefaultText, formOf(param));
  std::string text = kDefaultText;
  text.replace(text.find("0.01"), 4, "0.5");
  // Starts from values that differ from the 0.5, 0 and 0 expected, so a factor that read skips
  // would show.
  enn_MlpLearnParam back(0, 1, 2);
  readFrom(back, text);
  EXPECT_EQ(0.5f, back.learnFactorE);
  EXPECT_EQ(0.0f, back.decayFactorE);
  EXPECT_EQ(0.0f, back.momentumFactorE);
}

TEST_F(LearnParam, NewerVersionsAreRefused) {
  for (const char* from : {"enn_LearnParam version = 1.00", "enn_MlpLearnParam version = 1.00"}) {
    SCOPED_TRACE(from);
    std::string text = kDefaultText;
    size_t at = text.find(from);
    // The last character of the searched text is the final digit of the version, so 1.00 becomes
    // 1.01. Doing this for either label shows that both versions are checked.
    text.replace(at + std::strlen(from) - 1, 1, "1");
    enn_MlpLearnParam param;
    std::string error = errorOf([&] { readFrom(param, text); });
    EXPECT_NE(std::string::npos, error.find("ert_Error")) << error;
    EXPECT_NE("(no error)", error);
  }
  enn_MlpLearnParam param;
  std::string missingKey = kDefaultText;
  // Same length, wrong key: reading gets past the learn factor and stops at the decay line.
  missingKey.replace(missingKey.find("decay"), 5, "delay");
  EXPECT_NE("(no error)", errorOf([&] { readFrom(param, missingKey); }));
  EXPECT_EQ(0.01f, param.learnFactorE);  // read before the failure, unchanged value
}

TEST_F(LearnParam, EqualityAndCheckedAssignment) {
  enn_MlpLearnParam a(0.25f, 0.001f, 0.9f);
  enn_MlpLearnParam b(0.25f, 0.001f, 0.9f);
  EXPECT_TRUE(a == static_cast<const ebs_Object&>(b));
  b.momentumFactorE = 0.8f;
  EXPECT_FALSE(a == static_cast<const ebs_Object&>(b));

  enn_LearnParam base1, base2;
  EXPECT_TRUE(base1 == static_cast<const ebs_Object&>(base2));
  // The base object has no factors to compare; the class alone makes the two unequal.
  EXPECT_FALSE(base1 == static_cast<const ebs_Object&>(a));
  // The base accepts the perceptron settings and copies nothing.
  static_cast<ebs_Object&>(base1) = a;

  // The other direction is refused, since a base object has no factors to give.
  EXPECT_EQ(err("ebs_Object& enn_MlpLearnParam::operator=( const ebs_Object& objectA ): cannot convert class "
                "'enn_LearnParam&' into 'enn_MlpLearnParam&'"),
            errorOf([&] { static_cast<ebs_Object&>(a) = base1; }));
  // The refused assignment must not have reached the factors.
  EXPECT_EQ(0.9f, a.momentumFactorE);
  enn_TrainParam train;
  EXPECT_EQ(err("ebs_Object& enn_LearnParam::operator=( const ebs_Object& objectA ): cannot convert class "
                "'enn_TrainParam&' into 'enn_LearnParam&'"),
            errorOf([&] { static_cast<ebs_Object&>(base1) = train; }));
  // b still differs in its momentum, 0.8 against 0.9, so equality afterwards proves that the
  // factor was copied.
  static_cast<ebs_Object&>(b) = a;
  EXPECT_TRUE(a == static_cast<const ebs_Object&>(b));
}

TEST_F(LearnParam, BinaryRoundTripKeepsTheBits) {
  // Neither 0.001 nor 0.9 is exact in binary, so their low bits are in use and a lost one would
  // show in the byte comparison.
  enn_MlpLearnParam param(0.25f, 0.001f, 0.9f);
  std::string bytes = formOf(param, esm_IO_BINARY);
  enn_MlpLearnParam back;
  readFrom(back, bytes, esm_IO_BINARY);
  EXPECT_EQ(0, std::memcmp(&param.learnFactorE, &back.learnFactorE, 4));
  EXPECT_EQ(0, std::memcmp(&param.decayFactorE, &back.decayFactorE, 4));
  EXPECT_EQ(0, std::memcmp(&param.momentumFactorE, &back.momentumFactorE, 4));
}

}  // namespace
