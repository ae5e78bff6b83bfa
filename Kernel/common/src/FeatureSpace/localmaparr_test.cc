// The local map array and the split map: pieces and windows mapped and
// joined in order, dropped pieces, size checks, grown and shrunk outputs,
// and the refused stored numbers and maps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/FeatureSpace/identitymap.h"
#include "Kernel/common/src/FeatureSpace/l1simnormer.h"
#include "Kernel/common/src/FeatureSpace/localmaparr.h"
#include "Kernel/common/src/FeatureSpace/splitmap.h"
#include "Kernel/common/src/FeatureSpace/testing/fs_test_util.h"
#include "Kernel/common/src/FeatureSpace/transvecmap.h"
#include "Kernel/common/src/Operator/powermaps.h"

namespace {

using vfs_test::errorOf;
using vfs_test::formOf;
using SizesOf = ebs_IntArr (*)(std::initializer_list<int32>);
const SizesOf sizesOf = vfs_test::intArrOf;
using vfs_test::valuesOf;
using vfs_test::vecOf;

class PieceMaps : public vfs_test::FeatureSpaceTest {};

// Notes where the input it is handed lies, and passes it through.
class WhereMap : public ets_VectorMap {
 public:
  explicit WhereMap(std::vector<const float*>* seenA) : seen(seenA) {}
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new WhereMap(*this));
    return copy;
  }
  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override {
    seen->push_back(inVecA.data);
    outVecA = inVecA;
    return *this;
  }
  std::vector<const float*>* seen;
};

// Counts its living instances, to see when a holder destroys its maps.
class CountedMap : public ets_VectorMap {
 public:
  explicit CountedMap(int* liveA) : live(liveA) { ++*live; }
  ~CountedMap() override { --*live; }
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new CountedMap(live));
    return copy;
  }
  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override {
    outVecA = inVecA;
    return *this;
  }
  int* live;
};


TEST_F(PieceMaps, LocalMapArrJoinsPieces) {
  vfs_LocalMapArr none;
  EXPECT_EQ(0, none.map(ets_FloatVec()).size());
  EXPECT_EQ(
      "const ets_VectorMap& vfs_LocalMapArr::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const:\n input "
      "vector size (1) differs from local size sum (0)",
      errorOf([&] { none.map(vecOf({1})); }));
  // Pieces 2, 0, 1, 2: the first squared (quadratic expansion), the empty one
  // translated to (7), the third dropped, the last passed through.
  ebs_ObjectArr maps;
  maps.size(4);
  maps.set(0, vop_SquVecMap());
  maps.set(1, vfs_TransVecMap(vecOf({7})));
  maps.set(3, vfs_IdentityMap());
  vfs_LocalMapArr map;
  map.set(sizesOf({2, 0, 1, 2}), maps);
  ets_FloatVec x = vecOf({1, 2, 99, 4, 5});
  std::vector<float> want = valuesOf(vop_SquVecMap().map(vecOf({1, 2})));
  for (float v : {7.0f, 4.0f, 5.0f}) want.push_back(v);
  // An output that held a longer result ends with the new result's size.
  ets_FloatVec out;
  out.size(20);
  out.fill(-1);
  map.map(x, out);
  EXPECT_EQ(want, valuesOf(out));
  map.map(x, x);
  EXPECT_EQ(want, valuesOf(x));
  EXPECT_EQ(
      "const ets_VectorMap& vfs_LocalMapArr::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const:\n input "
      "vector size (4) differs from local size sum (5)",
      errorOf([&] { map.map(vecOf({1, 2, 3, 4}), out); }));
  EXPECT_EQ(want, valuesOf(out));
  // Freeing drops the pieces and destroys the maps it held.
  int live = 0;
  {
    ebs_ObjectArr held;
    held.size(1);
    held.set(0, CountedMap(&live));
    map.set(sizesOf({2}), held);
  }
  EXPECT_EQ(1, live);
  map.free();
  EXPECT_EQ(0, live);
  EXPECT_EQ(0, map.map(ets_FloatVec()).size());
}

