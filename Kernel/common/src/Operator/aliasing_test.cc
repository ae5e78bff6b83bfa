// Assignments whose source is an object the target holds: outer =
// *outer.member for every member that holds an object. Unmended, assigning
// that member released the source while the rest of it was still to be
// read (heap use after free); each row runs in a child.
#include <gtest/gtest.h>

#include "Kernel/common/src/Operator/elementmaps.h"
#include "Kernel/common/src/Operator/mapchains.h"
#include "Kernel/common/src/Operator/pairavgvecmap.h"
#include "Kernel/common/src/Operator/powermaps.h"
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

// Mapping an input that views the output's block: a run taken into an
// output that fits its memory takes a new block, and, unmended, read the
// input from the freed one.
TEST_F(OperatorAliasing, MappedFromAViewOfTheirOutput) {
  fa_test::expectEachHoldsInChild({
      {"vop_SubVecMap.map of a view of the output",
       [] {
         ets_FloatVec out;
         out.size(4);
         for (int32 i = 0; i < 4; ++i) out[i] = static_cast<float>(i + 1);
         out.fitMemory = true;
         ets_FloatVec view;
         view.data = out.data;
         view.sizeE = view.allocatedSize = 4;
         view.ownData = false;
         vop_SubVecMap(1, 2).map(view, out);
         return out.size() == 2 && out[0] == 2.0f && out[1] == 3.0f;
       }},
      {"vop_PairAvgVecMap.map of a view of the output",
       [] {
         ets_FloatVec out;
         out.size(4);
         for (int32 i = 0; i < 4; ++i) out[i] = static_cast<float>(i + 1);
         out.fitMemory = true;
         ets_FloatVec view;
         view.data = out.data;
         view.sizeE = view.allocatedSize = 4;
         view.ownData = false;
         vop_PairAvgVecMap(1, false).map(view, out);
         return out.size() == 2 && out[0] == 1.5f && out[1] == 3.5f;
       }},
  });
}

// The same for maps whose output fits the block it has: no block is freed,
// but, unmended, the first results overwrote the elements still to be read.
TEST_F(OperatorAliasing, MappedFromAViewOfTheirOutputInPlace) {
  const vop_SquVecMap squares;
  const vop_CubVecMap cubes;
  const struct {
    const char* name;
    const ets_VectorMap& map;
  } cases[] = {{"vop_SquVecMap", squares}, {"vop_CubVecMap", cubes}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(fa_test::mapsAViewAsACopy<ets_FloatVec>(
        [&](const ets_FloatVec& inA, ets_FloatVec& outA) { c.map.map(inA, outA); }, {2, 3, 5}));
  }
}

}  // namespace
