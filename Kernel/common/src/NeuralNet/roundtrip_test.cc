// Every class the NeuralNet library's factory creates: created by class id,
// filled, written and read back through the generic reader in text and
// binary form and compared; then hostile mutations of those streams through
// the same reader. A class joins by getting a filler here.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/NeuralNet/activityscheme.h"
#include "Kernel/common/src/NeuralNet/boosted.h"
#include "Kernel/common/src/NeuralNet/fastmlpnet.h"
#include "Kernel/common/src/NeuralNet/learnparam.h"
#include "Kernel/common/src/NeuralNet/mlpnet.h"
#include "Kernel/common/src/NeuralNet/testing/nn_test_util.h"
#include "Kernel/common/src/NeuralNet/trainparam.h"

namespace {

class NeuralNetRoundTrip : public enn_test::NeuralNetTest {};

// Fillers by class id; a creatable class without one fails the test.
const std::map<uint32, std::function<void(ebs_Object&)>>& fillers() {
  static const std::map<uint32, std::function<void(ebs_Object&)>> table = {
      {enn_CID_MlpLearnParam, [](ebs_Object& o) { static_cast<enn_MlpLearnParam&>(o).set(0.25f, 1e-7f, 0.9f); }},
      {enn_CID_MlpNode, [](ebs_Object& o) {
         enn_MlpNode& node = static_cast<enn_MlpNode&>(o);
         node.inNodes(3);
         node.randomize(99);
         node.thresholdE = -1.5e-7f;
       }},
      {enn_CID_MlpLayer, [](ebs_Object& o) {
         enn_MlpLayer& layer = static_cast<enn_MlpLayer&>(o);
         layer.inNodes(2);
         layer.outNodes(3);
         layer.randomize(4);
       }},
      {enn_CID_MlpNet, [](ebs_Object& o) {
         enn_MlpNet& net = static_cast<enn_MlpNet&>(o);
         net.inNodes(3);
         net.addLayer(2);
         net.addLayer(1);
         net.randomize(1);
         net.addLayer(2);  // a prenatal layer after the trained ones
       }},
      {enn_CID_FastMlpNet, [](ebs_Object& o) {
         enn_MlpNet net;
         net.inNodes(2);
         net.addLayer(3);
         net.addLayer(2);
         net.randomize(17);
         static_cast<enn_FastMlpNet&>(o) = net;
       }},
      {enn_CID_ActivityScheme, [](ebs_Object& o) {
         enn_ActivityScheme& s = static_cast<enn_ActivityScheme&>(o);
         s.posDistanceE = 1.5f;
         s.negDistanceE = 4;
         s.patternTypeE = 2;
         s.positionsE = 25;
         s.borderDistanceE = -8e-9f;
       }},
      // A classifier stores no fields: its weak nets are working state.
      {enn_CID_BoostedClassifier, [](ebs_Object&) {}},
      {enn_CID_AdaBoostParam, [](ebs_Object& o) {
         enn_AdaBoostParam& p = static_cast<enn_AdaBoostParam&>(o);
         p.maxClassifiersE = 10;
         p.minWeightE = 0.1f;
         enn_MlpNet seed;
         seed.inNodes(2);
         seed.addLayer(1);
         seed.randomize(3);
         p.seedNetE.assign(seed);
         p.seedLearnParamE.assign(enn_MlpLearnParam(0.5f, 0, 0.25f));
       }},
      {enn_CID_TrainParam, [](ebs_Object& o) {
         enn_TrainParam& p = static_cast<enn_TrainParam&>(o);
         p.set(-1, 2000000000, 3.5e-3f);
         p.testFractionE = 0.1f;
         p.shuffleE = false;
       }},
  };
  return table;
}

TEST_F(NeuralNetRoundTrip, EveryCreatableClassInBothForms) {
  fa_test::roundTripEveryClass(enn_CID_NoClass, enn_CID_AdaBoostParam, enn_classIdOf, fillers());
}

// Nets compare by class only, so the round trip above cannot tell a filler
// that fills nothing: their stored forms must show the filling.
TEST_F(NeuralNetRoundTrip, FillersChangeTheStoredForm) {
  for (const auto& [id, fill] : fillers()) {
    if (id == enn_CID_BoostedClassifier) continue;
    ebs_ObjectPtr object;
    object.create(enn_classIdOf(id));
    SCOPED_TRACE(object->classId().name);
    ebs_ObjectPtr defaults = object->clone();
    fill(*object);
    EXPECT_NE(fa_test::formOf(*object), fa_test::formOf(*defaults));
  }
}

}  // namespace
