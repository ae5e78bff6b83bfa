// The detection array: growth, hit filter, order by activity, and the
// suppressions and clustering against a brute-force greedy reference of the
// overlap rule on random boxes; stored forms and hostile counts.
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/DetectionFramework/testing/overlapref.h"

namespace {

using fa_test::errorOf;
using fa_test::ints;

class DetInfoArr : public testing::Test {
 protected:
  static void SetUpTestSuite() { vde_init(); }
};

vde_DetInfo det(float xA, float yA, float sA, float actA, int32 hitA = 1, float rollA = 0, float tiltA = 0,
                int32 gdxA = 0) {
  return vde_DetInfo(ets_Float3DVec(xA, yA, sA), actA, tiltA, 0, rollA, gdxA, hitA);
}

std::vector<float> acts(const vde_DetInfoArr& arrA) {
  std::vector<float> v;
  for (int32 i = 0; i < arrA.size(); ++i) v.push_back(arrA[i].act);
  return v;
}

TEST_F(DetInfoArr, GrowthHitsAndOrder) {
  vde_DetInfoArr arr;
  for (int32 hit : {1, 3, 2, 1}) arr.pushBack(det(0, 0, 1, static_cast<float>(hit), hit));
  EXPECT_EQ(4, arr.allocatedSize);  // 1, 2, 4
  arr.append(arr);
  ASSERT_EQ(8, arr.size());
  EXPECT_EQ(3, arr[5].hit);
  arr.size(4);
  EXPECT_EQ(2, arr.removeLowHits(2));
  EXPECT_EQ((std::vector<float>{3, 2}), acts(arr));
  EXPECT_EQ(8, arr.allocatedSize);  // never shrinks
  EXPECT_EQ(1, arr.applyHitLimit(3));
  EXPECT_EQ((std::vector<float>{3}), acts(arr));

  vde_DetInfoArr exact;
  exact.fitMemory = true;
  exact.pushBack(det(0, 0, 1, 1));
  exact.pushBack(exact[0]);  // an element of the array itself
  EXPECT_EQ(2, exact.allocatedSize);
  EXPECT_EQ(1.0f, exact[1].act);

  vde_DetInfoArr sorted;
  for (float a : {0.2f, 0.7f, -1.0f}) sorted.pushBack(det(0, 0, 1, a));
  EXPECT_EQ((std::vector<int32>{1, 0, 2}), ints(sorted.sortedIndexArr(1)));
  EXPECT_EQ((std::vector<int32>{2, 0, 1}), ints(sorted.sortedIndexArr(0)));
}

TEST_F(DetInfoArr, SuppressionExamples) {
  // Same place, acts 0.4 and 0.9: the stronger survives and collects hits
  // only from finds of its graph index and roll.
  for (float roll : {0.0f, 5.0f}) {
    vde_DetInfoArr arr;
    arr.pushBack(det(10, 10, 1, 0.4f, 3, roll));
    arr.pushBack(det(10, 10, 1, 0.9f, 2));
    EXPECT_EQ(1, arr.removeOverlaps(0.3f, 20, 20));
    EXPECT_EQ(0.9f, arr[0].act);
    EXPECT_EQ(roll == 0 ? 5 : 2, arr[0].hit);
  }
  // Different tilt: merging keeps both, strongest first.
  vde_DetInfoArr arr;
  arr.pushBack(det(10, 10, 1, 0.4f, 1, 0, 15));
  arr.pushBack(det(10, 10, 1, 0.9f));
  vde_DetInfoArr copy(arr);
  EXPECT_EQ(2, arr.mergeOverlaps(0.3f, 20, 20));
  EXPECT_EQ((std::vector<float>{0.9f, 0.4f}), acts(arr));
  EXPECT_EQ(1, copy.removeOverlaps(0.3f, 20, 20));
  // Threshold 1 changes nothing, not even the order.
  vde_DetInfoArr off(arr);
  std::swap(off[0], off[1]);
  EXPECT_EQ(2, off.removeOverlaps(1.0f, 20, 20));
  EXPECT_EQ((std::vector<float>{0.4f, 0.9f}), acts(off));
  // A small box inside a large one overlaps at any threshold below 1;
  // boxes touching along an edge never do at 0 or more.
  vde_DetInfoArr nested;
  nested.pushBack(det(0, 0, 10, 1));
  nested.pushBack(det(5, 5, 1, 2));
  EXPECT_EQ(1, nested.removeOverlaps(0.999f, 10, 10));
  vde_DetInfoArr touching;
  touching.pushBack(det(0, 0, 1, 1));
  touching.pushBack(det(10, 0, 1, 2));
  EXPECT_EQ(2, touching.removeOverlaps(0.0f, 10, 10));
  // Equal activities: the lower index is kept.
  vde_DetInfoArr tie;
  tie.pushBack(det(0, 0, 1, 1, 1, 0, 1));
  tie.pushBack(det(0, 0, 1, 1, 1, 0, 2));
  EXPECT_EQ(1, tie.removeOverlaps(0.5f, 10, 10));
  EXPECT_EQ(1.0f, tie[0].tilt);
  // A chain A-B-C: clusters [A, B], [C]; suppression keeps A and C.
  vde_DetInfoArr chain;
  chain.pushBack(det(0, 0, 1, 3));
  chain.pushBack(det(6, 0, 1, 2));
  chain.pushBack(det(12, 0, 1, 1));
  ebs_IntArr index, count;
  EXPECT_EQ(2, chain.clusterOverlaps(10, 10, index, count, 0.3f));
  EXPECT_EQ((std::vector<int32>{0, 1, 2}), ints(index));
  EXPECT_EQ((std::vector<int32>{2, 1}), ints(count));
  EXPECT_EQ(2, chain.removeOverlaps(0.3f, 10, 10));
  EXPECT_EQ((std::vector<float>{3, 1}), acts(chain));

  vde_DetInfoArr none;
  EXPECT_EQ(0, none.clusterOverlaps(10, 10, index, count, 0.3f));
  EXPECT_EQ(0, index.size());
  none.pushBack(det(0, 0, 1, 1));
  EXPECT_EQ(1, none.clusterOverlaps(10, 10, index, count, 0.3f));
  EXPECT_EQ((std::vector<int32>{1}), ints(count));
  EXPECT_EQ(1, none.removeOverlaps(0.3f, 10, 10));
}

bool overlapRule(const vde_DetInfo& aA, const vde_DetInfo& bA, float tA, int32 wA, int32 hA) {
  return vde_test::overlapRule(aA.uls, bA.uls, tA, wA, hA);
}

TEST_F(DetInfoArr, SuppressionAndClusteringMatchGreedyReference) {
  std::mt19937 random(31);
  std::uniform_real_distribution<float> pos(0, 100), scale(0.5f, 2.5f), act(-1, 1);
  const int32 w = 24, h = 20;
  for (int trial = 0; trial < 60; ++trial) {
    float t = std::vector<float>{-0.2f, 0.0f, 0.2f, 0.5f, 0.8f}[trial % 5];
    vde_DetInfoArr arr;
    int32 n = 1 + trial % 30;
    for (int32 i = 0; i < n; ++i) {
      arr.pushBack(det(pos(random), pos(random), scale(random), act(random), 1 + i % 4, static_cast<float>(i % 2),
                       static_cast<float>(10 * (i % 3)), i % 2));
    }
    std::vector<int32> order(n);
    for (int32 i = 0; i < n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int32 a, int32 b) { return arr[a].act > arr[b].act; });

    for (bool samePose : {false, true}) {
      // Greedy: strongest first, a find goes to the first stronger survivor
      // that overlaps it (and, when merging, shares its tilt and pan).
      std::vector<int32> survivors, hits;
      for (int32 d : order) {
        bool taken = false;
        for (size_t s = 0; s < survivors.size() && !taken; ++s) {
          const vde_DetInfo& head = arr[survivors[s]];
          if (samePose && (head.tilt != arr[d].tilt || head.pan != arr[d].pan)) continue;
          if (!overlapRule(head, arr[d], t, w, h)) continue;
          taken = true;
          if (head.gdx == arr[d].gdx && head.roll == arr[d].roll) hits[s] += arr[d].hit;
        }
        if (!taken) {
          survivors.push_back(d);
          hits.push_back(arr[d].hit);
        }
      }
      vde_DetInfoArr result(arr);
      int32 kept = samePose ? result.mergeOverlaps(t, w, h) : result.removeOverlaps(t, w, h);
      ASSERT_EQ(static_cast<int32>(survivors.size()), kept) << trial;
      for (int32 k = 0; k < kept; ++k) {
        EXPECT_EQ(arr[survivors[k]].act, result[k].act) << trial;
        EXPECT_EQ(hits[k], result[k].hit) << trial;
      }
    }

    ebs_IntArr index, count;
    int32 c = arr.clusterOverlaps(w, h, index, count, t);
    vde_test::expectGreedyClusters(
        order, [&](int32 d, int32 e) { return overlapRule(arr[d], arr[e], t, w, h); }, index, count, c, trial);
  }
}

