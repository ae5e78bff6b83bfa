// Every class the face-model library's factory creates: created by class id,
// filled, written and read back through the generic reader in text and binary
// form, written again to the same bytes; then hostile mutations of those
// streams through the same reader. A class joins by getting a filler here.
#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/Topology/detection.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Topology/lightestimator.h"
#include "Kernel/common/src/Topology/mesh.h"
#include "Kernel/common/src/Topology/model.h"
#include "Kernel/common/src/Topology/renderer.h"
#include "Kernel/common/src/Topology/renderimagetrafo.h"
#include "Kernel/common/src/Topology/testing/tp_test_util.h"
#include "Kernel/common/src/Topology/topology.h"
#include "Kernel/common/src/Topology/topologyfit.h"

namespace {

class TopologyRoundTrip : public vtp_test::TopologyTest {};

void fillTopology(vtp_Topology& t) {
  t.idArrE = vtp_test::ids({3, 7, 11});
  t.posVecE = vtp_test::floats({0, 0, 0, 1.5f, 0, 0.25f, 0, -2, 1});
  t.precVecE.size(18);
  for (int32 i = 0; i < 18; ++i) t.precVecE[i] = 0.125f * static_cast<float>(i % 7) - 0.3f;
}

void fillMesh(vtp_Mesh& m) {
  m.posArr.size(4);
  for (int32 i = 0; i < 4; ++i) m.posArr[i] = ets_Float3DVec(0.5f * i, (i % 2) - 0.25f, 1.0f / (i + 1));
  m.idArr = vtp_test::ids({10, -1, 12, 13});
  m.symMap = vtp_test::ids({2, -1, 0, 3});
  m.triagArr.size(2);
  m.triagArr[0] = ets_Int3DVec(0, 1, 2);
  m.triagArr[1] = ets_Int3DVec(1, 0, 3);
  m.scale(1.5f, nullptr);
  m.translate(ets_Float3DVec(1, 2, 3));
}

const fa_test::Fillers& fillers() {
  static const fa_test::Fillers table = {
      {vtp_CID_Topology, [](ebs_Object& o) { fillTopology(static_cast<vtp_Topology&>(o)); }},
      {vtp_CID_Detection, [](ebs_Object& o) {
         vtp_Detection& d = static_cast<vtp_Detection&>(o);
         d.init(vtp_test::ids({3, 7, 11}));
         d.addPrecision(2, 1.5f, -2.0f, 0.25f, 0.125f, 4.0f);
         d.addPrecision(2, 3.0f, 4.0f, 1.0f, 0.0f, 1.0f);
         d.addPrecision(0, -1.0f, 0.5f, 2.0f, -0.5f, 3.0f);
       }},
      {vtp_CID_Mesh, [](ebs_Object& o) { fillMesh(static_cast<vtp_Mesh&>(o)); }},
      {vtp_CID_Model, [](ebs_Object& o) {
         vtp_Mesh mesh;
         fillMesh(mesh);
         eim_ByteImage frame(6, 5);
         for (int32 i = 0; i < 30; ++i) frame.data[i] = static_cast<uint8>(7 * i);
         static_cast<vtp_Model&>(o).create(mesh, frame, true, 1);
       }},
      {vtp_CID_LightEstimator, [](ebs_Object& o) {
         vtp_LightEstimator& e = static_cast<vtp_LightEstimator&>(o);
         vtp_Mesh mesh;
         fillMesh(mesh);
         e.mesh.assign(mesh);
         e.relative = true;
         e.refDistance.set(13, 10, 40.5f);
       }},
      {vtp_CID_Renderer, [](ebs_Object& o) {
         vtp_Renderer& r = static_cast<vtp_Renderer&>(o);
         r.backgroundColorE = ebs_RGB(1, 2, 3);
         r.lightVecE = ets_Float3DVec(-1, 0.5f, 2);
         r.renderInsideE = true;
         r.textureRenderMethodE = 2;
         r.blendRatioE = 0.25f;
       }},
      {vtp_CID_RenderImageTrafo, [](ebs_Object& o) {
         vtp_RenderImageTrafo& t = static_cast<vtp_RenderImageTrafo&>(o);
         vtp_Mesh mesh;
         fillMesh(mesh);
         t.refMeshE.assign(mesh);
         t.rendererE.assign(vtp_Renderer());
         t.warpTargetMeshE = false;
         t.targetDistanceE.set(10, 12, 50.0f);
         t.targetPoseE = ets_Float3DVec(1, -2, 3);
         t.targetOffsetE = ets_Float2DVec(0.5f, -4);
         t.widthE = 120, t.heightE = 160;
         t.mirrorLightLimitE = 20.0f;
       }},
      {vtp_CID_TopologyFit, [](ebs_Object& o) {
         vtp_TopologyFit& f = static_cast<vtp_TopologyFit&>(o);
         vtp_Topology t;
         fillTopology(t);
         f.topologyE.assign(t);
         f.defaultStdDevE = 2.5f;
         f.rigidIterationsE = 7;
         f.isotropicFitE = true;
       }},
  };
  return table;
}

TEST_F(TopologyRoundTrip, EveryCreatableClass) {
  fa_test::roundTripEveryClass(vtp_CID_NoClass, vtp_CID_LightEstimator, vtp_classIdOf, fillers());
}

}  // namespace
