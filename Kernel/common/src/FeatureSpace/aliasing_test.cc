// Assignments whose source is an object the target holds: outer =
// *outer.member for every member that holds an object. Unmended, assigning
// that member released the source while the rest of it was still to be
// read (heap use after free); each row runs in a child.
#include <gtest/gtest.h>

#include "Kernel/common/src/FeatureSpace/bimap.h"
#include "Kernel/common/src/FeatureSpace/cascademap.h"
#include "Kernel/common/src/FeatureSpace/identitymap.h"
#include "Kernel/common/src/FeatureSpace/imageprojector.h"
#include "Kernel/common/src/FeatureSpace/kernelmap.h"
#include "Kernel/common/src/FeatureSpace/kernelscalarmap.h"
#include "Kernel/common/src/FeatureSpace/ldpmap.h"
#include "Kernel/common/src/FeatureSpace/localmaparr.h"
#include "Kernel/common/src/FeatureSpace/polarmap.h"
#include "Kernel/common/src/FeatureSpace/projector.h"
#include "Kernel/common/src/FeatureSpace/relatorsimnormerarrrelator.h"
#include "Kernel/common/src/FeatureSpace/scalarmaprelator.h"
#include "Kernel/common/src/FeatureSpace/simnormerarr.h"
#include "Kernel/common/src/FeatureSpace/splitmap.h"
#include "Kernel/common/src/FeatureSpace/windowsimnormer.h"
#include "Kernel/common/src/Basic/aliasing_test_util.h"
#include "Kernel/common/src/FeatureSpace/featurespacelib.h"
#include "Kernel/common/src/FeatureSpace/testing/fs_test_util.h"
#include "Kernel/common/src/Operator/linsclmap.h"
#include "Kernel/common/src/Operator/operatorlib.h"
#include "Kernel/common/src/Operator/powermaps.h"
#include "Kernel/common/src/Tensor/floatmat.h"

namespace {

class FeatureSpaceAliasing : public testing::Test {
 protected:
  static void SetUpTestSuite() { vfs_init(); }
};

TEST_F(FeatureSpaceAliasing, AssignedAnObjectTheyHold) {
  fa_test::expectEachHoldsInChild({
      {"vfs_CascadeMap.mapArrE",
       [] { return fa_test::takesFromOwnArr<vfs_CascadeMap>([](vfs_CascadeMap& o) -> ebs_ObjectArr& { return const_cast<ebs_ObjectArr&>(o.mapArr()); }); }},
      {"vfs_KernelScalarMap.kernelE",
       [] { return fa_test::takesFromOwnRef<vfs_KernelScalarMap>([](vfs_KernelScalarMap& o) -> ebs_ObjectRef& { return const_cast<ebs_ObjectRef&>(o.kernel()); }); }},
      {"vfs_LdpMap.vecArrE",
       [] { return fa_test::takesFromOwnArr<vfs_LdpMap>([](vfs_LdpMap& o) -> ebs_ObjectArr& { return const_cast<ebs_ObjectArr&>(o.vecArr()); }); }},
      {"vfs_RelatorSimNormerArrRelator.relatorE",
       [] { return fa_test::takesFromOwnRef<vfs_RelatorSimNormerArrRelator>([](vfs_RelatorSimNormerArrRelator& o) -> ebs_ObjectRef& { return const_cast<ebs_ObjectRef&>(o.relator()); }); }},
      // Not an assignment: a polar map writes each element only after it
      // read it, so only an output that fits its memory (a resize frees the
      // block the input views) shows it.
      {"vfs_PolarMap.map of a view of the output",
       [] {
         bool same = true;
         for (bool toPolar : {true, false}) {
           const vfs_PolarMap polar(toPolar);
           same = same && fa_test::mapsAViewAsACopy<ets_FloatVec>(
                              [&](const ets_FloatVec& inA, ets_FloatVec& outA) { polar.map(inA, outA); },
                              {0.5f, 0.25f, 2}, true);
         }
         return same;
       }},
  });
}

// Mapping an input that views the output's block gives what a copy of it
// gives: unmended, the maps cleared or wrote the output while the input was
// still to be read.
TEST_F(FeatureSpaceAliasing, MappedFromAViewOfTheirOutput) {
  using vfs_test::vecOf;
  vop_init();  // the pieces below are operator maps
  vfs_LdpMap ldp;
  ebs_ObjectArr directions;
  directions.pushBack(vecOf({1, 0, 0}));
  directions.pushBack(vecOf({0, 1, 0}));
  ldp.set(directions, ebs_FloatArr());
  ets_FloatMat rows;
  rows.size(0, 2);
  rows[0] = vecOf({1, 0, 0});
  rows[1] = vecOf({0, 1, 0});
  const vfs_Projector projector(rows);
  ebs_ObjectArr pieces;
  pieces.size(2);
  pieces.set(0, vop_SquVecMap());
  pieces.set(1, vfs_IdentityMap());
  vfs_LocalMapArr local;
  local.set(vfs_test::intArrOf({1, 3}), pieces);
  vfs_SplitMap split;
  split.windows(2, 2, 0, 2);
  split.map1(vfs_IdentityMap());
  split.map2(vfs_IdentityMap());
  vfs_BiMap bi;
  bi.set(vop_LinSclMap(vecOf({1, 0, 0}), 0), vfs_IdentityMap(), vfs_IdentityMap());
  const struct {
    const char* name;
    const ets_VectorMap& map;
    std::vector<float> in;
  } cases[] = {
      {"vfs_LdpMap", ldp, {3, 4, 5}},
      {"vfs_Projector", projector, {3, 4, 5}},
      {"vfs_LocalMapArr", local, {2, 3, 4, 5}},
      {"vfs_SplitMap", split, {1, 2, 3, 4}},
      {"vfs_BiMap", bi, {0.25f, 4, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(fa_test::mapsAViewAsACopy<ets_FloatVec>(
        [&](const ets_FloatVec& inA, ets_FloatVec& outA) { c.map.map(inA, outA); }, c.in));
  }
}

}  // namespace
