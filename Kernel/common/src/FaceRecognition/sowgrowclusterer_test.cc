// The clusterers and the deprecated sow-and-grow cluster relator on cues
// whose similarities come from a table: the documented examples, stamps,
// blocks, representatives, the stored forms and the refusals.
#include "Kernel/common/src/FaceRecognition/sowgrowclusterer.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/sowgrowclusterrelator.h"
#include "Kernel/common/src/FaceRecognition/testing/tablerelator.h"

namespace {

using vfr_test::TableRelator;
using vfr_test::tableCues;

ebs_IntArr clusterIds(std::vector<int32> valuesA) {
  ebs_IntArr arr;
  arr.size(static_cast<int32>(valuesA.size()));
  for (size_t i = 0; i < valuesA.size(); ++i) arr[static_cast<int32>(i)] = valuesA[i];
  return arr;
}

class ClustererTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vfr_init(); }
};

// Runs createClusters of a clusterer on an n-cue table; the ids after.
template <class Clusterer>
std::vector<int32> created(const Clusterer& cA, const TableRelator& rA, std::vector<int32> idsA, float thrA,
                           int32 maxA, int32* madeA = nullptr) {
  ebs_ObjectArr cues = tableCues(rA.n);
  ebs_IntArr ids = clusterIds(idsA);
  const int32 made = cA.createClusters(cues, rA, ids, thrA, maxA);
  if (madeA != nullptr) *madeA = made;
  return fa_test::ints(ids);
}

TEST_F(ClustererTest, SowGrowExamples) {
  vfr_SowGrowClusterer c;
  int32 made = -1;
  // Nothing to do: empty collection, no free cue.
  EXPECT_EQ(std::vector<int32>{}, created(c, TableRelator(0, 0.9f), {}, -1, 0, &made));
  EXPECT_EQ(0, made);
  EXPECT_EQ((std::vector<int32>{2, 0}), created(c, TableRelator(2, 0.9f), {2, 0}, -1, 0, &made));
  EXPECT_EQ(0, made);
  // Three at 0.9: one cluster; two at 0.6: none.
  EXPECT_EQ((std::vector<int32>{0, 0, 0}), created(c, TableRelator(3, 0.9f), {-1, -1, -1}, -1, 0, &made));
  EXPECT_EQ(1, made);
  EXPECT_EQ((std::vector<int32>{-1, -1}), created(c, TableRelator(2, 0.6f), {-1, -1}, -1, 0, &made));
  EXPECT_EQ(0, made);
  // Near-duplicates weigh 0.01 but are still sown, also without damping.
  EXPECT_EQ((std::vector<int32>{0, 0, 0}), created(c, TableRelator(3, 0.99f), {-1, -1, -1}, -1, 0));
  c.maxSimThrE = 1.0f;
  EXPECT_EQ((std::vector<int32>{0, 0, 0}), created(c, TableRelator(3, 0.99f), {-1, -1, -1}, -1, 0));
  c.maxSimThrE = 0.98f;
  // New ids above the present ones.
  EXPECT_EQ((std::vector<int32>{0, 4, 4, 3}), created(c, TableRelator(4, 0.9f), {0, -1, -1, 3}, -1, 0));
  // A cluster of five dealt into parts of at most 2, in index order.
  EXPECT_EQ((std::vector<int32>{0, 1, 2, 0, 1}), created(c, TableRelator(5, 0.9f), {-1, -1, -1, -1, -1}, -1, 2, &made));
  EXPECT_EQ(3, made);

  // Fusing: clusters of 4 and 2 sharing two linked pairs.
  TableRelator fuse(6, 0.1f);
  for (int32 i = 0; i < 3; ++i) {
    for (int32 j = i + 1; j < 3; ++j) fuse.set(i, j, 0.95f);
    fuse.set(i, 3, 0.8f);
  }
  fuse.set(4, 5, 0.95f);
  fuse.set(3, 4, 0.71f);
  fuse.set(3, 5, 0.71f);
  EXPECT_EQ((std::vector<int32>{0, 0, 0, 0, 1, 1}), created(c, fuse, std::vector<int32>(6, -1), -1, 0, &made));
  EXPECT_EQ(2, made);
  c.fuseThrE = 0.5f;
  EXPECT_EQ(std::vector<int32>(6, 0), created(c, fuse, std::vector<int32>(6, -1), -1, 0, &made));
  EXPECT_EQ(1, made);
}

