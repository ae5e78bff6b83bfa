// Linear estimation: the result's stored form, comparison and pointer, and
// both estimation methods on exact affine data, truncated ranks, singular
// and all-zero data and the example checks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Statistics/kernel.h"
#include "Kernel/common/src/Statistics/linest.h"
#include "Kernel/common/src/Statistics/stat_test_util.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;
using stat_test::vecOf;

class LinEstTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { est_init(); }
};

const float kA[2][2] = {{2, -1}, {0.5f, 3}};
const float kC[2] = {1, -4};

// Five non-collinear inputs and their exact images under y = A x + c.
void affineExamples(ets_FloatVecArr& inA, ets_FloatVecArr& outA) {
  const float xs[5][2] = {{0, 0}, {1, 0}, {0, 2}, {-1, 1}, {3, -2}};
  inA.size(5);
  outA.size(5);
  for (int32 k = 0; k < 5; ++k) {
    inA[k] = vecOf({xs[k][0], xs[k][1]});
    outA[k] = vecOf({kA[0][0] * xs[k][0] + kA[0][1] * xs[k][1] + kC[0], kA[1][0] * xs[k][0] + kA[1][1] * xs[k][1] + kC[1]});
  }
}

// outOffset - M inOffset: the constant term of the fitted map.
float constantTerm(const est_FloatLinEstResult& rA, int32 jA) {
  float c = rA.outOffsetVecE[jA];
  for (int32 i = 0; i < rA.matE.width(); ++i) c -= rA.matE[jA][i] * rA.inOffsetVecE[i];
  return c;
}

TEST_F(LinEstTest, BothMethodsRecoverAnAffineMap) {
  ets_FloatVecArr in, out;
  affineExamples(in, out);
  est_LinearEstimator est;
  bool success = false;
  est_FloatLinEstResult byNormal = est.analyze(in, out, true, &success);
  est_FloatLinEstResult bySvd = est.analyze(in, out, true, 1e-6f, 2);
  EXPECT_TRUE(success);
  for (const est_FloatLinEstResult* r : {&bySvd, &byNormal}) {
    for (int32 j = 0; j < 2; ++j) {
      for (int32 i = 0; i < 2; ++i) EXPECT_NEAR(r->matE[j][i], kA[j][i], 1e-4f);
      EXPECT_NEAR(constantTerm(*r, j), kC[j], 1e-4f);
    }
    EXPECT_EQ(r->rankE, 2.0f);
  }
  EXPECT_EQ(bySvd.relSingularValueVecE.size(), 2);
  EXPECT_EQ(bySvd.relSingularValueVecE[0], 1.0f);
  EXPECT_GT(bySvd.relSingularValueVecE[1], 0.1f);
  EXPECT_EQ(byNormal.relSingularValueVecE.size(), 0);
  // The input mean is (0.6, 0.2).
  EXPECT_FLOAT_EQ(bySvd.inOffsetVecE[0], 0.6f);
  EXPECT_FLOAT_EQ(bySvd.inOffsetVecE[1], 0.2f);

  // Without centring there is no constant term: offsets are zero and the
  // fit differs from A.
  est_FloatLinEstResult plain = est.analyze(in, out, false, 1e-6f, 2);
  EXPECT_EQ(plain.inOffsetVecE[0], 0.0f);
  EXPECT_EQ(plain.outOffsetVecE[1], 0.0f);
  EXPECT_GT(std::fabs(plain.matE[1][1] - kA[1][1]), 0.1f);
}

