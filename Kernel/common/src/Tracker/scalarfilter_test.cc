// The Kalman scalar filter: the worked steps, restarts, the non-positive
// innovation variance, state kept apart from parameters, stored form. The
// bit-exact arithmetic is checked against numpy in crosscheck_test.py.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Tracker/scalarfilter.h"
#include "Kernel/common/src/Tracker/testing/tr_test_util.h"

namespace {

using vtr_test::err;
using vtr_test::errorOf;
using vtr_test::formOf;
using vtr_test::readFrom;

class KalmanScalarFilter : public vtr_test::TrackerTest {
 protected:
  static vtr_KalmanScalarFilter model(float rA) {
    vtr_KalmanScalarFilter filter;
    filter.pInit = ets_Float3DVec(1, 1, 0);
    filter.q = ets_Float3DVec(1, 1, 0);
    filter.r = rA;
    return filter;
  }
};

TEST_F(KalmanScalarFilter, WorkedSteps) {
  vtr_KalmanScalarFilter filter = model(2.0f);
  filter.reset();
  EXPECT_EQ(5.0f, filter.process(10.0, 5.0f));
  EXPECT_EQ(5.0f, filter.predict(12.0));
  filter.reset();
  filter.process(0.0, 0.0f);
  vtr_KalmanScalarFilter heavy = filter;  // parameters only: the copy runs from its own default state
  EXPECT_FLOAT_EQ(1.8f, filter.process(1.0, 3.0f));
  EXPECT_FLOAT_EQ(0.6f, filter.rate);
  EXPECT_FLOAT_EQ(1.2f, filter.p00);
  EXPECT_FLOAT_EQ(0.4f, filter.p01);
  EXPECT_FLOAT_EQ(1.8f, filter.p11);
  EXPECT_EQ(filter.value, filter.predict(1.0));
  EXPECT_FLOAT_EQ(1.8f + 0.6f * 2.0f, filter.predict(3.0));
  EXPECT_FLOAT_EQ(1.8f - 0.6f, filter.predict(0.0));  // backwards
  EXPECT_FLOAT_EQ(0.6f, filter.rate);                  // predict changes nothing

  heavy.reset();
  heavy.process(0.0, 0.0f);
  EXPECT_FLOAT_EQ(9.0f / 11.0f, heavy.process(1.0, 3.0f, 4.0f));

  // dt 0 still corrects; the prediction adds only q.
  vtr_KalmanScalarFilter same = model(2.0f);
  same.reset();
  same.process(1.0, 0.0f);
  EXPECT_FLOAT_EQ(3.0f * 2.0f / 4.0f, same.process(1.0, 3.0f));
}

// Finite parameters and time stamps whose float prediction overflows: a
// finite value near the measurements, not NaN from then on.
TEST_F(KalmanScalarFilter, PredictionsBeyondFloat) {
  const struct {
    const char* name;
    ets_Float3DVec pInit, q;
    double t1, t2;
  } cases[] = {
      {"p init and q near the float limit", ets_Float3DVec(3e38f, 1, 0), ets_Float3DVec(3e38f, 1, 0), 1.0, 2.0},
      {"time stamps 1e30 apart", ets_Float3DVec(1, 1, 0), ets_Float3DVec(1, 1, 0), 1e30, 2e30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vtr_KalmanScalarFilter filter = model(1.0f);
    filter.pInit = c.pInit;
    filter.q = c.q;
    filter.reset();
    filter.process(0.0, 0.0f);
    const float first = filter.process(c.t1, 3.0f);
    EXPECT_TRUE(first >= 0.0f && first <= 3.0f) << first;
    const float second = filter.process(c.t2, 3.0f);
    EXPECT_TRUE(std::isfinite(second)) << second;
    EXPECT_TRUE(std::isfinite(filter.p00) && std::isfinite(filter.p01) && std::isfinite(filter.p11));
  }
  // A gap past float (its float conversion was undefined) restarts the
  // filter at the measurement; in a child, where the unguarded conversion
  // ends it.
  fa_test::expectEachHoldsInChild({
      {"time stamps 1e300 apart",
       [] {
         vtr_KalmanScalarFilter filter = model(1.0f);
         filter.reset();
         filter.process(0.0, 0.0f);
         return filter.process(1e300, 3.0f) == 3.0f && filter.process(2e300, 3.0f) == 3.0f;
       }},
  });
}

TEST_F(KalmanScalarFilter, NoVarianceKeepsTheFirstMeasurement) {
  vtr_KalmanScalarFilter filter;
  filter.reset();
  EXPECT_EQ(7.0f, filter.process(0.0, 7.0f));
  for (int i = 1; i < 5; ++i) EXPECT_EQ(7.0f, filter.process(i, 100.0f * i));
  // A NaN factor makes S NaN: skipped like a non-positive one.
  vtr_KalmanScalarFilter nan = model(2.0f);
  nan.reset();
  nan.process(0.0, 1.0f);
  EXPECT_EQ(1.0f, nan.process(0.0, 50.0f, std::numeric_limits<float>::quiet_NaN()));
  // Without reset the first measurement is blended with 0 at time 0.
  vtr_KalmanScalarFilter fresh = model(1.0f);
  EXPECT_FLOAT_EQ(4.0f * 1.0f / 2.0f, fresh.process(0.0, 4.0f));
}

TEST_F(KalmanScalarFilter, AssignmentKeepsTheRunningState) {
  vtr_KalmanScalarFilter filter = model(2.0f);
  filter.reset();
  filter.process(0.0, 0.0f);
  filter.process(1.0, 3.0f);
  vtr_KalmanScalarFilter other = model(9.0f);
  filter = static_cast<const ebs_Object&>(other);
  EXPECT_EQ(9.0f, filter.r);
  EXPECT_FALSE(filter.empty());
  EXPECT_FLOAT_EQ(0.6f, filter.rate);
}

TEST_F(KalmanScalarFilter, StoredForm) {
  vtr_KalmanScalarFilter filter = model(20.0f);
  filter.pInit = ets_Float3DVec(1, 1, 0.5f);
  EXPECT_EQ("vtr_KalmanScalarFilter 1.00\np init = ( 1, 1, 0.5 )\nq =      ( 1, 1, 0 )\nr =      20\n",
            formOf(filter));
  vtr_KalmanScalarFilter back;
  readFrom(back, formOf(filter, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_EQ(0.5f, back.pInit.z);
  EXPECT_EQ(20.0f, back.r);
  EXPECT_EQ(formOf(filter, esm_IO_BINARY).size(), 10u + 28u);
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(back, "vtr_KalmanScalarFilter 1.00\nq = ( 1, 1, 0 )\n"); })
                                   .find("expected 'p init ='"));
  // A cut form leaves the filter as it was, not with the fields before the cut.
  vtr_KalmanScalarFilter cut = model(3.0f);
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(cut, "vtr_KalmanScalarFilter 1.00\np init = ( 7, 7, 0 )\n"); })
                                   .find("q ="));
  EXPECT_EQ(formOf(model(3.0f)), formOf(cut));
  // A covariance entry that is not finite made the filtered values after the
  // first NaN: refused on read (text and binary) and on write.
  struct Bad {
    const char* key;
    void (*set)(vtr_KalmanScalarFilter&, float);
  } bad[] = {{"p init", [](vtr_KalmanScalarFilter& f, float v) { f.pInit.x = v; }},
             {"p init", [](vtr_KalmanScalarFilter& f, float v) { f.pInit.z = v; }},
             {"q", [](vtr_KalmanScalarFilter& f, float v) { f.q.x = v; }},
             {"q", [](vtr_KalmanScalarFilter& f, float v) { f.q.z = v; }}};
  const float inf = std::numeric_limits<float>::infinity();
  for (const Bad& row : bad) {
    for (float v : {inf, -inf, std::numeric_limits<float>::quiet_NaN()}) {
      SCOPED_TRACE(std::string(row.key) + " " + std::to_string(v));
      vtr_KalmanScalarFilter written = model(2.0f);
      const std::string text = formOf(written), binary = formOf(written, esm_IO_BINARY);
      row.set(written, v);
      EXPECT_NE(std::string::npos, errorOf([&] { formOf(written); }).find(std::string(row.key) + " is not finite"));
      // The same forms with the field's bytes or text changed.
      vtr_KalmanScalarFilter probe = model(2.0f);
      row.set(probe, 12345.0f);
      const std::string probeText = formOf(probe), probeBinary = formOf(probe, esm_IO_BINARY);
      std::string badText = probeText;
      badText.replace(badText.find("12345"), 5, std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf"));
      std::string badBinary = probeBinary;
      const float marker = 12345.0f;
      const size_t at = badBinary.find(std::string(reinterpret_cast<const char*>(&marker), 4));
      ASSERT_NE(std::string::npos, at);
      badBinary.replace(at, 4, std::string(reinterpret_cast<const char*>(&v), 4));
      vtr_KalmanScalarFilter read = model(3.0f);
      EXPECT_NE(std::string::npos, errorOf([&] { readFrom(read, badText); }).find(std::string(row.key) + " is not finite"));
      EXPECT_NE(std::string::npos,
                errorOf([&] { readFrom(read, badBinary, esm_IO_BINARY); }).find(std::string(row.key) + " is not finite"));
      // The refused forms leave the filter as it was: it still writes.
      EXPECT_EQ(formOf(model(3.0f)), formOf(read));
      readFrom(read, text);
      readFrom(read, binary, esm_IO_BINARY);
    }
  }
  // What the refusal stands for: an infinite initial variance gave NaN.
  vtr_KalmanScalarFilter unbounded = model(2.0f);
  unbounded.reset();
  unbounded.pInit.x = inf;
  unbounded.process(0.0, 1.0f);
  EXPECT_TRUE(std::isnan(unbounded.process(1.0, 2.0f)));
  // An infinite measurement variance only stops the correction: still read.
  vtr_KalmanScalarFilter deaf = model(2.0f);
  deaf.r = inf;
  vtr_KalmanScalarFilter deafBack;
  readFrom(deafBack, formOf(deaf));
  EXPECT_EQ(inf, deafBack.r);
  egp_SpatialGraph graph;
  EXPECT_EQ(err("ebs_Object& vtr_KalmanScalarFilter::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'egp_SpatialGraph&' into 'vtr_KalmanScalarFilter&'"),
            errorOf([&] { back = static_cast<const ebs_Object&>(graph); }));
}

}  // namespace