// Tables where the seed weights and the end of a lonely seed decide the
// result, run through the clusterer and the cluster relator (thresholds
// 0.7, near-duplicates above 0.98):
// - a near-duplicate pair 0-1 (0.99, weight 0.29 x 0.01) with a weak link
//   0-2 against a star 3-4, 3-5 (0.85): damped, the star is sown first;
// - a pair 0-1 at 0.995, whose factor is the floor 0.01 (not 1 - s), sown
//   before the pair 2-3 at 0.702 (weight 0.002 against 0.00295);
// - a seed 0 sown first through five links at 0.8 to 1 .. 5, which all join
//   the cluster of 6 (their near-duplicate, 0.99, itself tied to 7): the
//   clusterer dissolves the lonely seed into its best partner's cluster and
//   closes the ids up, the relator drops it and leaves its cue free;
// - thrA 0.5 sows and grows with 0.5 in both: 0-1 at 0.6 and 1-2 at 0.55.
TEST_F(ClustererTest, SeedWeightsAndLonelySeeds) {
  TableRelator damped(6, 0.1f);
  damped.set(0, 1, 0.99f);
  damped.set(0, 2, 0.75f);
  damped.set(3, 4, 0.85f);
  damped.set(3, 5, 0.85f);
  TableRelator floor(4, 0.1f);
  floor.set(0, 1, 0.995f);
  floor.set(2, 3, 0.702f);
  TableRelator lonely(8, 0.1f);
  for (int32 i = 1; i <= 5; ++i) {
    lonely.set(0, i, 0.8f);
    lonely.set(i, 6, 0.99f);
  }
  lonely.set(6, 7, 0.9f);
  TableRelator half(3, 0.1f);
  half.set(0, 1, 0.6f);
  half.set(1, 2, 0.55f);
  const struct {
    const TableRelator* table;
    float thr;
    std::vector<int32> clusterer, relator;
    int32 clustererMade, relatorMade;
  } cases[] = {
      {&damped, -1, {1, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}, 2, 2},
      {&floor, -1, {0, 0, 1, 1}, {0, 0, 1, 1}, 2, 2},
      {&lonely, -1, std::vector<int32>(8, 0), {-1, 0, 0, 0, 0, 0, 0, 0}, 1, 1},
      {&half, 0.5f, {0, 0, 0}, {0, 0, 0}, 1, 1},
      {&half, -1, {-1, -1, -1}, {-1, -1, -1}, 0, 0},
  };
  for (const auto& k : cases) {
    const int32 line = static_cast<int32>(&k - cases);
    const std::vector<int32> free(static_cast<size_t>(k.table->n), -1);
    int32 made = -1;
    EXPECT_EQ(k.clusterer, created(vfr_SowGrowClusterer(), *k.table, free, k.thr, 0, &made)) << line;
    EXPECT_EQ(k.clustererMade, made) << line;
    EXPECT_EQ(k.relator, created(vfr_SowGrowClusterRelator(), *k.table, free, k.thr, 0, &made)) << line;
    EXPECT_EQ(k.relatorMade, made) << line;
  }
}

