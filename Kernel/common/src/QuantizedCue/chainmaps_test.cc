// The chained and parallel vector maps: the worked chains both ways round,
// nesting equal to flat lists, in place, a failing item, refused items and
// both text forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/QuantizedCue/chainmaps.h"
#include "Kernel/common/src/QuantizedCue/elementmaps.h"
#include "Kernel/common/src/QuantizedCue/pairmaps.h"
#include "Kernel/common/src/QuantizedCue/testing/vqc_test_util.h"

namespace {

using vqc_test::errorOf;
using vqc_test::formOf;
using vqc_test::valuesOf;
using vqc_test::vecOf;

class QuantizedCueChainMaps : public vqc_test::QuantizedCueTest {};

template <class Map>
Map mapOf(std::initializer_list<const ebs_Object*> itemsA) {
  Map map;
  for (const ebs_Object* item : itemsA) map.vecMapArrE.grow().assign(*item);
  return map;
}

TEST_F(QuantizedCueChainMaps, ChainsAndParallelMaps) {
  const vqc_PairAvgVecMap pair;
  const vqc_L2NormVecMap norm;
  EXPECT_EQ((std::vector<float>{0.49613893f, 0.8682431f}),
            valuesOf(mapOf<vqc_VecMapArrChnVecMap>({&pair, &norm}).map(vecOf({1, 2, 3, 5}))));
  EXPECT_EQ((std::vector<float>{0.32025629f, 0.56044853f}),
            valuesOf(mapOf<vqc_VecMapArrChnVecMap>({&norm, &pair}).map(vecOf({1, 2, 3, 5}))));
  EXPECT_EQ((std::vector<float>{0.6f, 0.8f, 3.5f}),
            valuesOf(mapOf<vqc_VecMapPrlArrVecMap>({&norm, &pair}).map(vecOf({3, 4}))));
  EXPECT_EQ((std::vector<float>{3.5f, 0.6f, 0.8f}),
            valuesOf(mapOf<vqc_VecMapPrlArrVecMap>({&pair, &norm}).map(vecOf({3, 4}))));
  EXPECT_EQ((std::vector<float>{1, 2}), valuesOf(vqc_VecMapArrChnVecMap().map(vecOf({1, 2}))));
  EXPECT_EQ(0, vqc_VecMapPrlArrVecMap().map(vecOf({1, 2})).size());
  // Nesting gives what the flat list gives; in place too.
  const vqc_ScaleVecMap scale(2.0f);
  const vqc_VecMapArrChnVecMap inner = mapOf<vqc_VecMapArrChnVecMap>({&pair, &scale});
  const vqc_VecMapArrChnVecMap nested = mapOf<vqc_VecMapArrChnVecMap>({&inner, &norm});
  const vqc_VecMapArrChnVecMap flat = mapOf<vqc_VecMapArrChnVecMap>({&pair, &scale, &norm});
  const ets_FloatVec in = vecOf({1, 7, 3, 5, 2, 8});
  EXPECT_EQ(valuesOf(flat.map(in)), valuesOf(nested.map(in)));
  ets_FloatVec same = in;
  nested.map(same, same);
  EXPECT_EQ(valuesOf(flat.map(in)), valuesOf(same));
  const vqc_VecMapPrlArrVecMap innerPrl = mapOf<vqc_VecMapPrlArrVecMap>({&pair, &scale});
  EXPECT_EQ(valuesOf(mapOf<vqc_VecMapPrlArrVecMap>({&pair, &scale, &norm}).map(in)),
            valuesOf(mapOf<vqc_VecMapPrlArrVecMap>({&innerPrl, &norm}).map(in)));
  // An input that views the output's block reads as it was given.
  ets_FloatVec out34 = vecOf({3, 4});
  ets_FloatVec view;
  view.data = out34.data;
  view.sizeE = view.allocatedSize = 2;
  view.ownData = false;
  mapOf<vqc_VecMapPrlArrVecMap>({&norm, &pair}).map(view, out34);
  EXPECT_EQ((std::vector<float>{0.6f, 0.8f, 3.5f}), valuesOf(out34));
  // A failing item leaves the chain's output as it was.
  const vqc_PairAvgVecMap zero(0, false);
  ets_FloatVec out = vecOf({9});
  EXPECT_NE("(no error)", errorOf([&] { mapOf<vqc_VecMapArrChnVecMap>({&scale, &zero}).map(in, out); }));
  EXPECT_EQ((std::vector<float>{9}), valuesOf(out));
}

// countA clones of itemA.
template <class Map>
Map repeated(const ebs_Object& itemA, int32 countA) {
  Map map;
  for (int32 i = 0; i < countA; ++i) map.vecMapArrE.grow().assign(itemA);
  return map;
}

// A join outgrows its input without storing what it adds, so a stored chain
// of joins of a few kilobytes asked for 2^31 elements a call: past 2^24 the
// parallel map refuses, keeping the items joined so far (the chain's output
// stays as it was).
TEST_F(QuantizedCueChainMaps, JoinedOutputIsBounded) {
  // 32 empty chains, each a copy of the input.
  const auto times32 = repeated<vqc_VecMapPrlArrVecMap>(vqc_VecMapArrChnVecMap(), 32);
  vqc_VecMapArrChnVecMap stored;
  vqc_test::readFrom(formOf(repeated<vqc_VecMapArrChnVecMap>(times32, 2)), stored);
  const struct {
    const char* name;
    const ets_VectorMap* map;
    int32 inSize;   // the join refused holds 2^24 + 32 or 2^24 + 1024
    int32 outSize;  // kept on the refusal
  } cases[] = {
      {"32 items of 2^19 + 1", &times32, (1 << 19) + 1, 31 * ((1 << 19) + 1)},
      {"a stored chain of two such", &stored, (1 << 14) + 1, 0},
  };
  for (const auto& c : cases) {
    ets_FloatVec in;
    in.size(c.inSize);
    in.fill(1.0f);
    ets_FloatVec out;
    EXPECT_EQ("const ets_VectorMap& vqc_VecMapPrlArrVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) "
              "const:\noutput is too large",
              errorOf([&] { c.map->map(in, out); }))
        << c.name;
    EXPECT_EQ(c.outSize, out.size()) << c.name;
  }
}

TEST_F(QuantizedCueChainMaps, ItemsAndStoredForms) {
  const vqc_L2NormVecMap norm;
  const vqc_VecMapArrChnVecMap chain = mapOf<vqc_VecMapArrChnVecMap>({&norm});
  const std::string text = formOf(chain);
  EXPECT_EQ(0u, text.find("vqc_VecMapArrChnVecMap 1.00\nvec map arr = ebs_ObjectArr size = 1"));
  vqc_VecMapArrChnVecMap back;
  vqc_test::readFrom("vqc_VecMapArrChnVecMap 1.00\nvqc_L2NormVecMap 1.00\nend_of_list\n", back);
  EXPECT_EQ(text, formOf(back));
  // Items that are no vector maps are refused on read; the list stays.
  EXPECT_EQ("esm_InStream& vqc_VecMapPrlArrVecMap::read( esm_InStream& inA ):\nelement 0 of the map array holds "
            "class 'vqc_Cue', which is no ets_VectorMap",
            errorOf([&] {
              vqc_VecMapPrlArrVecMap prl;
              vqc_test::readFrom("vqc_VecMapPrlArrVecMap 1.00\n" + formOf(vqc_Cue()) + "\nend_of_list\n", prl);
            }));
  vqc_VecMapArrChnVecMap foreign = chain;
  foreign.vecMapArrE.grow().assign(vqc_Cue());
  EXPECT_EQ("const ets_VectorMap& vqc_VecMapArrChnVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) "
            "const:\nelement 1 of the map array holds class 'vqc_Cue', which is no ets_VectorMap",
            errorOf([&] { foreign.map(vecOf({1})); }));
  EXPECT_EQ(1, vqc_VecMapArrChnVecMap(chain).vecMapArrE.size());
}

}  // namespace