TEST_F(PieceMaps, InnerMapsReadThePiecesInPlace) {
  std::vector<const float*> seen;
  ebs_ObjectArr maps;
  maps.size(2);
  maps.set(0, WhereMap(&seen));
  maps.set(1, WhereMap(&seen));
  vfs_LocalMapArr local;
  local.set(sizesOf({2, 3}), maps);
  const ets_FloatVec x = vecOf({1, 2, 3, 4, 5});
  EXPECT_EQ(valuesOf(x), valuesOf(local.map(x)));
  vfs_SplitMap split;
  split.windows(3, 2, 1, 2);
  split.map1(WhereMap(&seen));
  split.map2(WhereMap(&seen));
  EXPECT_EQ(std::vector<float>({4, 5, 2, 3}), valuesOf(split.map(x)));
  EXPECT_EQ((std::vector<const float*>{x.data, x.data + 2, x.data + 3, x.data + 1}), seen);
}

TEST_F(PieceMaps, LocalMapArrRefusesBrokenPieces) {
  vfs_LocalMapArr map;
  const char kSet[] = "void vfs_LocalMapArr::set( const ebs_IntArr& sizeArrA, const ebs_ObjectArr& mapArrA ):\n";
  ebs_ObjectArr one;
  one.pushBack(vfs_IdentityMap());
  EXPECT_EQ(std::string(kSet) + "1 maps for 2 pieces", errorOf([&] { map.set(sizesOf({1, 1}), one); }));
  EXPECT_EQ(std::string(kSet) + "size -1 of piece 0 is negative", errorOf([&] { map.set(sizesOf({-1}), one); }));
  ebs_ObjectArr foreign;
  foreign.pushBack(vfs_L1SimNormer());
  EXPECT_EQ(std::string(kSet) + "entry 0 of map arr: class 'vfs_L1SimNormer' is no ets_VectorMap",
            errorOf([&] { map.set(sizesOf({1}), foreign); }));
  map.set(sizesOf({1}), one);
  // The reader takes the pieces as stored; map refuses them before it would
  // view before the input, read past the maps or downcast an entry.
  const std::string kMap =
      "const ets_VectorMap& vfs_LocalMapArr::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const:\n";
  const struct {
    ebs_IntArr sizes;
    const ebs_ObjectArr* maps;
    std::string error;
  } cases[] = {
      {sizesOf({-2}), &one, kMap + "size -2 of piece 0 is negative"},
      {sizesOf({1, 1}), &one, kMap + "1 maps for 2 pieces"},
      {sizesOf({1}), &foreign, kMap + "entry 0 of map arr: class 'vfs_L1SimNormer' is no ets_VectorMap"},
  };
  for (const auto& c : cases) {
    const std::string stored =
        "vfs_LocalMapArr 1.00\nsize arr = " + formOf(c.sizes) + "\nmap arr =  " + formOf(*c.maps) + "\n";
    vfs_LocalMapArr read;
    read.readFromString(stored.c_str());
    EXPECT_EQ(stored, formOf(read));
    EXPECT_EQ(c.error, errorOf([&] { read.map(vecOf({3})); }));
  }
  EXPECT_EQ(std::vector<float>({3}), valuesOf(map.map(vecOf({3}))));
  EXPECT_EQ(0u, formOf(map).find("vfs_LocalMapArr 1.00\nsize arr = "));
  EXPECT_NE(std::string::npos, formOf(map).find("\nmap arr =  "));
  vfs_LocalMapArr back;
  back.readFromString(formOf(map).c_str());
  EXPECT_EQ(formOf(map), formOf(back));
}