TEST_F(ClustererTest, AssignAndRepresentatives) {
  vfr_SowGrowClusterer c;
  ebs_ObjectArr cues = tableCues(4);
  TableRelator r(4, 0.1f);
  r.set(0, 1, 0.9f);
  r.set(1, 2, 0.75f);
  // Single linkage through the newly assigned cue; other negative entries
  // are free too and keep their value when they get nothing.
  ebs_IntArr ids = clusterIds({5, -1, -5, -7});
  EXPECT_EQ(2, c.assignClusters(cues, r, ids, -1));
  EXPECT_EQ((std::vector<int32>{5, 5, 5, -7}), fa_test::ints(ids));
  // One block; no block (1 + 1 pairs pass the cap 1); blocks of one free
  // cue, where a cue assigned in one block anchors nothing in the next.
  for (auto capCount : {std::pair<int32, int32>{-1, 2}, {1, 0}, {2, 1}}) {
    c.assignClustersPairsCapE = capCount.first;
    ebs_IntArr again = clusterIds({5, -1, -5, -7});
    EXPECT_EQ(capCount.second, c.assignClusters(cues, r, again, -1)) << capCount.first;
  }
  // No anchor, or caps that give no block: nothing assigned.
  c.assignClustersPairsCapE = -5;
  ebs_IntArr blocked = clusterIds({5, -1, -1, -1});
  EXPECT_EQ(0, c.assignClusters(cues, r, blocked, -1));
  c.assignClustersPairsCapE = 25000000;
  ebs_IntArr none = clusterIds({-1, -1, -1, -1});
  EXPECT_EQ(0, c.assignClusters(cues, r, none, -1));
  // Every cue assigned: nothing to give, but the one block is still related,
  // so an element that is no cue would be refused.
  TableRelator counted(4, 0.1f);
  ebs_IntArr all = clusterIds({0, 0, 1, 1});
  EXPECT_EQ(0, c.assignClusters(cues, counted, all, -1));
  EXPECT_EQ((std::vector<int32>{0, 0, 1, 1}), fa_test::ints(all));
  EXPECT_GT(counted.calls, 0);

  // Representatives: the densest cue first, then the closest to the mean.
  TableRelator rep(5, 0.2f);
  rep.set(1, 2, 0.9f);
  rep.set(1, 3, 0.8f);
  rep.set(2, 3, 0.7f);
  ebs_ObjectArr five = tableCues(5);
  ebs_IntArr idx;
  EXPECT_EQ(0, c.selectRepresentatives(five, rep, 0, idx));
  EXPECT_EQ(0, idx.size());
  EXPECT_EQ(5, c.selectRepresentatives(five, rep, 7, idx));
  EXPECT_EQ((std::vector<int32>{0, 1, 2, 3, 4}), fa_test::ints(idx));
  EXPECT_EQ(1, c.selectRepresentatives(five, rep, 1, idx));
  EXPECT_EQ((std::vector<int32>{1}), fa_test::ints(idx));
  // After cue 1: values 0.2 (cue 0), 0.9, 0.8, 0.2 (cue 4); mean 2.1 / 4,
  // closest 0.8.
  EXPECT_EQ(2, c.selectRepresentatives(five, rep, 2, idx));
  EXPECT_EQ((std::vector<int32>{1, 3}), fa_test::ints(idx));
}

TEST_F(ClustererTest, StampsKeepOneImageApart) {
  vfr_SowGrowStampClusterer c;
  // One image's two cues: not linked at 0.9, near-duplicates at 0.99.
  TableRelator pair(2, 0.9f);
  pair.stamps = {7, 7};
  EXPECT_EQ((std::vector<int32>{-1, -1}), created(c, pair, {-1, -1}, -1, 0));
  pair.set(0, 1, 0.99f);
  EXPECT_EQ((std::vector<int32>{0, 0}), created(c, pair, {-1, -1}, -1, 0));
  // Stamp 0 clusters like the plain clusterer.
  EXPECT_EQ((std::vector<int32>{0, 0, 0}), created(c, TableRelator(3, 0.9f), {-1, -1, -1}, -1, 0));

  // A seed s and two cues a, b of another image: a joins, b is barred.
  TableRelator sab(3, 0.9f);
  sab.set(1, 2, 0.5f);
  sab.stamps = {1, 2, 2};
  EXPECT_EQ((std::vector<int32>{0, 0, -1}), created(c, sab, {-1, -1, -1}, -1, 0));
  vfr_SowGrowClusterer plain;
  EXPECT_EQ((std::vector<int32>{0, 0, 0}), created(plain, sab, {-1, -1, -1}, -1, 0));

  // Assigning: a cluster holding a cue of the same image is barred, also
  // for very large cluster ids (nothing is sized by them).
  ebs_ObjectArr cues = tableCues(3);
  TableRelator r(3, 0.9f);
  r.stamps = {4, 5, 4};
  ebs_IntArr ids = clusterIds({2000000000, 7, -1});
  EXPECT_EQ(1, c.assignClusters(cues, r, ids, -1));
  EXPECT_EQ((std::vector<int32>{2000000000, 7, 7}), fa_test::ints(ids));
}