// The suppression as a plain double loop, the form whose every result (order,
// ties and hit sums included) the array's suppression keeps.
int32 plainSuppression(vde_DetInfoArr& arrA, float tA, int32 wA, int32 hA, bool samePoseA) {
  int32 n = arrA.size();
  for (int32 i = 0; n - i > 1; ++i) {
    float best = -FLT_MAX;
    int32 q = i;
    for (int32 k = i; k < n; ++k) {
      if (arrA[k].act > best) {
        best = arrA[k].act;
        q = k;
      }
    }
    std::swap(arrA[q], arrA[i]);
    vde_DetInfo& head = arrA[i];
    for (int32 k = n - 1; k > i; --k) {
      vde_DetInfo& other = arrA[k];
      if (samePoseA && (other.pan != head.pan || other.tilt != head.tilt)) continue;
      if (!vde_boxesOverlap(vde_detectionBox(other, wA, hA), vde_detectionBox(head, wA, hA), tA)) continue;
      if (head.gdx == other.gdx && head.roll == other.roll) head.hit += other.hit;
      --n;
      other = arrA[n];
    }
  }
  return n;
}

TEST_F(DetInfoArr, SuppressionKeepsThePlainLoopsOrderTiesAndHits) {
  // Many finds on a coarse grid: equal activities and places, several scales,
  // two tilts, two rolls and two graph indices.
  // Thresholds below 0 too, where windows of a positive area all meet and
  // those of none (a patch 0 pixels wide) never do, and NaN, where none meet.
  std::mt19937 random(17);
  for (int trial = 0; trial < 60; ++trial) {
    const float t = std::vector<float>{0.0f, 0.3f, 0.7f, -0.5f, -1.6e29f, NAN}[trial % 6];
    const int32 w = trial % 10 < 5 ? 12 : 0, h = w == 12 ? 10 : 8;
    vde_DetInfoArr arr;
    const int32 n = 40 + 11 * trial;
    for (int32 i = 0; i < n; ++i) {
      arr.pushBack(det(static_cast<float>(random() % 30) * 2.0f, static_cast<float>(random() % 20) * 3.0f,
                       std::vector<float>{1.0f, 1.5f, 2.0f}[random() % 3], static_cast<float>(random() % 6) * 0.5f,
                       i, static_cast<float>(random() % 2), static_cast<float>(10 * (random() % 2)),
                       static_cast<int32>(random() % 2)));
    }
    for (bool samePose : {false, true}) {
      vde_DetInfoArr plain(arr), result(arr);
      const int32 want = plainSuppression(plain, t, w, h, samePose);
      ASSERT_EQ(want, samePose ? result.mergeOverlaps(t, w, h) : result.removeOverlaps(t, w, h)) << trial;
      for (int32 k = 0; k < want; ++k) {
        ASSERT_EQ(plain[k].uls.x, result[k].uls.x) << trial << " " << k;
        ASSERT_EQ(plain[k].uls.y, result[k].uls.y) << trial << " " << k;
        ASSERT_EQ(plain[k].hit, result[k].hit) << trial << " " << k;
      }
    }
  }
}

