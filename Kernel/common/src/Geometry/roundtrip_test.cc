// Every class the Geometry library's factory creates: created by class id,
// filled, written and read back through the generic reader in text and
// binary form and compared; then hostile mutations of those streams through
// the same reader. A class joins by getting a filler here.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/Geometry/ballcluster2d.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/cluster3d.h"
#include "Kernel/common/src/Geometry/clusterarr.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Geometry/rbfmap3d.h"
#include "Kernel/common/src/Geometry/testing/geometry_test_util.h"

namespace {

class GeometryRoundTrip : public ege_test::GeometryTest {};

// Fillers by class id; a creatable class without one fails the test.
const std::map<uint32, std::function<void(ebs_Object&)>>& fillers() {
  static const std::map<uint32, std::function<void(ebs_Object&)>> table = {
      {ege_CID_Cluster2D, [](ebs_Object& o) {
         ege_Cluster2D& c = static_cast<ege_Cluster2D&>(o);
         c.add(ets_Float2DVec(1.5f, -2e-7f));
         c.add(ets_Float2DVec(3e9f, 0));
         c.add(ets_Float2DVec(-0.25f, 17));
       }},
      {ege_CID_BallCluster2D, [](ebs_Object& o) {
         ege_BallCluster2D& c = static_cast<ege_BallCluster2D&>(o);
         c.add(ets_Float2DVec(10, 20), 1.5f);
         c.add(ets_Float2DVec(30.5f, -40), 0);
       }},
      {ege_CID_Cluster3D, [](ebs_Object& o) {
         ege_Cluster3D& c = static_cast<ege_Cluster3D&>(o);
         c.grid(2, 1, 2, -1, 0.5f, 1e8f, 0.125f);
       }},
      {ege_CID_Cluster2DArr, [](ebs_Object& o) {
         ege_Cluster2DArr& arr = static_cast<ege_Cluster2DArr&>(o);
         arr.size(3);
         arr[0].grid(2, 2, -1, 1, 0.5f);
         arr[2].add(ets_Float2DVec(7, 1e-9f));
       }},
      {ege_CID_Cluster3DArr, [](ebs_Object& o) {
         ege_Cluster3DArr& arr = static_cast<ege_Cluster3DArr&>(o);
         arr.size(2);
         arr[1].grid(1, 2, 3, 0, 0, 5, 0.25f);
       }},
      {ege_CID_RBFMap3D, [](ebs_Object& o) {
         ege_RBFMap3D& map = static_cast<ege_RBFMap3D&>(o);
         ege_Cluster3D src, dst;
         src.grid(2, 2, 2, 0, 0, 0, 1);
         dst.grid(2, 2, 2, 0.5f, -1, 2, 1.5f);
         map.type(ege_RBF_THIN_PLATE_SPLINE);
         map.altType(ets_TRANS);
         map.sigma(0.75f);
         map.srcCluster(src);
         map.dstCluster(dst);
       }},
      {ege_CID_RBFMap2D, [](ebs_Object& o) {
         ege_RBFMap2D& map = static_cast<ege_RBFMap2D&>(o);
         ege_Cluster2D src, dst;
         src.grid(2, 2, 0, 0, 1);
         dst.grid(2, 2, 0.5f, -1, 1.5f);
         map.type(ege_RBF_GAUSSIAN);
         map.altType(ets_RIGID);
         map.sigma(2.5f);
         map.srcCluster(src, true);
         map.dstCluster(dst, true);
       }},
  };
  return table;
}

TEST_F(GeometryRoundTrip, EveryCreatableClassInBothForms) {
  fa_test::roundTripEveryClass(ege_CID_NoClass, ege_CID_RBFMap2D, ege_classIdOf, fillers());
}

}  // namespace