// A stored threshold of -inf links every pair that is not NaN, so a free cue
// left without an allowed clustered partner (its best similarity -FLT_MAX)
// still lies above it: such a cue must stay free rather than join the
// cluster of a best cue it does not have. Cue 1 shares cue 0's image and
// links cue 2 (or, for the plain clusterer, relates to both as NaN).
TEST_F(ClustererTest, NegativeInfiniteThresholdGrowsOnlyByLinks) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  fa_test::expectEachHoldsInChild({
      {"stamps bar the only link",
       [&] {
         TableRelator r(3, 0.5f);
         r.stamps = {1, 1, 2};
         vfr_SowGrowStampClusterer s;
         s.simThrE = -inf;
         return created(s, r, {-1, -1, -1}, -1, 0) == std::vector<int32>{0, -1, 0};
       }},
      {"no similarity to relate by",
       [&] {
         TableRelator r(3, 0.5f);
         r.set(0, 1, nan);
         r.set(1, 2, nan);
         vfr_SowGrowClusterer c;
         c.simThrE = -inf;
         ebs_ObjectArr cues = tableCues(3);
         ebs_IntArr ids = clusterIds({4, -1, -1});
         return c.assignClusters(cues, r, ids, -1) == 1 && fa_test::ints(ids) == std::vector<int32>{4, -1, 4};
       }},
  });
}

TEST_F(ClustererTest, ClusterRelatorExamples) {
  vfr_SowGrowClusterRelator c;
  int32 made = -1;
  EXPECT_EQ(std::vector<int32>(4, 0), created(c, TableRelator(4, 0.9f), std::vector<int32>(4, -1), -1, 0, &made));
  EXPECT_EQ(1, made);
  EXPECT_EQ((std::vector<int32>{-1, -1}), created(c, TableRelator(2, 0.6f), {-1, -1}, -1, 0, &made));
  EXPECT_EQ(0, made);
  // Five members in the order they joined (0, 4, 3, 2, 1) dealt to 3 parts.
  EXPECT_EQ((std::vector<int32>{0, 1, 0, 2, 1}), created(c, TableRelator(5, 0.9f), std::vector<int32>(5, -1), -1, 2, &made));
  EXPECT_EQ(3, made);
  EXPECT_EQ((std::vector<int32>{0, 4, 4, 3}), created(c, TableRelator(4, 0.9f), {0, -1, -1, 3}, -1, 0));
  // A similarity equal to the threshold grows nothing but assigns.
  TableRelator edge(3, 0.1f);
  edge.set(0, 1, 0.9f);
  edge.set(0, 2, 0.7f);
  EXPECT_EQ((std::vector<int32>{0, 0, -1}), created(c, edge, {-1, -1, -1}, -1, 0));
  ebs_ObjectArr cues = tableCues(3);
  TableRelator r(3, 0.7f);
  ebs_IntArr ids = clusterIds({3, -1, -4});
  EXPECT_EQ(2, c.assignClusters(cues, r, ids, -1));
  EXPECT_EQ((std::vector<int32>{3, 3, 3}), fa_test::ints(ids));
  r.set(0, 2, 0.2f);
  r.set(1, 2, 0.2f);
  ebs_IntArr kept = clusterIds({3, -1, -4});
  EXPECT_EQ(1, c.assignClusters(cues, r, kept, -1));
  EXPECT_EQ((std::vector<int32>{3, 3, -4}), fa_test::ints(kept));
  // Nothing assigned yet: every pair is still related once, and an element
  // that is no cue is refused.
  TableRelator none(3, 0.9f);
  ebs_IntArr free = clusterIds({-1, -1, -1});
  EXPECT_EQ(0, c.assignClusters(cues, none, free, -1));
  EXPECT_EQ(3, none.calls);
  ebs_ObjectArr mixed = tableCues(1);
  mixed.pushBack(ebs_IntArr());
  ebs_IntArr two = clusterIds({0, 0});
  EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { c.assignClusters(mixed, none, two, -1); }), "is not a cue"));

  // Both clustering operations are virtual: a derived relator's own forms
  // answer through the base.
  struct Own : vfr_SowGrowClusterRelator {
    int32 createClusters(const ebs_ObjectCollection&, const evc_Relator&, ebs_IntArr&, float, int32) const override {
      return 41;
    }
    int32 assignClusters(const ebs_ObjectCollection&, const evc_Relator&, ebs_IntArr&, float) const override {
      return 42;
    }
  };
  const Own own;
  const vfr_SowGrowClusterRelator& base = own;
  EXPECT_EQ(41, base.createClusters(cues, none, free, -1, 0));
  EXPECT_EQ(42, base.assignClusters(cues, none, free, -1));
}