// The clustering as the plain loop: every head against every detection left,
// members swapped to the front of the rest one by one.
int32 plainClusters(const vde_DetInfoArr& arrA, int32 wA, int32 hA, float tA, std::vector<int32>& indexA,
                    std::vector<int32>& countA) {
  const int32 n = arrA.size();
  indexA.resize(static_cast<size_t>(n));
  countA.clear();
  for (int32 i = 0; i < n; ++i) indexA[static_cast<size_t>(i)] = i;
  int32 p = 0;
  while (p < n) {
    float best = -FLT_MAX;
    int32 q = p;
    for (int32 k = p; k < n; ++k) {
      if (arrA[indexA[static_cast<size_t>(k)]].act > best) {
        best = arrA[indexA[static_cast<size_t>(k)]].act;
        q = k;
      }
    }
    std::swap(indexA[static_cast<size_t>(q)], indexA[static_cast<size_t>(p)]);
    const ets_FloatRect head = vde_detectionBox(arrA[indexA[static_cast<size_t>(p)]], wA, hA);
    ++p;
    int32 m = 1;
    for (int32 r = p; r < n; ++r) {
      if (!vde_boxesOverlap(vde_detectionBox(arrA[indexA[static_cast<size_t>(r)]], wA, hA), head, tA)) continue;
      std::swap(indexA[static_cast<size_t>(r)], indexA[static_cast<size_t>(p)]);
      ++p;
      ++m;
    }
    countA.push_back(m);
  }
  return static_cast<int32>(countA.size());
}

