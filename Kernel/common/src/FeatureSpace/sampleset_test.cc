// Sample sets: identities from entries and file names, grouping by class
// (arrays, means, differences, alternate halves) and the checked inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/FeatureSpace/sampleset.h"
#include "Kernel/common/src/FeatureSpace/testing/fs_test_util.h"
#include "Kernel/common/src/Operator/elementmaps.h"

namespace {

using vfs_test::errorOf;
using vfs_test::intArrOf;
using vfs_test::valuesOf;
using vfs_test::vecArrOf;
using vfs_test::vecOf;

class SampleSets : public vfs_test::FeatureSpaceTest {};

ebs_ObjectSet sampleOf(int32 idA, const ets_FloatVec& vecA) {
  ebs_ObjectSet sample;
  sample.add(vfs_CLASS_ID, ebs_IntObj(idA));
  sample.add(vfs_FEATURE, vecA);
  return sample;
}

std::vector<std::vector<float>> vecsOf(const ets_FloatVecArr& arrA) {
  std::vector<std::vector<float>> result;
  for (int32 i = 0; i < arrA.size(); ++i) result.push_back(valuesOf(arrA[i]));
  return result;
}

TEST_F(SampleSets, FileIdsAndIdStrings) {
  const std::vector<std::pair<const char*, int32>> ids = {
      {"/data/0123456_a.pgm", 12345}, {"C:0042x.bmp", 42}, {"17_b.pgm", 0}, {"12.pgm", 0}, {"123", 123},
      {"a/b.c/4567", 4567}, {"", 0}, {"x\\98765.1.pgm", 98765}, {"d:/1234567890", 123456}};
  for (const auto& [name, id] : ids) EXPECT_EQ(id, vfs_fileId(ebs_String(name))) << name;
  EXPECT_STREQ("anna", vfs_idString(ebs_String("img_$IDanna$ID_3.pgm")).cStr());
  EXPECT_STREQ("0", vfs_idString(ebs_String("x$IDonly.pgm")).cStr());
  EXPECT_STREQ("", vfs_idString(ebs_String("$ID$ID")).cStr());
  EXPECT_STREQ("-7", vfs_idString(-7).cStr());

  ebs_ObjectSet sample;
  EXPECT_STREQ("", vfs_sampleIdString(sample, true).cStr());
  EXPECT_EQ(-1, vfs_sampleId(sample));
  sample.add(vfs_FILE_NAME, ebs_StringObj(ebs_String("000123_1.pgm")));
  EXPECT_EQ(123, vfs_sampleId(sample));
  EXPECT_STREQ("123", vfs_sampleIdString(sample, false).cStr());
  sample.add(vfs_CLASS_ID, ebs_IntObj(7));
  sample.add(vfs_ID_NAME, ebs_StringObj(ebs_String("bob")));
  EXPECT_EQ(7, vfs_sampleId(sample));
  EXPECT_STREQ("bob", vfs_sampleIdString(sample, true).cStr());
  EXPECT_STREQ("7", vfs_sampleIdString(sample, false).cStr());

  ebs_ObjectArr set;
  set.pushBack(sample);
  set.pushBack(ebs_ObjectSet());
  const ebs_IntArr setIds = vfs_sampleIds(set);
  EXPECT_EQ(std::vector<int32>({7, -1}), std::vector<int32>(setIds.data, setIds.data + setIds.size()));
  const ebs_StringArr names = vfs_sampleIdStrings(set, true);
  ASSERT_EQ(2, names.size());
  EXPECT_STREQ("bob", names[0].cStr());
  EXPECT_STREQ("", names[1].cStr());
}

TEST_F(SampleSets, Grouping) {
  const ebs_IntArr indices = vfs_classIndices(intArrOf({30, 10, 30, 20}));
  EXPECT_EQ(std::vector<int32>({2, 0, 2, 1}), std::vector<int32>(indices.data, indices.data + 4));

  ebs_ObjectArr set;
  set.pushBack(sampleOf(4, vecOf({1, 1})));
  set.pushBack(sampleOf(4, vecOf({3, 3})));
  set.pushBack(sampleOf(1, vecOf({0, 2})));
  using Vecs = std::vector<std::vector<float>>;
  EXPECT_EQ(Vecs({{0, 2}, {2, 2}}), vecsOf(vfs_classMeans(set)));
  const Vecs diffs = vecsOf(vfs_classDiffs(set));
  ASSERT_EQ(3u, diffs.size());
  EXPECT_EQ(std::vector<float>({0, 0}), diffs[0]);
  EXPECT_EQ(Vecs({{-1, -1}, {1, 1}}), Vecs({std::min(diffs[1], diffs[2]), std::max(diffs[1], diffs[2])}));
  const ebs_ObjectArr classes = vfs_classVecs(set);
  ASSERT_EQ(2, classes.size());
  EXPECT_EQ(Vecs({{0, 2}}), vecsOf(static_cast<const ets_FloatVecArr&>(classes.object(0))));
  EXPECT_EQ(2, static_cast<const ets_FloatVecArr&>(classes.object(1)).size());

  const ets_FloatVecArr vecs = vecArrOf({vecOf({1, 1}), vecOf({3, 3}), vecOf({0, 2})});
  const ebs_IntArr ids = intArrOf({4, 4, 1});
  EXPECT_EQ(Vecs({{0, 2}, {2, 2}}), vecsOf(vfs_classMeans(vecs, ids)));
  ebs_ObjectArr views;
  vfs_classViews(vecs, ids, views);
  ASSERT_EQ(2, views.size());
  EXPECT_EQ(Vecs({{0, 2}}), vecsOf(static_cast<const ets_FloatVecArr&>(views.object(0))));
  EXPECT_EQ(2, vfs_classVecs(vecs, ids).size());
  // The views share the source's storage: a change there shows through.
  ets_FloatVecArr source = vecArrOf({vecOf({1, 1}), vecOf({3, 3}), vecOf({0, 2})});
  ebs_ObjectArr shared;
  vfs_classViews(source, ids, shared);
  const ets_FloatVecArr& idOne = static_cast<const ets_FloatVecArr&>(shared.object(0));
  EXPECT_EQ(source[2].data, idOne[0].data);
  source[2][1] = 9.0f;
  EXPECT_EQ(std::vector<float>({0, 9}), valuesOf(idOne[0]));
  // A source that the target array itself holds: its classes come out as
  // copies, since taking the views releases it (in a child: views of the
  // freed source would be read after free).
  EXPECT_EXIT(
      {
        ebs_ObjectArr own;
        own.pushBack(vecArrOf({vecOf({1, 1}), vecOf({3, 3}), vecOf({0, 2})}));
        vfs_classViews(static_cast<const ets_FloatVecArr&>(own.object(0)), ids, own);
        const ebs_ObjectArr copies = vfs_classVecs(vecs, ids);
        bool same = own.size() == copies.size();
        for (int32 k = 0; same && k < own.size(); ++k) {
          same = vecsOf(static_cast<const ets_FloatVecArr&>(own.object(k))) ==
                 vecsOf(static_cast<const ets_FloatVecArr&>(copies.object(k)));
        }
        exit(same ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");

  EXPECT_EQ(Vecs({{1, 1}, {3, 3}, {0, 2}}), vecsOf(vfs_sampleVecs(set, -1)));
  EXPECT_EQ(Vecs({{1, 1}, {3, 3}, {0, 2}}), vecsOf(vfs_sampleVecs(set, 5)));
  EXPECT_EQ(Vecs({{1}, {3}, {0}}), vecsOf(vfs_sampleVecs(set, 1)));
  EXPECT_EQ(Vecs({{}, {}, {}}), vecsOf(vfs_sampleVecs(set, -4)));

  vfs_mapSamples(set, vop_ScaleVecMap(2.0f));
  EXPECT_EQ(Vecs({{2, 2}, {6, 6}, {0, 4}}), vecsOf(vfs_sampleVecs(set, -1)));
  vfs_normalizeSamples(set);
  EXPECT_EQ(std::vector<float>({0, 1}), vecsOf(vfs_sampleVecs(set, -1)).back());
}

// Vectors whose float sum overflows: the finite class means, and the
// differences from them.
TEST_F(SampleSets, MeansOfSumsBeyondFloat) {
  const ets_FloatVecArr means = vfs_classMeans(vecArrOf({vecOf({3e38f, 1}), vecOf({3e38f, 3})}), intArrOf({4, 4}));
  ASSERT_EQ(1, means.size());
  EXPECT_EQ(std::vector<float>({3e38f, 2}), valuesOf(means[0]));
  ebs_ObjectArr set;
  set.pushBack(sampleOf(4, vecOf({-3e38f, 1})));
  set.pushBack(sampleOf(4, vecOf({-3e38f, 3})));
  const ets_FloatVecArr diffs = vfs_classDiffs(set);
  ASSERT_EQ(2, diffs.size());
  for (int32 i = 0; i < 2; ++i) {
    EXPECT_EQ(0.0f, diffs[i][0]) << i;
    EXPECT_EQ(1.0f, std::fabs(diffs[i][1])) << i;
  }
}

TEST_F(SampleSets, SplitClasses) {
  ebs_ObjectArr set;
  const int32 ids[] = {5, 3, 5, 9, 3};
  for (int32 i = 0; i < 5; ++i) set.pushBack(sampleOf(ids[i], vecOf({static_cast<float>(i)})));
  ebs_ObjectList list1;
  ebs_ObjectList list2;
  list2.pushBack(ebs_IntObj(1));
  vfs_splitClasses(set, list1, list2);
  std::vector<int32> got1;
  std::vector<int32> got2;
  for (int32 i = 0; i < list1.size(); ++i) got1.push_back(vfs_sampleId(vfs_sample(list1, i)));
  for (int32 i = 0; i < list2.size(); ++i) got2.push_back(vfs_sampleId(vfs_sample(list2, i)));
  EXPECT_EQ(std::vector<int32>({3, 3, 9}), got1);
  EXPECT_EQ(std::vector<int32>({5, 5}), got2);
  // Copies: changing a copy leaves the set as it was.
  vfs_sampleVec(static_cast<ebs_ObjectSet&>(list2.object(0)))[0] = 99.0f;
  for (int32 i = 0; i < set.size(); ++i) EXPECT_NE(99.0f, vfs_sampleVec(vfs_sample(set, i))[0]);
  // The set itself as either list: it is split as any other set.
  for (const bool setFirst : {true, false}) {
    SCOPED_TRACE(setFirst ? "set as list 1" : "set as list 2");
    ebs_ObjectList own;
    for (int32 i = 0; i < 5; ++i) own.pushBack(sampleOf(ids[i], vecOf({static_cast<float>(i)})));
    ebs_ObjectList other;
    vfs_splitClasses(own, setFirst ? own : other, setFirst ? other : own);
    ebs_ObjectList& first = setFirst ? own : other;
    ebs_ObjectList& second = setFirst ? other : own;
    std::vector<int32> firstIds;
    std::vector<int32> secondIds;
    for (int32 i = 0; i < first.size(); ++i) firstIds.push_back(vfs_sampleId(vfs_sample(first, i)));
    for (int32 i = 0; i < second.size(); ++i) secondIds.push_back(vfs_sampleId(vfs_sample(second, i)));
    EXPECT_EQ(std::vector<int32>({3, 3, 9}), firstIds);
    EXPECT_EQ(std::vector<int32>({5, 5}), secondIds);
  }
}

TEST_F(SampleSets, CheckedInputs) {
  ebs_ObjectArr empty;
  ebs_ObjectList list1;
  ebs_ObjectList list2;
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_classVecs(empty); }).find("no samples"));
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_classMeans(empty); }).find("no samples"));
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_classDiffs(empty); }).find("no samples"));
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_splitClasses(empty, list1, list2); }).find("no samples"));
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_classIndices(ebs_IntArr()); }).find("no samples"));
  EXPECT_NE(std::string::npos,
            errorOf([&] { vfs_classMeans(ets_FloatVecArr(), ebs_IntArr()); }).find("no samples"));
  EXPECT_NE(std::string::npos,
            errorOf([&] { vfs_classVecs(vecArrOf({vecOf({1})}), intArrOf({1, 2})); }).find("2 ids for 1 vectors"));
  // Vectors beyond the last id are taken and left out, in every array form.
  {
    const ets_FloatVecArr vecs = vecArrOf({vecOf({1}), vecOf({2}), vecOf({3})});
    const ebs_IntArr ids = intArrOf({4, 4});
    const ebs_ObjectArr classes = vfs_classVecs(vecs, ids);
    ASSERT_EQ(1, classes.size());
    EXPECT_EQ(2, static_cast<const ets_FloatVecArr&>(classes.object(0)).size());
    ebs_ObjectArr views;
    vfs_classViews(vecs, ids, views);
    ASSERT_EQ(1, views.size());
    EXPECT_EQ(2, static_cast<const ets_FloatVecArr&>(views.object(0)).size());
    const ets_FloatVecArr means = vfs_classMeans(vecs, ids);
    ASSERT_EQ(1, means.size());
    EXPECT_EQ(std::vector<float>({1.5f}), valuesOf(means[0]));
  }

  ebs_ObjectArr set;
  set.pushBack(sampleOf(1, vecOf({1, 2})));
  ebs_ObjectSet noVec;
  noVec.add(vfs_CLASS_ID, ebs_IntObj(1));
  set.pushBack(noVec);
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_classVecs(set); }).find("is not contained"));
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_normalizeSamples(set); }).find("is not contained"));
  set.set(1, sampleOf(1, vecOf({1})));
  EXPECT_NE("(no error)", errorOf([&] { vfs_classMeans(set); }));  // sizes differ within a class
  ebs_ObjectSet foreign;
  foreign.add(vfs_FEATURE, ebs_IntObj(3));
  set.set(1, foreign);
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_sampleVecs(set, -1); }).find("holds no ets_FloatVec"));
  set.set(1, ebs_IntObj(3));
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_sampleIds(set); }).find("element 1 holds no ebs_ObjectSet"));
}

}  // namespace
