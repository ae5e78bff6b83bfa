// The kernel map: weights from kernels against reference vectors, the fixed
// map and the bypass share, spheric and concatenating forms, pre maps, the
// checks of what it holds, and its stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kernel/common/src/FeatureSpace/identitymap.h"
#include "Kernel/common/src/FeatureSpace/kernelmap.h"
#include "Kernel/common/src/FeatureSpace/l1simnormer.h"
#include "Kernel/common/src/FeatureSpace/subvecmap.h"
#include "Kernel/common/src/FeatureSpace/testing/fs_test_util.h"
#include "Kernel/common/src/Operator/powermaps.h"
#include "Kernel/common/src/Statistics/kernel.h"

namespace {

using vfs_test::errorOf;
using vfs_test::expectNear;
using vfs_test::formOf;
using vfs_test::valuesOf;
using vfs_test::vecArrOf;
using vfs_test::vecOf;

class KernelMaps : public vfs_test::FeatureSpaceTest {};


ebs_ObjectArr arrOfObjects(std::initializer_list<const ebs_Object*> objectsA) {
  ebs_ObjectArr arr;
  for (const ebs_Object* o : objectsA) arr.pushBack(*o);
  return arr;
}


TEST_F(KernelMaps, BlendsByKernelWeights) {
  EXPECT_EQ(0, vfs_KernelMap().map(vecOf({1, 2})).size());
  // No local map, bypass 0.5: c = 2, the identity; spheric: unit length.
  vfs_KernelMap bypass;
  bypass.bypassWeight(0.5f);
  EXPECT_EQ(std::vector<float>({3, 4}), valuesOf(bypass.map(vecOf({3, 4}))));
  bypass.spheric(true);
  expectNear({0.6f, 0.8f}, bypass.map(vecOf({3, 4})));
  // One local map (first element) of identity-kernel weight k = x . r = 2,
  // fixed map (second element) of weight 1: 2/3 M(x) + 1/3 F(x).
  vfs_KernelMap blend;
  est_IdentityKernel identity;
  vfs_SubVecMap first(0, 1);
  blend.set(vecArrOf({vecOf({1, 0})}), arrOfObjects({&identity}), arrOfObjects({&first}));
  blend.fixedMap(vfs_SubVecMap(1, 1));
  ets_FloatVec x = vecOf({2, 9});
  expectNear({2.0f / 3 * 2 + 1.0f / 3 * 9}, blend.map(x));
  blend.map(x, x);
  expectNear({2.0f / 3 * 2 + 1.0f / 3 * 9}, x);
  // A negative bypass adds no part but lowers s: c = 1 / (2 + 1 - 0.5).
  blend.bypassWeight(-0.5f);
  expectNear({0.4f * 2 * 2 + 0.4f * 9}, blend.map(vecOf({2, 9})));
  // Kernels of value 0 and nothing else: c = 0, zeros of the maps' size.
  vfs_KernelMap zero;
  vfs_IdentityMap same;
  zero.set(vecArrOf({vecOf({0, 1})}), arrOfObjects({&identity}), arrOfObjects({&same}));
  EXPECT_EQ(std::vector<float>({0, 0}), valuesOf(zero.map(vecOf({1, 0}))));
}

TEST_F(KernelMaps, OneKernelForEveryMapAndConcatenation) {
  vfs_KernelMap map;
  est_IdentityKernel identity;
  vfs_SubVecMap head(0, 3);
  vfs_SubVecMap tail(2, 3);
  map.set(vecArrOf({vecOf({1, 0, 0, 0, 0}), vecOf({0, 1, 0, 0, 0}), vecOf({0, 0, 0, 0, 1})}), arrOfObjects({&identity}),
          arrOfObjects({&head, &tail, &head}));
  map.additive(false);
  const ets_FloatVec x = vecOf({1, 2, 3, 4, 5});
  ets_FloatVec out = map.map(x);
  EXPECT_EQ(std::vector<float>({1, 2, 5}), valuesOf(map.weightArr()));
  const float c = 1.0f / 8;
  std::vector<float> want;
  for (float v : {1.0f, 2.0f, 3.0f}) want.push_back(v * (c * 1));
  for (float v : {3.0f, 4.0f, 5.0f}) want.push_back(v * (c * 2));
  for (float v : {1.0f, 2.0f, 3.0f}) want.push_back(v * (c * 5));
  EXPECT_EQ(want, valuesOf(out));
  // A part longer than the input grows the output, the order kept: the
  // local map (the quadratic expansion) has kernel weight 0, the bypass
  // weight 1: c = 1, the expansion's values times 0, then (1, 2).
  vfs_KernelMap longer;
  vop_SquVecMap square;
  longer.set(vecArrOf({vecOf({0, 0})}), arrOfObjects({&identity}), arrOfObjects({&square}));
  longer.additive(false);
  longer.bypassWeight(1);
  const ets_FloatVec y = vecOf({1, 2});
  ets_FloatVec expanded = square.map(y);
  std::vector<float> grown = valuesOf(expanded);
  for (float& v : grown) v *= 0.0f;
  grown.push_back(1);
  grown.push_back(2);
  EXPECT_EQ(grown, valuesOf(longer.map(y)));
  // Additive parts of different sizes: the addition's size error.
  map.additive(true);
  EXPECT_EQ("ets_FloatVec& ets_FloatVec::operator+=( const ets_FloatVec& floatVecA ):\nfloatVecA.sizeE (5) != sizeE (3)",
            errorOf([&] {
              vfs_KernelMap mixed(map);
              mixed.fixedMap(vfs_IdentityMap());
              mixed.map(x);
            }));
}

// Concatenation outgrows the input without storing what it adds (every
// local map's part is as long as the input), so a stored chain of such maps
// asked for 2^31 elements a call: a join past 2^24 elements is refused
// before it is reserved.
TEST_F(KernelMaps, JoinedOutputIsBounded) {
  vfs_KernelMap twice;
  est_IdentityKernel identity;
  vfs_IdentityMap same;
  twice.set(vecArrOf({vecOf({1}), vecOf({1})}), arrOfObjects({&identity}), arrOfObjects({&same, &same}));
  twice.weightPreMap(vfs_SubVecMap(0, 1));
  twice.additive(false);
  ets_FloatVec in;
  in.size((1 << 23) + 1);
  in.fill(1.0f);
  EXPECT_EQ("const ets_VectorMap& vfs_KernelMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const:\n"
            "output of 16777218 values is too large",
            errorOf([&] { twice.map(in); }));
}

// Weights whose sum float cannot invert or cannot hold: the shares are
// still the weights over their sum.
TEST_F(KernelMaps, WeightSumsBeyondFloat) {
  est_IdentityKernel identity;
  vfs_IdentityMap same;
  const struct {
    ets_FloatVec reference1, reference2;
  } cases[] = {
      {vecOf({1e-40f, 0}), ets_FloatVec()},       // one weight of 1e-40: 1 / s is beyond float
      {vecOf({3e38f, 0}), vecOf({3e38f, 0})},     // two weights of 3e38: s is beyond float
      {vecOf({1e-40f, 0}), vecOf({3e-40f, 0})},
  };
  for (const auto& c : cases) {
    vfs_KernelMap map;
    if (c.reference2.size() == 0) {
      map.set(vecArrOf({c.reference1}), arrOfObjects({&identity}), arrOfObjects({&same}));
    } else {
      map.set(vecArrOf({c.reference1, c.reference2}), arrOfObjects({&identity}),
              arrOfObjects({&same, &same}));
    }
    expectNear({1, 2}, map.map(vecOf({1, 2})), 1e-6f);
  }
}

TEST_F(KernelMaps, SphericPartsAndPreMaps) {
  vfs_KernelMap map;
  est_IdentityKernel identity;
  vfs_IdentityMap same;
  // The weight pre map cuts the kernel input to one value; the main pre map
  // drops the first element before the local map and the bypass.
  map.set(vecArrOf({vecOf({2})}), arrOfObjects({&identity}), arrOfObjects({&same}));
  map.weightPreMap(vfs_SubVecMap(0, 1));
  map.mainPreMap(vfs_SubVecMap(1, -1));
  map.bypassWeight(1);
  map.spheric(true);
  // w = 2 * 3 = 6, c = 1/7; parts 6/7 N(y) and 1/7 y, y = (3, 4).
  ets_FloatVec out = map.map(vecOf({3, 3, 4}));
  const float a = 6.0f / 7, b = 1.0f / 7;
  const float p0 = a * 0.6f + b * 3, p1 = a * 0.8f + b * 4;
  const float len = std::sqrt(p0 * p0 + p1 * p1);
  expectNear({p0 / len, p1 / len}, out);
}

TEST_F(KernelMaps, HeldPartsAreChecked) {
  vfs_KernelMap map;
  est_IdentityKernel identity;
  vfs_IdentityMap same;
  vfs_L1SimNormer normer;
  const char kSet[] =
      "void vfs_KernelMap::set( const ets_FloatVecArr& vecArrA, const ebs_ObjectArr& kernelArrA, const ebs_ObjectArr& "
      "mapArrA ):\n";
  EXPECT_EQ(std::string(kSet) + "1 reference vectors for 2 local maps",
            errorOf([&] { map.set(vecArrOf({vecOf({1})}), arrOfObjects({&identity}), arrOfObjects({&same, &same})); }));
  EXPECT_EQ(std::string(kSet) + "no kernel for 1 local maps",
            errorOf([&] { map.set(vecArrOf({vecOf({1})}), ebs_ObjectArr(), arrOfObjects({&same})); }));
  EXPECT_EQ(std::string(kSet) + "entry 0 of map arr: class 'vfs_L1SimNormer' is no ets_VectorMap",
            errorOf([&] { map.set(vecArrOf({vecOf({1})}), arrOfObjects({&identity}), arrOfObjects({&normer})); }));
  EXPECT_EQ(0, map.mapCount());
  // The reader takes the parts as stored; map refuses them before it would
  // downcast a reference or read past the reference vectors.
  map.set(vecArrOf({vecOf({1})}), arrOfObjects({&identity}), arrOfObjects({&same}));
  vfs_KernelMap wrong;
  wrong.fixedMap(vfs_IdentityMap());
  std::string form = formOf(wrong);
  const std::string from = "fixed map =      " + formOf(ebs_ObjectRef(vfs_IdentityMap()));
  form.replace(form.find(from), from.size(), "fixed map =      " + formOf(ebs_ObjectRef(vfs_L1SimNormer())));
  std::string short1 = formOf(map);
  const std::string vecs = formOf(vecArrOf({vecOf({1})}));
  short1.replace(short1.find(vecs), vecs.size(), formOf(ets_FloatVecArr()));
  const std::string mapSig =
      "const ets_VectorMap& vfs_KernelMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const:\n";
  const struct {
    std::string stored, error;
  } cases[] = {
      {form, mapSig + "class 'vfs_L1SimNormer' is no ets_VectorMap"},
      {short1, mapSig + "0 reference vectors for 1 local maps"},
  };
  for (const auto& c : cases) {
    vfs_KernelMap read;
    read.readFromString(c.stored.c_str());
    EXPECT_EQ(c.stored, formOf(read));
    EXPECT_EQ(c.error, errorOf([&] { read.map(vecOf({1})); }));
  }
  EXPECT_EQ(1, map.mapCount());
  // A reference vector shorter than the kernel input: the kernel's error.
  EXPECT_NE("(no error)", errorOf([&] { map.map(vecOf({1, 2})); }));
}

TEST_F(KernelMaps, StoredForm) {
  const std::string form = formOf(vfs_KernelMap());
  size_t at = 0;
  for (const char* label : {"vec arr =    ", "kernel arr = ", "map arr = ", "spheric = false", "additive = true",
                            "main pre map =   ", "weight pre map = ", "fixed map =      ", "fixed weight =   1",
                            "bypass weight = 0"}) {
    size_t found = form.find(std::string("\n") + label, at);
    EXPECT_NE(std::string::npos, found) << label;
    at = found;
  }
  vfs_KernelMap back;
  back.bypassWeight(4);
  back.readFromString(form.c_str());
  EXPECT_EQ(form, formOf(back));
}

}  // namespace
