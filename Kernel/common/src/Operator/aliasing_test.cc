// Assignments whose source is an object the target holds: outer =
// *outer.member for every member that holds an object. Unmended, assigning
// that member released the source while the rest of it was still to be
// read (heap use after free); each row runs in a child.
#include <gtest/gtest.h>

#include "Kernel/common/src/Operator/mapchains.h"
#include "Kernel/common/src/Operator/prjvecmap.h"
#include "Kernel/common/src/Basic/aliasing_test_util.h"
#include "Kernel/common/src/Operator/operatorlib.h"
#include "Kernel/common/src/Operator/testing/op_test_util.h"

namespace {

class OperatorAliasing : public vop_test::OperatorTest {};

TEST_F(OperatorAliasing, AssignedAnObjectTheyHold) {
  fa_test::expectEachHoldsInChild({
      {"vop_SclMapSclOpChnSclMap.sclMapE",
       [] { return fa_test::takesFromOwnRef<vop_SclMapSclOpChnSclMap>([](vop_SclMapSclOpChnSclMap& o) -> ebs_ObjectRef& { return const_cast<ebs_ObjectRef&>(o.sclMap()); }); }},
      {"vop_PrjVecMap.subSpaceE",
       [] { return fa_test::takesFromOwnRef<vop_PrjVecMap>([](vop_PrjVecMap& o) -> ebs_ObjectRef& { return const_cast<ebs_ObjectRef&>(o.subSpace()); }); }},
  });
}

}  // namespace
