// The detection-list filters: the worked examples, the plain suppression
// against the detection framework's own on random lists, hit totals, and
// lists whose arrays are too short.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "Kernel/common/src/DetectionFramework/postprocess.h"
#include "Kernel/common/src/SDK/detfilters.h"
#include "Kernel/common/src/SDK/sdkerror.h"

namespace {

struct List {
  ets_Float3DVecArr uls;
  ebs_FloatArr act;
  ebs_IntArr labels;
  ebs_IntArr hits;

  void add(float xA, float yA, float sA, float actA, int32 hitsA = 1, int32 labelA = 0) {
    uls.pushBack(ets_Float3DVec(xA, yA, sA));
    act.pushBack(actA);
    hits.pushBack(hitsA);
    labels.pushBack(labelA);
  }
  void fitAll() { uls.fitMemory = act.fitMemory = labels.fitMemory = hits.fitMemory = true; }
  bool anyFit() const { return uls.fitMemory || act.fitMemory || labels.fitMemory || hits.fitMemory; }
  std::vector<float> acts() const { return std::vector<float>(act.data, act.data + act.size()); }
  std::vector<int32> hitVec() const { return std::vector<int32>(hits.data, hits.data + hits.size()); }
};

TEST(DetFiltersTest, FilterByHits) {
  List l;
  l.add(0, 0, 1, 0.5f, 3, 10);
  l.add(1, 0, 1, 0.6f, 1, 11);
  l.add(2, 0, 1, 0.7f, 2, 12);
  l.add(3, 0, 1, 0.8f, 5, 13);
  l.uls.pushBack(ets_Float3DVec(9, 9, 9));  // longer than the driving array
  const float* buffer = l.act.data;
  EXPECT_EQ(3, vtk_filterByHits(2, l.uls, l.act, l.labels, l.hits));
  EXPECT_EQ((std::vector<int32>{3, 2, 5}), l.hitVec());
  EXPECT_EQ(12, l.labels[1]);
  EXPECT_EQ(3.0f, l.uls[2].x);
  EXPECT_EQ(3, l.uls.size());
  EXPECT_EQ(buffer, l.act.data);
  EXPECT_EQ(0, vtk_filterByHits(6, l.uls, l.act, l.hits));
  EXPECT_EQ(0, l.uls.size() + l.act.size() + l.hits.size());
  EXPECT_EQ(buffer, l.act.data);

  // A shorter array is refused before anything changes.
  List s;
  s.add(0, 0, 1, 1, 4);
  s.add(0, 0, 1, 1, 4);
  s.act.ert_TmplArr<float>::size(1);
  EXPECT_THROW(vtk_filterByHits(0, s.uls, s.act, s.hits), ert_Error);
  EXPECT_EQ(2, s.hits.size());
}

TEST(DetFiltersTest, SuppressionExamples) {
  // Threshold 1.0 or more (or NaN): nothing changes, flags included.
  for (float thr : {1.0f, 1.5f, NAN}) {
    List l;
    l.add(0, 0, 1, 1);
    l.add(0, 0, 1, 2);
    l.fitAll();
    EXPECT_EQ(2, vtk_removeOverlaps(20, 20, l.uls, l.act, l.hits, thr));
    EXPECT_EQ((std::vector<float>{1, 2}), l.acts());
    EXPECT_TRUE(l.uls.fitMemory && l.hits.fitMemory);
  }
  // One detection: the others are cut to it and the flags cleared.
  List one;
  one.add(0, 0, 1, 1);
  one.act.pushBack(5);
  one.fitAll();
  EXPECT_EQ(1, vtk_removeOverlaps(20, 20, one.uls, one.act, one.hits, 0.5f));
  EXPECT_EQ(1, one.act.size());
  EXPECT_FALSE(one.uls.fitMemory || one.act.fitMemory || one.hits.fitMemory);

  // Two at one place: the stronger takes the hits, labels permitting.
  const struct {
    bool labelled, ignore;
    int32 label2, hitsWant;
  } pairs[] = {{false, false, 0, 2}, {true, false, 1, 1}, {true, true, 1, 2}, {true, false, 0, 2}};
  for (const auto& p : pairs) {
    List l;
    l.add(5, 5, 1, 1, 1, 0);
    l.add(5, 5, 1, 2, 1, p.label2);
    int32 n = p.labelled ? vtk_removeOverlaps(20, 20, l.uls, l.act, l.labels, l.hits, 0.5f, p.ignore)
                         : vtk_removeOverlaps(20, 20, l.uls, l.act, l.hits, 0.5f);
    EXPECT_EQ(1, n);
    EXPECT_EQ(2.0f, l.act[0]);
    EXPECT_EQ(p.hitsWant, l.hits[0]);
  }

  // Equal activities: the first stays. A box inside a larger one goes at any
  // threshold below 1; boxes sharing an edge never overlap.
  List tie;
  tie.add(0, 0, 1, 1, 1, 7);
  tie.add(0, 0, 1, 1, 1, 8);
  EXPECT_EQ(1, vtk_removeOverlaps(10, 10, tie.uls, tie.act, tie.labels, tie.hits, 0.9f, true));
  EXPECT_EQ(7, tie.labels[0]);
  List inside;
  inside.add(0, 0, 10, 1);
  inside.add(40, 40, 1, 2);
  EXPECT_EQ(1, vtk_removeOverlaps(10, 10, inside.uls, inside.act, inside.hits, 0.99f));
  List edge;
  edge.add(0, 0, 1, 1);
  edge.add(10, 0, 1, 2);
  EXPECT_EQ(2, vtk_removeOverlaps(10, 10, edge.uls, edge.act, edge.hits, 0.0f));

  // Negative threshold: only the strongest remains with every hit.
  List all;
  for (int i = 0; i < 5; ++i) all.add(100.0f * i, 0, 1, static_cast<float>(i % 3), i + 1);
  EXPECT_EQ(1, vtk_removeOverlaps(10, 10, all.uls, all.act, all.hits, -0.5f));
  EXPECT_EQ(15, all.hits[0]);
  // Zero-sized windows never overlap; the order becomes non-increasing.
  List flat;
  for (float a : {1.0f, 3.0f, 2.0f}) flat.add(0, 0, 1, a, static_cast<int32>(a), static_cast<int32>(a));
  EXPECT_EQ(3, vtk_removeOverlaps(0, 10, flat.uls, flat.act, flat.labels, flat.hits, -1.0f, false));
  EXPECT_EQ((std::vector<float>{3, 2, 1}), flat.acts());
  EXPECT_EQ((std::vector<int32>{3, 2, 1}), flat.hitVec());
  EXPECT_EQ(2, flat.labels[1]);

  // NaN activities follow the comparisons without harm.
  List nan;
  nan.add(0, 0, 1, NAN);
  nan.add(0, 0, 1, 1);
  nan.add(50, 0, 1, NAN);
  EXPECT_EQ(2, vtk_removeOverlaps(10, 10, nan.uls, nan.act, nan.hits, 0.5f));

  // Too short a list is refused, nothing touched.
  List s;
  s.add(0, 0, 1, 1);
  s.add(0, 0, 1, 2);
  s.hits.ert_TmplArr<int32>::size(1);
  EXPECT_THROW(vtk_removeOverlaps(10, 10, s.uls, s.act, s.hits, 0.5f), ert_Error);
  EXPECT_EQ((std::vector<float>{1, 2}), s.acts());
}

// Two identical windows pool their counts into the survivor: a sum past
// the ends of int32 is held there (it wrapped to the other sign, and a
// pooled strong detection then failed any positive minimum of hits).
TEST(DetFiltersTest, PooledHitsAtTheEndsOfInt32) {
  const struct {
    int32 first, second, pooled;
  } cases[] = {
      {INT32_MAX, 1, INT32_MAX},
      {INT32_MAX, INT32_MAX, INT32_MAX},
      {INT32_MIN, -1, INT32_MIN},
      {INT32_MAX - 1, 1, INT32_MAX},
  };
  for (const auto& c : cases) {
    List l;
    l.add(0, 0, 1, 2.0f, c.first);
    l.add(0, 0, 1, 1.0f, c.second);
    ASSERT_EQ(1, vtk_removeOverlaps(20, 20, l.uls, l.act, l.hits, 0.5f));
    EXPECT_EQ(c.pooled, l.hits[0]) << c.first << " + " << c.second;
  }
}

// The labelled form given one array as labels and hit counts (labels
// ignored): the counts move with their detections, as in the plain form.
TEST(DetFiltersTest, OneArrayAsLabelsAndHits) {
  List l;
  l.add(0, 0, 1, 1.0f, 7);
  l.add(50, 0, 1, 3.0f, 8);
  l.add(100, 0, 1, 2.0f, 9);
  List plain = l;
  ASSERT_EQ(3, vtk_removeOverlaps(20, 20, plain.uls, plain.act, plain.hits, 0.5f));
  ASSERT_EQ(3, vtk_removeOverlaps(20, 20, l.uls, l.act, l.hits, l.hits, 0.5f, true));
  EXPECT_EQ((std::vector<float>{3, 2, 1}), l.acts());
  EXPECT_EQ(plain.hitVec(), l.hitVec());
  EXPECT_EQ((std::vector<int32>{8, 9, 7}), l.hitVec());
}

TEST(DetFiltersTest, PlainFormMatchesTheFrameworkAndConservesHits) {
  std::mt19937 rng(43);
  for (int round = 0; round < 300; ++round) {
    int n = static_cast<int>(rng() % 201);
    float thr = -0.5f + 2.0f * static_cast<float>(rng() % 1000) / 1000.0f;
    List l;
    int64 total = 0;
    for (int i = 0; i < n; ++i) {
      // Activities on a coarse grid so that ties occur.
      float act = static_cast<float>(rng() % 20) / 4.0f;
      int32 hits = static_cast<int32>(rng() % 5) + 1;
      total += hits;
      l.add(static_cast<float>(rng() % 200), static_cast<float>(rng() % 200), 0.5f + static_cast<float>(rng() % 8) / 4,
            act, hits, static_cast<int32>(rng() % 3));
    }
    List ref = l;
    List labelled = l;
    int32 kept = vtk_removeOverlaps(24, 20, l.uls, l.act, l.hits, thr);
    int32 refKept = vde_removeOverlaps(24, 20, ref.uls, ref.act, thr);
    ASSERT_EQ(refKept, kept) << "round " << round;
    for (int i = 0; i < kept; ++i) {
      ASSERT_EQ(ref.act[i], l.act[i]);
      ASSERT_EQ(ref.uls[i].x, l.uls[i].x);
      ASSERT_EQ(ref.uls[i].y, l.uls[i].y);
    }
    int64 sum = 0;
    for (int i = 0; i < kept; ++i) sum += l.hits[i];
    EXPECT_EQ(total, sum);
    vtk_removeOverlaps(24, 20, labelled.uls, labelled.act, labelled.labels, labelled.hits, thr, true);
    sum = 0;
    for (int i = 0; i < labelled.hits.size(); ++i) sum += labelled.hits[i];
    EXPECT_EQ(total, sum);
  }
}

}  // namespace