TEST_F(ClustererTest, StoredForms) {
  vfr_SowGrowClusterer c;
  const std::string text = fa_test::formOf(c);
  EXPECT_EQ(
      "vfr_SowGrowClusterer 1.00\nsim thr =                   0.7\nmax sim thr =               0.98\n"
      "fuse thr =                  1\ncreate clusters pairs cap = 25000000\nassign clusters pairs cap = 25000000\n",
      text);
  EXPECT_EQ(30u, fa_test::formOf(c, esm_IO_BINARY).size());
  vfr_SowGrowStampClusterer s;
  EXPECT_EQ("vfr_SowGrowStampClusterer" + text.substr(20), fa_test::formOf(s));

  // A create cap of 0 is read as stored; clustering refuses it when used.
  std::string zero = text;
  zero.replace(zero.find("25000000"), 8, "0");
  esm_InMemStream in(zero.data(), static_cast<int32>(zero.size()), esm_IO_ASCII);
  c.simThrE = 0.5f;
  EXPECT_EQ("(no error)", fa_test::errorOf([&] { c.read(in); }));
  EXPECT_EQ(0.7f, c.simThrE);
  EXPECT_EQ(0, c.createClustersPairsCapE);
  EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { created(c, TableRelator(2, 0.9f), {-1, -1}, -1, 0); }),
                                "create clusters pairs cap 0 is not usable"));

  vfr_SowGrowClusterRelator d;
  const std::string written = fa_test::formOf(d);
  EXPECT_EQ("vfr_SowGrowClusterRelator 1.00\nmin sow sim thr = 0.7\nmax sow sim thr = 0.98\ngrow sim thr =    0.7\n",
            written);
  esm_InMemStream back(written.data(), static_cast<int32>(written.size()), esm_IO_ASCII);
  EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { d.read(back); }),
                                "vfr_SowGrowClusterRelator is deprecated and can no longer be used.\n\nIf this error "
                                "occurs while loading relator module RELstd_100, please switch\nto RELstd_102."));
}

TEST_F(ClustererTest, Refusals) {
  vfr_SowGrowClusterer c;
  vfr_SowGrowStampClusterer s;
  vfr_SowGrowClusterRelator d;
  ebs_ObjectArr cues = tableCues(2);
  TableRelator r(2, 0.9f);
  ebs_IntArr ids = clusterIds({-1, -1, -1});
  const std::vector<std::function<void()>> calls = {
      [&] { c.createClusters(cues, r, ids, -1, 0); }, [&] { c.assignClusters(cues, r, ids, -1); },
      [&] { s.createClusters(cues, r, ids, -1, 0); }, [&] { s.assignClusters(cues, r, ids, -1); },
      [&] { d.createClusters(cues, r, ids, -1, 0); }, [&] { d.assignClusters(cues, r, ids, -1); }};
  for (const auto& call : calls) EXPECT_TRUE(fa_test::contains(fa_test::errorOf(call), "3 labels for 2 cues"));
  EXPECT_EQ((std::vector<int32>{-1, -1, -1}), fa_test::ints(ids));

  // Elements that are no cues; ids that would pass the largest int32.
  ebs_ObjectArr mixed = tableCues(1);
  mixed.pushBack(ebs_IntArr());
  ebs_IntArr two = clusterIds({-1, -1});
  EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { c.createClusters(mixed, r, two, -1, 0); }), "is not a cue"));
  ebs_ObjectArr three = tableCues(3);
  TableRelator r3(3, 0.9f);
  ebs_IntArr top = clusterIds({INT_MAX, -1, -1});
  EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { c.createClusters(three, r3, top, -1, 0); }), "would pass"));
  EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { d.createClusters(three, r3, top, -1, 0); }), "would pass"));
  EXPECT_EQ((std::vector<int32>{INT_MAX, -1, -1}), fa_test::ints(top));
  EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { c = vfr_SowGrowClusterRelator(); }),
                                "cannot convert class 'vfr_SowGrowClusterRelator&' into 'vfr_SowGrowClusterer&'"));
}

}  // namespace
