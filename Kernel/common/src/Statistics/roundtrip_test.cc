// Every class the Statistics library's factory creates: created by class
// id, filled, written and read back through the generic reader in text and
// binary form; the read object must write the same bytes (most classes
// compare by class only, so the bytes are the real check). Then hostile
// mutations of those streams through the same reader. A class joins by
// getting a filler here.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Statistics/ica.h"
#include "Kernel/common/src/Statistics/kalmanfilters.h"
#include "Kernel/common/src/Statistics/kernel.h"
#include "Kernel/common/src/Statistics/lda.h"
#include "Kernel/common/src/Statistics/linest.h"
#include "Kernel/common/src/Statistics/stat_test_util.h"
#include "Kernel/common/src/Statistics/statisticslib.h"
#include "Kernel/common/src/Statistics/svm.h"
#include "Kernel/common/src/Statistics/svmtrain.h"
#include "testing/vtable_slot.h"

namespace {

using stat_test::vecOf;

class StatisticsRoundTrip : public testing::Test {
 protected:
  static void SetUpTestSuite() { est_init(); }
};

ets_FloatVecArr cloud() {
  ets_FloatVecArr x(4);
  x[0] = vecOf({1, 0.5f});
  x[1] = vecOf({-1, -0.25f});
  x[2] = vecOf({2, 1e-7f});
  x[3] = vecOf({-3e5f, 1});
  return x;
}

ebs_IntArr cloudLabels() {
  ebs_IntArr y;
  y.size(4);
  y[0] = 1;
  y[1] = -1;
  y[2] = 1;
  y[3] = -1;
  return y;
}

// A two-state model with measurement noise, control input and coefficient
// tables of several lengths; positive definite P0 and R, which the square-
// root information filter factors when it reads them.
void fillKalman(ebs_Object& objectA) {
  est_Kalman& f = static_cast<est_Kalman&>(objectA);
  f.systemClassE = 1;
  f.size(2, 2, 1, 2, 1, 3);
  f.setInitStateCov(0, 0, 2.5f);
  f.setInitStateCov(0, 1, 0.5f);
  f.setInitStateCov(1, 0, 0.5f);
  f.setInitStateCov(1, 1, 0.75f);
  f.setR(0, 0, 4);
  f.setR(1, 1, 0.25f);
  f.setControlInput(1, 0, -7);
  f.setTransCoeff(0, 1, 1, 0.125f);
  f.setProcNoiseCovCoeff(1, 1, 0, 3e-5f);
  f.dTE = 0.04f;
  f.init(vecOf({1, -2}));
}

// Fillers by class id; a creatable class without one fails the test.
const std::map<uint32, std::function<void(ebs_Object&)>>& fillers() {
  static const std::map<uint32, std::function<void(ebs_Object&)>> table = {
      {est_CID_GaussianKernel, [](ebs_Object& o) { static_cast<est_GaussianKernel&>(o).sigma(-2.5f); }},
      {est_CID_FermiKernel,
       [](ebs_Object& o) { o.readFromString("est_FermiKernel 1.00\nthreshold = -0.125\nfactor = 3e7\n"); }},
      {est_CID_IdentityKernel, [](ebs_Object&) {}},
      {est_CID_LinearEstimator, [](ebs_Object&) {}},
      {est_CID_KalmanReg, fillKalman},
      {est_CID_KalmanSeq, fillKalman},
      {est_CID_KalmanSRIF, fillKalman},
      {est_CID_ICA,
       [](ebs_Object& o) {
         est_ICA& ica = static_cast<est_ICA&>(o);
         ica.basisRetainedE = 3;
         ica.icaCountE = 2;
         ica.methodE = 0;
         ica.maxIterationsE = 77;
         ica.maxTriesE = -1;
         ica.epsilonE = 2.5e-7f;
       }},
      {est_CID_LDA,
       [](ebs_Object& o) {
         ebs_ObjectArr classes;
         classes.size(2);
         ets_FloatVecArr x = cloud();
         classes.set(0, x);
         x[0] = vecOf({0.5f, 7});
         classes.set(1, x);
         static_cast<est_LDA&>(o).analyze(classes);
       }},
      {est_CID_FloatLinEstResult,
       [](ebs_Object& o) {
         ets_FloatVecArr out(4);
         for (int32 k = 0; k < 4; ++k) out[k] = vecOf({static_cast<float>(k), -2.5f});
         static_cast<est_FloatLinEstResult&>(o) = est_LinearEstimator().analyze(cloud(), out, true, 1e-6f, 2);
       }},
      {est_CID_SVMTrainParam,
       [](ebs_Object& o) {
         o.readFromString("est_SVMTrainParam 1.00\nsmb = 10\ntol = 0.01\neps = 1e-05\ncache matrix = true\n"
                          "max iterations = 3\n");
       }},
      {est_CID_SVMTrainData,
       [](ebs_Object& o) {
         est_SVMTrainParam p;
         p.readFromString("est_SVMTrainParam 1.00\nsmb = 10\ntol = 0.01\neps = 1e-05\ncache matrix = true\n"
                          "max iterations = 2\n");
         est_SVMTrainData& t = static_cast<est_SVMTrainData&>(o);
         t.setVectors(cloud(), est_GaussianKernel(), p);
         t.setClass(cloudLabels());
         t.train();
       }},
      {est_CID_SVM,
       [](ebs_Object& o) {
         est_SVMTrainParam p;
         static_cast<est_SVM&>(o).train(cloud(), cloudLabels(), est_FermiKernel(), p);
       }},
  };
  return table;
}

TEST_F(StatisticsRoundTrip, EveryCreatableClassInBothForms) {
  fa_test::roundTripEveryClass(est_CID_NoClass, est_CID_FermiKernel, est_classIdOf, fillers(),
                               /*withDefaultsA=*/false);  // a default Kalman SRIF does not read back
  // A default training state (no kernel) is written, and reads back.
  fa_test::roundTripEveryClass(est_CID_SVMTrainData, est_CID_SVMTrainData, est_classIdOf,
                               {{est_CID_SVMTrainData, fillers().at(est_CID_SVMTrainData)}});
}

// The typed assignments are the classes' own virtual operations, right
// after those of their bases (the twelve of the object root, for the
// machine also the scalar map's two, for the kernels the scalar relation's
// four).
TEST(StatisticsSlots, TypedAssignmentsFollowTheBaseOperations) {
  EXPECT_EQ(12, VtableSlotOf(static_cast<est_ICA& (est_ICA::*)(const est_ICA&)>(&est_ICA::operator=)));
  EXPECT_EQ(12, VtableSlotOf(static_cast<est_LDA& (est_LDA::*)(const est_LDA&)>(&est_LDA::operator=)));
  EXPECT_EQ(14, VtableSlotOf(static_cast<est_SVM& (est_SVM::*)(const est_SVM&)>(&est_SVM::operator=)));
  EXPECT_EQ(12, VtableSlotOf(static_cast<est_SVMTrainParam& (est_SVMTrainParam::*)(const est_SVMTrainParam&)>(
                    &est_SVMTrainParam::operator=)));
  EXPECT_EQ(12, VtableSlotOf(static_cast<est_SVMTrainData& (est_SVMTrainData::*)(const est_SVMTrainData&)>(
                    &est_SVMTrainData::operator=)));
  EXPECT_EQ(16, VtableSlotOf(static_cast<est_GaussianKernel& (est_GaussianKernel::*)(const est_GaussianKernel&)>(
                    &est_GaussianKernel::operator=)));
  EXPECT_EQ(16, VtableSlotOf(static_cast<est_FermiKernel& (est_FermiKernel::*)(const est_FermiKernel&)>(
                    &est_FermiKernel::operator=)));
  EXPECT_EQ(16, VtableSlotOf(static_cast<est_IdentityKernel& (est_IdentityKernel::*)(const est_IdentityKernel&)>(
                    &est_IdentityKernel::operator=)));
  // The relation interface the kernels are called through.
  using Pair = float (est_GaussianKernel::*)(const ets_FloatVec&, const ets_FloatVec&) const;
  using Single = float (est_GaussianKernel::*)(const ets_FloatVec&) const;
  EXPECT_EQ(12, VtableSlotOf(static_cast<ets_ScalarRelation& (est_GaussianKernel::*)(const ets_ScalarRelation&)>(
                    &est_GaussianKernel::operator=)));
  EXPECT_EQ(13, VtableSlotOf(&est_GaussianKernel::isLinear));
  EXPECT_EQ(14, VtableSlotOf(static_cast<Pair>(&est_GaussianKernel::relation)));
  EXPECT_EQ(15, VtableSlotOf(static_cast<Single>(&est_GaussianKernel::relation)));
}

}  // namespace
