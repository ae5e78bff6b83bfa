// Assignments whose source is an object the target holds: outer =
// *outer.member for every member that holds an object. Unmended, assigning
// that member released the source while the rest of it was still to be
// read (heap use after free); each row runs in a child.
#include <gtest/gtest.h>

#include "Kernel/common/src/FeatureSpace/bimap.h"
#include "Kernel/common/src/FeatureSpace/cascademap.h"
#include "Kernel/common/src/FeatureSpace/imageprojector.h"
#include "Kernel/common/src/FeatureSpace/kernelmap.h"
#include "Kernel/common/src/FeatureSpace/kernelscalarmap.h"
#include "Kernel/common/src/FeatureSpace/ldpmap.h"
#include "Kernel/common/src/FeatureSpace/localmaparr.h"
#include "Kernel/common/src/FeatureSpace/relatorsimnormerarrrelator.h"
#include "Kernel/common/src/FeatureSpace/scalarmaprelator.h"
#include "Kernel/common/src/FeatureSpace/simnormerarr.h"
#include "Kernel/common/src/FeatureSpace/splitmap.h"
#include "Kernel/common/src/FeatureSpace/windowsimnormer.h"
#include "Kernel/common/src/Basic/aliasing_test_util.h"
#include "Kernel/common/src/FeatureSpace/featurespacelib.h"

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
  });
}

}  // namespace