TEST_F(DetInfoArr, ClusteringKeepsThePlainLoopsOrderAndTies) {
  // Windows on a coarse grid at several scales, with equal activities and
  // places, some at -FLT_MAX or below (never a head while another is left),
  // for thresholds on either side of 0 and 1 and NaN (where none meet);
  // the last trials with windows as dense as those of a scan that accepts
  // most of an image.
  std::mt19937 random(23);
  const float kFloor[] = {-FLT_MAX, -INFINITY, 0.0f, 1.0f};
  for (int trial = 0; trial < 48; ++trial) {
    const float t = std::vector<float>{0.0f, 0.3f, 0.7f, 1.0f, 1.5f, -0.5f, 3.6e16f, NAN}[trial % 8];
    vde_DetInfoArr arr;
    const int32 n = trial < 40 ? 2 + 10 * trial : 2000;
    const uint32 side = trial < 40 ? 30 : 100;
    for (int32 i = 0; i < n; ++i) {
      const uint32 kind = random() % 8;
      const float act = kind == 0 ? kFloor[random() % 4] : static_cast<float>(random() % 6) * 0.5f;
      arr.pushBack(det(static_cast<float>(random() % side) * 2.0f, static_cast<float>(random() % side) * 3.0f,
                       std::vector<float>{1.0f, 1.5f, 2.0f, 4.0f, 0.3f, 9.0f}[random() % 6], act, i, 0, 0, 0));
    }
    std::vector<int32> index, count;
    const int32 want = plainClusters(arr, 12, 10, t, index, count);
    ebs_IntArr gotIndex, gotCount;
    ASSERT_EQ(want, arr.clusterOverlaps(12, 10, gotIndex, gotCount, t)) << trial;
    ASSERT_EQ(want, gotCount.size()) << trial;
    for (int32 c = 0; c < want; ++c) ASSERT_EQ(count[static_cast<size_t>(c)], gotCount[c]) << trial << " " << c;
    for (int32 k = 0; k < n; ++k) ASSERT_EQ(index[static_cast<size_t>(k)], gotIndex[k]) << trial << " " << k;
  }
}