TEST_F(PieceMaps, SplitMapWindows) {
  vfs_SplitMap split;
  const std::string tooSmall =
      "const ets_VectorMap& vfs_SplitMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const:\ninput "
      "vector size too small";
  split.windows(3, 2, 0, 2);
  EXPECT_EQ(0, split.map(vecOf({1, 2, 3, 4, 5})).size());
  EXPECT_EQ(tooSmall, errorOf([&] { split.map(vecOf({1, 2, 3, 4})); }));
  // Map 2 alone; then both, window 2 before window 1 in the input and
  // overlapping it: map 1's result still first.
  split.map2(vfs_TransVecMap(vecOf({10, 10})));
  EXPECT_EQ(std::vector<float>({11, 12}), valuesOf(split.map(vecOf({1, 2, 3, 4, 5}))));
  split.map1(vfs_IdentityMap());
  split.windows(1, 3, 0, 2);
  ets_FloatVec x = vecOf({1, 2, 3, 4});
  split.map(x, x);
  EXPECT_EQ(std::vector<float>({2, 3, 4, 11, 12}), valuesOf(x));
  EXPECT_EQ("void vfs_SplitMap::windows( int32 offs1A, int32 size1A, int32 offs2A, int32 size2A ):\nnegative window "
            "(offs 1 0, size 1 -1, offs 2 0, size 2 0)",
            errorOf([&] { split.windows(0, -1, 0, 0); }));
  // The stored form, read back as stored: a negative window and a map of
  // another class too, which map refuses.
  const std::string form = formOf(split);
  for (const char* label : {"\noffs 1 = 1\nsize 1 = 3\noffs 2 = 0\nsize 2 = 2\nmap 1 = ", "\nmap 2 = "}) {
    EXPECT_NE(std::string::npos, form.find(label)) << label;
  }
  vfs_SplitMap back;
  back.readFromString(form.c_str());
  EXPECT_EQ(form, formOf(back));
  std::string negative = form;
  negative.replace(negative.find("offs 2 = 0"), 10, "offs 2 = -4");
  std::string foreign = form;
  const std::string identity = formOf(ebs_ObjectRef(vfs_IdentityMap()));
  foreign.replace(foreign.find(identity), identity.size(), formOf(ebs_ObjectRef(vfs_L1SimNormer())));
  const struct {
    std::string stored, error;
  } cases[] = {
      {negative, tooSmall},
      {foreign, "const ets_VectorMap& vfs_SplitMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const:\n"
                "class 'vfs_L1SimNormer' is no ets_VectorMap"},
  };
  for (const auto& c : cases) {
    vfs_SplitMap read;
    read.readFromString(c.stored.c_str());
    EXPECT_EQ(c.stored, formOf(read));
    EXPECT_EQ(c.error, errorOf([&] { read.map(vecOf({1, 2, 3, 4, 5})); }));
  }
}

// Joins outgrow their input without storing what they add: two windows over
// the whole input double it, so a stored chain of them asked for 2^31
// elements a call. A join past 2^24 elements is refused, also where each
// part stays below it.
TEST_F(PieceMaps, JoinedOutputIsBounded) {
  const int32 half = (1 << 23) + 1;
  vfs_SplitMap twice;
  twice.windows(0, half, 0, half);
  twice.map1(vfs_IdentityMap());
  twice.map2(vfs_IdentityMap());
  vfs_SplitMap quarterTwice = twice;
  quarterTwice.windows(0, half / 2 + 1, 0, half / 2 + 1);
  ebs_ObjectArr maps;
  maps.pushBack(quarterTwice);
  maps.pushBack(quarterTwice);
  vfs_LocalMapArr pieces;
  pieces.set(sizesOf({half / 2 + 1, half / 2 + 1}), maps);
  const struct {
    const char* name;
    const ets_VectorMap* map;
    const char* signature;
    int32 inSize;
  } cases[] = {
      {"split map, both windows of 2^23 + 1", &twice, "vfs_SplitMap", half},
      {"two pieces, each doubled to 2^23 + 2", &pieces, "vfs_LocalMapArr", 2 * (half / 2 + 1)},
  };
  for (const auto& c : cases) {
    ets_FloatVec in;
    in.size(c.inSize);
    in.fill(1.0f);
    EXPECT_EQ(std::string("const ets_VectorMap& ") + c.signature +
                  "::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const:\noutput is too large",
              errorOf([&] { c.map->map(in); }))
        << c.name;
  }
}

}  // namespace
