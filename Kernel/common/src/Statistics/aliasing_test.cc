// Operations whose arguments are part of their target: training data set
// again from its own vectors, kernel and parameters. Unmended, the data
// emptied and released them before it read them (the vectors were lost,
// the kernel read after it was freed); each row runs in a child.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Statistics/kernel.h"
#include "Kernel/common/src/Statistics/stat_test_util.h"
#include "Kernel/common/src/Statistics/statisticslib.h"
#include "Kernel/common/src/Statistics/svmtrain.h"

namespace {

using stat_test::vecOf;

// The kernel the data holds, as a caller reaches it.
const ets_ScalarRelation& kernelOf(const est_SVMTrainData& dataA) {
  return dynamic_cast<const ets_ScalarRelation&>(*dataA.kernelRef().get());
}

// Training data over x = 1 and x = -1 with the identity kernel, set again
// from its own parts as setA picks them: the same three things after.
bool takesItsOwnParts(const std::function<void(est_SVMTrainData&)>& setA) {
  est_init();
  ets_FloatVecArr x;
  x.size(2);
  x[0] = vecOf({1});
  x[1] = vecOf({-1});
  est_SVMTrainData data;
  data.setVectors(x, est_IdentityKernel(), est_SVMTrainParam());
  const std::string before = fa_test::formOf(data);
  setA(data);
  return fa_test::formOf(data) == before && data.vecArr().size() == 2 && data.vecArr()[1][0] == -1.0f;
}

TEST(StatisticsAliasing, TrainingDataSetFromItsOwnParts) {
  fa_test::expectEachHoldsInChild({
      {"its vectors",
       [] {
         return takesItsOwnParts(
             [](est_SVMTrainData& d) { d.setVectors(d.vecArr(), est_IdentityKernel(), est_SVMTrainParam()); });
       }},
      {"its kernel",
       [] {
         return takesItsOwnParts([](est_SVMTrainData& d) {
           ets_FloatVecArr x(d.vecArr());
           d.setVectors(x, kernelOf(d), est_SVMTrainParam());
         });
       }},
      {"all three", [] {
         return takesItsOwnParts([](est_SVMTrainData& d) { d.setVectors(d.vecArr(), kernelOf(d), d.trainParam()); });
       }},
  });
}

}  // namespace
