/*
 * Small derived classes make the two bases testable: one integrator returns the mean, and one
 * parameter set counts its typed assignments. The tests contrast the integrator's unchecked
 * assignment with the class test of the parameters.
 */
#include "Kernel/common/src/VisualCue/integrator.h"

#include <gtest/gtest.h>

#include "Kernel/common/src/VisualCue/relators.h"
#include "Kernel/common/src/VisualCue/testing/vc_test_util.h"

namespace {

using evc_test::err;
using evc_test::errorOf;
using evc_test::formOf;

class GraphBases : public evc_test::VisualCueTest {};

class MeanIntegrator : public evc_Integrator {
 public:
  float integrate(const ebs_FloatArr& simArrA) const override { return simArrA.mean(); }
};

// A derived parameter set whose typed assignment records that it ran.
class CountingParam : public evc_GraphTrainParam {
 public:
  using evc_GraphTrainParam::operator=;
  // Only the target's counter goes up and the source's is not copied, so assigned tells how often
  // this object was the target.
  evc_GraphTrainParam& operator=(const evc_GraphTrainParam& paramA) override {
    ++assigned;
    return evc_GraphTrainParam::operator=(paramA);
  }
  int assigned = 0;
};

TEST_F(GraphBases, IntegratorKeepsTheObjectDefaults) {
  MeanIntegrator a;
  MeanIntegrator b;
  evc_Relator relator;
  ebs_FloatArr sims;
  sims.size(2);
  sims[0] = 0.25f;
  sims[1] = 0.75f;
  // 0.25, 0.75 and their mean 0.5 are exact in binary, so the floats can be compared for equality.
  EXPECT_EQ(a.integrate(sims), 0.5f);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == relator);
  // No class test: any object assigns and nothing is copied.
  EXPECT_EQ(errorOf([&] { static_cast<ebs_Object&>(a) = relator; }), "(no error)");
  EXPECT_EQ(formOf(a).find("version"), std::string::npos);
}

TEST_F(GraphBases, TrainParamTestsTheClassAndRunsTheDerivedAssignment) {
  CountingParam p;
  CountingParam q;
  evc_Relator relator;
  MeanIntegrator integrator;
  // The cast selects the untyped overload, which must reach CountingParam's override by virtual
  // call.
  p = static_cast<const ebs_Object&>(q);
  EXPECT_EQ(p.assigned, 1);
  EXPECT_EQ(errorOf([&] { p = static_cast<const ebs_Object&>(relator); }),
            err("ebs_Object& evc_GraphTrainParam::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'evc_Relator&' into 'evc_GraphTrainParam&'"));
  // Still 1: the class test raised its error before the typed assignment could run.
  EXPECT_EQ(p.assigned, 1);
  EXPECT_TRUE(p == q);
  EXPECT_FALSE(p == integrator);
}

}  // namespace