TEST_F(LinEstTest, RankLimits) {
  ets_FloatVecArr in, out;
  affineExamples(in, out);
  est_LinearEstimator est;
  struct Row {
    const char* name;
    float tolerance;
    int32 maxRank;
    float rank;
  };
  const Row rows[] = {{"tolerance above 1", 1.5f, 2, 0}, {"no rank allowed", 1e-6f, 0, 0}, {"one direction", 1e-6f, 1, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    est_FloatLinEstResult r = est.analyze(in, out, true, row.tolerance, row.maxRank);
    EXPECT_EQ(r.rankE, row.rank);
    if (row.rank == 0) {
      for (int32 j = 0; j < 2; ++j) {
        for (int32 i = 0; i < 2; ++i) EXPECT_EQ(r.matE[j][i], 0.0f);
      }
    } else {
      // Only the leading direction: the map has rank 1.
      float det = r.matE[0][0] * r.matE[1][1] - r.matE[0][1] * r.matE[1][0];
      EXPECT_NEAR(det, 0.0f, 1e-3f);
    }
  }
}

TEST_F(LinEstTest, SingularAndZeroData) {
  est_LinearEstimator est;
  ets_FloatVecArr in(4), out(4);
  for (int32 k = 0; k < 4; ++k) {
    in[k] = vecOf({static_cast<float>(k), 0});
    out[k] = vecOf({2.0f * k});
  }
  bool success = true;
  est_FloatLinEstResult r = est.analyze(in, out, false, &success);
  EXPECT_FALSE(success);
  EXPECT_EQ(r.rankE, 2.0f);
  // With no output component no solve runs: the flag keeps what the caller had.
  ets_FloatVecArr none(4);
  for (int32 k = 0; k < 4; ++k) none[k].size(0);
  est.analyze(in, none, false, &success);
  EXPECT_FALSE(success);

  for (int32 k = 0; k < 4; ++k) in[k] = vecOf({0, 0});
  for (bool center : {false, true}) {
    est_FloatLinEstResult zero = est.analyze(in, out, center, 1e-6f, 2);
    EXPECT_EQ(zero.rankE, 2.0f);  // both zeros reach the threshold 0
    EXPECT_EQ(est.analyze(in, out, center, 1e-6f, 1).rankE, 1.0f);
    for (int32 i = 0; i < 2; ++i) {
      EXPECT_EQ(zero.relSingularValueVecE[i], 0.0f);  // not NaN
      EXPECT_EQ(zero.matE[0][i], 0.0f);
    }
  }
}

// Data of tiny scale, y = A x with x and y scaled alike, fit A as at scale
// 1: at 2^-100 the decomposition gave singular values of 1e-10 and a zero
// map; at 2^-135 the reciprocal of the largest value overflowed and the
// relative values came out infinite.
TEST_F(LinEstTest, TinyDataFitsAsAtScaleOne) {
  ets_FloatVecArr in, out;
  affineExamples(in, out);
  est_LinearEstimator est;
  const est_FloatLinEstResult unit = est.analyze(in, out, false, 1e-6f, 2);
  for (int exponent : {-100, -135}) {
    SCOPED_TRACE(exponent);
    ets_FloatVecArr tinyIn(5), tinyOut(5);
    for (int32 k = 0; k < 5; ++k) {
      const float x0 = std::ldexp(in[k][0], exponent), x1 = std::ldexp(in[k][1], exponent);
      tinyIn[k] = vecOf({x0, x1});
      tinyOut[k] = vecOf({std::ldexp(kA[0][0] * in[k][0] + kA[0][1] * in[k][1], exponent),
                          std::ldexp(kA[1][0] * in[k][0] + kA[1][1] * in[k][1], exponent)});
    }
    const est_FloatLinEstResult r = est.analyze(tinyIn, tinyOut, false, 1e-6f, 2);
    EXPECT_EQ(r.rankE, 2.0f);
    for (int32 i = 0; i < 2; ++i) {
      EXPECT_NEAR(r.relSingularValueVecE[i], unit.relSingularValueVecE[i], 1e-4f) << i;
      for (int32 j = 0; j < 2; ++j) EXPECT_NEAR(r.matE[j][i], kA[j][i], 1e-3f) << j << "," << i;
    }
  }
}

TEST_F(LinEstTest, ExampleChecks) {
  est_LinearEstimator est;
  bool success;
  const std::string sig =
      "ert_RangeError est_LinearEstimator::analyze( const ets_FloatVecArr& inVecArrA, const ets_FloatVecArr& "
      "outVecArrA, bool ): ";
  ets_FloatVecArr three(3), four(4), none;
  for (int32 k = 0; k < 3; ++k) three[k] = vecOf({1});
  EXPECT_EQ(errorOf([&] { est.analyze(three, four, true, &success); }),
            sig + "input and output vector arrays have different size ( 3 != 4 )");
  EXPECT_EQ(errorOf([&] { est.analyze(none, none, false, 1e-6f, 1); }), sig + "cannot estimate mapping with 0 examples");
  ets_FloatVecArr ragged(3);
  ragged[0] = vecOf({1, 2});
  ragged[1] = vecOf({1, 2});
  ragged[2] = vecOf({1});
  // Without centring the other size is refused before any vector is read;
  // centring sums the vectors, and the vector sum refuses it.
  EXPECT_EQ(errorOf([&] { est.analyze(ragged, three, false, 1e-6f, 1); }),
            sig + "input vector 2 has size 1, the first has 2");
  EXPECT_EQ(errorOf([&] { est.analyze(three, ragged, false, &success); }),
            sig + "output vector 2 has size 1, the first has 2");
  const std::string sum =
      "ets_FloatVec& ets_FloatVec::operator+=( const ets_FloatVec& floatVecA ):\nfloatVecA.sizeE (1) != sizeE (2)";
  EXPECT_NE(errorOf([&] { est.analyze(ragged, three, true, 1e-6f, 1); }).find(sum), std::string::npos);
  EXPECT_NE(errorOf([&] { est.analyze(three, ragged, true, &success); }).find(sum), std::string::npos);
  // Centring no examples leaves the means at 0 (they were NaN).
  ets_FloatVec inMean = vecOf({5, 5}), outMean = vecOf({5});
  est_LinearEstimator::center(none, none, inMean, outMean);
  EXPECT_EQ(inMean[0], 0.0f);
  EXPECT_EQ(inMean[1], 0.0f);
  EXPECT_EQ(outMean[0], 0.0f);
}

// Centring with arguments that are parts of one another: a mean that is one
// of the arrays' own vectors was zeroed before it was summed (and then
// subtracted from itself); one array given for both was reduced twice.
TEST_F(LinEstTest, CenteringArgumentsThatShareTheirData) {
  auto examples = [] {
    ets_FloatVecArr a(2);
    a[0] = vecOf({1, 2});
    a[1] = vecOf({3, 6});
    return a;
  };
  struct Case {
    const char* name;
    int32 shared;  // 0: one array for both (3: the output array views the input's vectors), 1: the input mean
                   // is input row 1, 2: the output mean is output row 0
  } cases[] = {{"one array for both", 0},
               {"input mean is an input row", 1},
               {"output mean is an output row", 2},
               {"output array viewing the input's vectors", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ets_FloatVecArr in = examples(), out = examples();
    ets_FloatVec inMean = vecOf({0, 0}), outMean = vecOf({0, 0});
    if (c.shared == 0) est_LinearEstimator::center(in, in, inMean, outMean);
    if (c.shared == 1) est_LinearEstimator::center(in, out, in[1], outMean);
    if (c.shared == 2) est_LinearEstimator::center(in, out, inMean, out[0]);
    if (c.shared == 3) {
      ets_FloatVecArr view;
      view.data = in.data;
      view.sizeE = in.sizeE;
      view.allocatedSize = in.allocatedSize;
      view.ownData = false;
      est_LinearEstimator::center(in, view, inMean, outMean);
    }
    const ets_FloatVec& mean = c.shared == 2 ? out[0] : c.shared == 1 ? in[1] : inMean;
    EXPECT_EQ(mean[0], 2.0f);
    EXPECT_EQ(mean[1], 4.0f);
    EXPECT_EQ(in[0][0], -1.0f);
    EXPECT_EQ(in[0][1], -2.0f);
    if (c.shared == 0 || c.shared == 3) {
      EXPECT_EQ(outMean[1], 4.0f);
      EXPECT_EQ(in[1][1], 2.0f);
    }
    if (c.shared == 1) {
      EXPECT_EQ(out[1][1], 2.0f);
    }
    if (c.shared == 2) {
      EXPECT_EQ(out[1][1], 2.0f);
    }
  }
}

TEST_F(LinEstTest, ResultFormsAndPointers) {
  est_FloatLinEstResult sized(3, 2);
  EXPECT_EQ(sized.matE.height(), 2);
  EXPECT_EQ(sized.matE.width(), 3);

  ets_FloatVecArr in, out;
  affineExamples(in, out);
  est_FloatLinEstResult r = est_LinearEstimator().analyze(in, out, true, 1e-6f, 2);
  std::string text = formOf(r);
  EXPECT_EQ(text.substr(0, text.find("ets_FloatVec")),
            "est_FloatLinEstResult est_FloatLinEstResult version = 1.00 \nin offset vector =  ");
  EXPECT_NE(text.find("\nout offset vector = ets_FloatVec"), std::string::npos);
  EXPECT_NE(text.find("\nmatrix =            "), std::string::npos);
  est_FloatLinEstResult back;
  back.rankE = 7;
  back.readFromString(ebs_String(text.c_str()));
  EXPECT_TRUE(back == r);
  EXPECT_EQ(back.rankE, 7.0f);  // neither stored nor read
  EXPECT_EQ(back.relSingularValueVecE.size(), 0);
  EXPECT_EQ(formOf(back), text);
  std::string newer = text;
  newer.replace(newer.find("1.00"), 4, "1.01");
  EXPECT_NE(errorOf([&] { back.readFromString(ebs_String(newer.c_str())); })
                .find("in class 'est_FloatLinEstResult' of version '1.00':\nDetected data block with higher version "
                      "number '1.01'."),
            std::string::npos);
  std::string older = text;
  older.replace(older.find("1.00"), 4, "0.99");
  EXPECT_EQ(errorOf([&] { back.readFromString(ebs_String(older.c_str())); }), "(no error)");

  est_FloatLinEstResult copy;
  copy = static_cast<const ebs_Object&>(r);
  EXPECT_EQ(copy.rankE, 2.0f);
  EXPECT_EQ(copy.relSingularValueVecE.size(), 2);
  EXPECT_EQ(errorOf([&] { copy = static_cast<const ebs_Object&>(est_LinearEstimator()); }),
            "ert_Error ebs_Object& est_FloatLinEstResult::operator=( const ebs_Object& objectA ): cannot assign class "
            "'est_LinearEstimator'");
  copy.free();
  EXPECT_EQ(copy.matE.height(), 0);
  EXPECT_EQ(copy.rankE, 2.0f);

  est_FloatLinEstResultPtr ptr;
  ebs_ObjectPtr held;
  held.adopt(new est_FloatLinEstResult(r));
  ptr = held;
  ptr = held;  // the same object: no count changes
  ebs_ObjectPtr kernel;
  kernel.adopt(new est_GaussianKernel());
  EXPECT_EQ(errorOf([&] { ptr = kernel; }),
            "ert_Error est_FloatLinEstResultPtr& est_FloatLinEstResultPtr::operator=( const ebs_ObjectPtr& objectPtrA ): "
            "cannot convert class 'est_GaussianKernel*' to 'est_FloatLinEstResult*'");
  EXPECT_EQ(ptr.get(), held.get());
  // read holds a new result read from the stream.
  esm_InMemStream stream(reinterpret_cast<const uint8*>(text.data()), static_cast<int64>(text.size()),
                         esm_IO_ASCII);
  ptr.read(stream);
  ASSERT_NE(ptr.get(), held.get());
  EXPECT_TRUE(*ptr == r);

  EXPECT_EQ(formOf(est_LinearEstimator()), "est_LinearEstimator est_LinearEstimator version = 1.00 \n");
  EXPECT_TRUE(est_LinearEstimator() == static_cast<const ebs_Object&>(est_LinearEstimator()));
}

}  // namespace
