// Assignments whose source is an object the target holds: outer =
// *outer.member for every member that holds an object. Unmended, assigning
// that member released the source while the rest of it was still to be
// read (heap use after free); each row runs in a child.
#include <gtest/gtest.h>

#include "Kernel/common/src/Topology/lightestimator.h"
#include "Kernel/common/src/Topology/model.h"
#include "Kernel/common/src/Topology/renderimagetrafo.h"
#include "Kernel/common/src/Topology/topologyfit.h"
#include "Kernel/common/src/Basic/aliasing_test_util.h"
#include "Kernel/common/src/Topology/topologylib.h"

namespace {

class TopologyAliasing : public testing::Test {
 protected:
  static void SetUpTestSuite() { vtp_init(); }
};

TEST_F(TopologyAliasing, AssignedAnObjectTheyHold) {
  fa_test::expectEachHoldsInChild({
      {"vtp_LightEstimator.mesh",
       [] { return fa_test::takesFromOwnRef<vtp_LightEstimator>([](vtp_LightEstimator& o) -> ebs_ObjectRef& { return o.mesh; }); }},
      {"vtp_Model.texture",
       [] { return fa_test::takesFromOwnRef<vtp_Model>([](vtp_Model& o) -> ebs_ObjectRef& { return o.texture; }); }},
      {"vtp_RenderImageTrafo.refMeshE",
       [] { return fa_test::takesFromOwnRef<vtp_RenderImageTrafo>([](vtp_RenderImageTrafo& o) -> ebs_ObjectRef& { return o.refMeshE; }); }},
      {"vtp_RenderImageTrafo.targetMeshE",
       [] { return fa_test::takesFromOwnRef<vtp_RenderImageTrafo>([](vtp_RenderImageTrafo& o) -> ebs_ObjectRef& { return o.targetMeshE; }); }},
      {"vtp_RenderImageTrafo.rendererE",
       [] { return fa_test::takesFromOwnRef<vtp_RenderImageTrafo>([](vtp_RenderImageTrafo& o) -> ebs_ObjectRef& { return o.rendererE; }); }},
      {"vtp_TopologyFit.topologyE",
       [] { return fa_test::takesFromOwnRef<vtp_TopologyFit>([](vtp_TopologyFit& o) -> ebs_ObjectRef& { return o.topologyE; }); }},
  });
}

}  // namespace