TEST_F(DetInfoArr, StoredForms) {
  vde_DetInfoArr arr;
  arr.pushBack(det(1.5f, 2, 0.75f, 0.25f, 3, 4, 5, 6));
  arr.pushBack(det(7, 8, 9, -1));
  esm_OutMemStream out(esm_IO_ASCII);
  arr.write(out);
  std::string written = fa_test::bytesOf(out);
  EXPECT_EQ(0u, written.find("vde_DetInfoArr 1.00\nsize = 2\nvde_DetInfo 1.00\nuls =  ( 1.5, 2, 0.75 )\n"));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ert_TmplArr<uint8> bytes;
    arr.writeToByteArr(bytes, type);
    vde_DetInfoArr back;
    back.readFromByteArr(bytes, type);
    ASSERT_EQ(2, back.size());
    EXPECT_EQ(0.75f, back[0].uls.z);
    EXPECT_EQ(6, back[0].gdx);
    EXPECT_EQ(-1.0f, back[1].act);
  }

  // Counts: none or negative read no elements; one beyond the data is
  // refused before anything is allocated.
  for (int32 count : {0, -5, 1000000, 2}) {
    esm_OutMemStream head(esm_IO_BINARY);
    vde_classIdOf(vde_CID_DetInfoArr).write(head);
    head.write(static_cast<int32>(100));
    head.write(count);
    std::string bytes = fa_test::bytesOf(head);
    vde_DetInfoArr back(arr);
    esm_InMemStream in(reinterpret_cast<const uint8*>(bytes.data()), static_cast<int64>(bytes.size()),
                       esm_IO_BINARY);
    std::string error = errorOf([&] { back.read(in); });
    if (count <= 0) {
      EXPECT_EQ("(no error)", error);
      EXPECT_EQ(0, back.size());
    } else {
      EXPECT_NE("(no error)", error);
    }
  }

  // A form cut inside its last detection leaves the array as it was.
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    SCOPED_TRACE(type);
    ert_TmplArr<uint8> bytes;
    arr.writeToByteArr(bytes, type);
    vde_DetInfoArr back;
    back.pushBack(det(9, 9, 9, 0.5f));
    esm_InMemStream in(bytes.data, bytes.size() - 3, type);
    EXPECT_NE("(no error)", errorOf([&] { back.read(in); }));
    ASSERT_EQ(1, back.size());
    EXPECT_EQ(0.5f, back[0].act);
  }
}

TEST_F(DetInfoArr, WindowOverlap) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    ets_Float3DVec a, b;
    ets_Int2DVec size;
    float expected;
  } cases[] = {
      {{3, 4, 2}, {3, 4, 2}, {10, 6}, 1.0f},        // itself
      {{0, 0, 1}, {5, 0, 1}, {10, 10}, 0.5f},       // half shifted
      {{0, 0, 1}, {0, 0, 2}, {10, 10}, 0.25f},      // inside a window twice as large
      {{0, 0, 1}, {20, 0, 1}, {10, 10}, 0.0f},      // apart
      {{0, 0, 0}, {0, 0, 0}, {10, 10}, 0.0f},       // two zero-scale windows
      {{0, 0, 1}, {0, 0, 1}, {0, 10}, 0.0f},        // zero width
      {{0, 0, -1}, {0, 0, -1}, {10, 10}, 0.0f},     // inverted in both axes
      {{0, 0, 1}, {0, 0, 1}, {-10, 10}, 0.0f},      // inverted in one axis: negative areas
      {{0, 0, -2}, {1, 1, 1}, {10, 10}, 0.0f},      // inverted larger than a normal one
      {{0, 0, inf}, {0, 0, inf}, {10, 10}, 0.0f},   // inf / inf
      {{0, 0, nan}, {0, 0, 1}, {10, 10}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.x << " " << c.a.z << " / " << c.b.x << " " << c.b.z << " size "
                                    << c.size.x);
    float got = vde_overlap(c.a, c.b, c.size);
    EXPECT_EQ(c.expected, got);
    EXPECT_FALSE(std::signbit(got));
    EXPECT_EQ(got, vde_overlap(c.b, c.a, c.size));
  }
}


// A head far from the windows of another size class (a window at -1e30 over
// cells 1e-18 wide) met the clustering's cell cast past int64; it still takes
// the small window it covers, and leaves one its shared area does not count.
TEST_F(DetInfoArr, ClusteringOfWindowsFarApartInSize) {
  const struct {
    float smallScale;
    int32 clusters;
  } kRows[] = {{1e-18f, 1}, {1e-30f, 2}};
  for (const auto& k : kRows) {
    vde_DetInfoArr arr;
    arr.pushBack(det(-1e30f, 0, 1e38f, 1));
    arr.pushBack(det(0, 0, k.smallScale, 0));
    ebs_IntArr index, count;
    EXPECT_EQ(k.clusters, arr.clusterOverlaps(1, 1, index, count, 0.5f)) << k.smallScale;
    EXPECT_EQ(0, index[0]);
  }
}
}  // namespace
