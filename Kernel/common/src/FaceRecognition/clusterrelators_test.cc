// The standard and similarity-map cluster relators: reductions, the fixed
// pair draws, the size-dependent similarity map and its consistency checks,
// the stored forms.
#include "Kernel/common/src/FaceRecognition/clusterrelators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/groupcue.h"
#include "Kernel/common/src/FaceRecognition/testing/tablerelator.h"

namespace {

using vfr_test::TableCue;
using vfr_test::TableRelator;

// Cues firstA .. firstA + nA - 1 of a table.
ebs_ObjectArr tableCluster(int32 firstA, int32 nA) {
  ebs_ObjectArr arr;
  for (int32 i = 0; i < nA; ++i) arr.pushBack(TableCue(firstA + i));
  return arr;
}

// Records the index pairs it is asked about; similarity 0.5.
class PairLog : public evc_Relator {
 public:
  using evc_Relator::sim;
  float sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const override {
    pairs.push_back({TableRelator::indexOf(cue1A), TableRelator::indexOf(cue2A)});
    return 0.5f;
  }
  mutable std::vector<std::pair<int32, int32>> pairs;
};

class ClusterRelatorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vfr_init(); }
};

TEST_F(ClusterRelatorTest, StandardReductionsAndDraws) {
  vfr_StdClusterRelator c;
  TableRelator r(4, 0.0f);
  r.set(0, 1, 0.6f);
  r.set(0, 2, 0.8f);
  r.set(0, 3, -0.5f);
  const ebs_ObjectArr cluster = tableCluster(1, 3), empty;
  const TableCue cue(0);
  const double squares = 0.36 + 0.64 + 0.25;
  struct Case {
    vfr_SimNorm norm;
    double want;
  };
  for (const Case& k : {Case{vfr_SIM_NORM_MAX, 0.8}, Case{vfr_SIM_NORM_AVG, 0.3}, Case{vfr_SIM_NORM_RMS, std::sqrt(squares / 3)},
                        Case{static_cast<vfr_SimNorm>(3), 0.0}}) {
    c.compareToClusterNormE = k.norm;
    c.compareClustersNormE = k.norm;
    EXPECT_NEAR(k.want, c.compareToCluster(r, cue, cluster), 1e-6) << k.norm;
    EXPECT_NEAR(k.want, c.compareClusters(r, tableCluster(0, 1), cluster), 1e-6) << k.norm;
    EXPECT_EQ(0.0f, c.compareToCluster(r, cue, empty));
    EXPECT_EQ(0.0f, c.compareClusters(r, empty, cluster));
  }
  // The maximum starts at 0.
  c.compareToClusterNormE = vfr_SIM_NORM_MAX;
  EXPECT_EQ(0.0f, c.compareToCluster(r, cue, tableCluster(3, 1)));

  // 200 x 200 with the default cap: the fixed draws, the same every call.
  vfr_StdClusterRelator d;
  PairLog log;
  const ebs_ObjectArr a = tableCluster(0, 200), b = tableCluster(0, 200);
  d.compareClusters(log, a, b);
  ASSERT_EQ(10000u, log.pairs.size());
  const std::vector<std::pair<int32, int32>> first(log.pairs.begin(), log.pairs.begin() + 4);
  EXPECT_EQ((std::vector<std::pair<int32, int32>>{{0, 26}, {151, 91}, {106, 43}, {9, 135}}), first);
  const auto all = log.pairs;
  log.pairs.clear();
  d.compareClusters(log, a, b);
  EXPECT_EQ(all, log.pairs);

  // 100 x 100: at the cap drawn, above it or without cap every pair once.
  const ebs_ObjectArr h = tableCluster(0, 100);
  for (int32 cap : {10000, 10001, -1}) {
    d.compareClustersPairsCapE = cap;
    log.pairs.clear();
    d.compareClusters(log, h, h);
    const std::set<std::pair<int32, int32>> distinct(log.pairs.begin(), log.pairs.end());
    EXPECT_EQ(10000u, log.pairs.size()) << cap;
    EXPECT_EQ(cap == 10000, distinct.size() < 10000u) << cap;
  }
  // Caps of 0 and below (other than -1) draw nothing and give 0.
  for (int32 cap : {0, -5}) {
    d.compareClustersPairsCapE = cap;
    for (vfr_SimNorm norm : {vfr_SIM_NORM_MAX, vfr_SIM_NORM_AVG, vfr_SIM_NORM_RMS}) {
      d.compareClustersNormE = norm;
      EXPECT_EQ(0.0f, d.compareClusters(log, h, h)) << cap;
    }
  }
  // Any two cluster relators compare equal.
  EXPECT_TRUE(d == c);
  EXPECT_TRUE(d == vfr_SimMapClusterRelator());
  EXPECT_FALSE(d == vfr_GroupRelator());
}

TEST_F(ClusterRelatorTest, StandardStoredForm) {
  vfr_StdClusterRelator c;
  const std::string text = fa_test::formOf(c);
  EXPECT_EQ("vfr_StdClusterRelator 1.00\ncompare clusters pairs cap = 10000\ncompare clusters norm =      "
            "vfr_SIM_NORM_RMS\ncompare to cluster norm =    vfr_SIM_NORM_MAX\n",
            text);
  // A norm outside the enumeration from binary data gives 0.
  std::string bytes = fa_test::formOf(c, esm_IO_BINARY);
  bytes[bytes.size() - 4] = 3;
  esm_InMemStream in(bytes.data(), static_cast<int32>(bytes.size()), esm_IO_BINARY);
  vfr_StdClusterRelator back;
  back.read(in);
  EXPECT_EQ(3, static_cast<int32>(back.compareToClusterNormE));
  TableRelator r(2, 0.5f);
  EXPECT_EQ(0.0f, back.compareToCluster(r, TableCue(0), tableCluster(1, 1)));
  // A cut form, refused, leaves a relator in use as it was (it kept the
  // fields read before the cut).
  vfr_StdClusterRelator other;
  other.compareClustersPairsCapE = 7;
  other.compareClustersNormE = vfr_SIM_NORM_MAX;
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vfr_StdClusterRelator used;
    used.compareClustersPairsCapE = 50;
    const std::string before = fa_test::formOf(used, type);
    const std::string cut = fa_test::formOf(other, type).substr(0, fa_test::formOf(other, type).size() - 6);
    esm_InMemStream cutIn(cut.data(), static_cast<int32>(cut.size()), type);
    EXPECT_NE("(no error)", fa_test::errorOf([&] { used.read(cutIn); }));
    EXPECT_EQ(before, fa_test::formOf(used, type));
  }
}

TEST_F(ClusterRelatorTest, SimilarityMap) {
  vfr_SimMapClusterRelator m;
  m.clusterRelatorE.assign(vfr_StdClusterRelator());
  m.aE = 0.1f;
  m.bE = 0.05f;
  m.tMinE = 0.2f;
  m.tMaxE = 0.8f;
  m.applyToCompareToClusterE = true;
  EXPECT_NEAR(0.55, m.mapSim(0.5, 10), 1e-6);
  EXPECT_NEAR(0.125, m.mapSim(0.1, 10), 1e-6);
  EXPECT_NEAR(0.925, m.mapSim(0.9, 10), 1e-6);
  EXPECT_NEAR(0.45, m.mapSim(0.5, 5000), 1e-6);
  EXPECT_NEAR(0.6, m.mapSim(0.5, 0), 1e-6);  // counts as size 1
  // A band end at 0 or 1 would divide by zero: those similarities pass.
  m.tMinE = 0.0f;
  m.tMaxE = 1.0f;
  EXPECT_EQ(-0.5f, m.mapSim(-0.5, 10));
  EXPECT_EQ(1.5f, m.mapSim(1.5, 10));
  // One just above 0 (consistent with a 0.5, t max 0.5) maps a similarity
  // below 0 beyond the float range: it passes as well.
  m.tMinE = 1e-45f;
  m.tMaxE = 0.5f;
  m.aE = 0.5f;
  m.bE = 0.0f;
  EXPECT_EQ("(no error)", fa_test::errorOf([&] { m.checkConsistency(); }));
  EXPECT_EQ(-0.1f, m.mapSim(-0.1, 10));
  m.aE = 0.1f;
  m.bE = 0.05f;
  m.tMinE = 0.2f;
  m.tMaxE = 0.8f;

  TableRelator r(5001, 0.5f);
  const TableCue cue(0);
  EXPECT_NEAR(0.55, m.compareToCluster(r, cue, tableCluster(1, 10)), 1e-6);
  EXPECT_NEAR(0.45, m.compareToCluster(r, cue, tableCluster(1, 5000)), 1e-6);
  EXPECT_EQ(0.0f, m.compareToCluster(r, cue, ebs_ObjectArr()));
  EXPECT_EQ(0.5f, m.compareClusters(r, tableCluster(0, 20), tableCluster(20, 50)));
  m.applyToCompareClustersE = true;
  EXPECT_NEAR(0.45, m.compareClusters(r, tableCluster(0, 20), tableCluster(20, 50)), 1e-6);
  m.applyToCompareToClusterE = false;
  EXPECT_EQ(0.5f, m.compareToCluster(r, cue, tableCluster(1, 10)));

  vfr_SimMapClusterRelator bare;
  EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { bare.compareToCluster(r, cue, tableCluster(1, 2)); }),
                                "missing or incorrect clusterRelatorE"));
}

TEST_F(ClusterRelatorTest, SimilarityMapConsistency) {
  struct Case {
    const char* what;
    std::function<void(vfr_SimMapClusterRelator&)> change;
    const char* error;  // nullptr: passes
  };
  const std::vector<Case> cases = {
      {"sound", [](vfr_SimMapClusterRelator&) {}, nullptr},
      {"no inner", [](vfr_SimMapClusterRelator& m) { m.clusterRelatorE = ebs_ObjectRef(); }, "missing or incorrect clusterRelatorE"},
      {"cue relator", [](vfr_SimMapClusterRelator& m) { m.clusterRelatorE.assign(vfr_GroupRelator()); },
       "missing or incorrect clusterRelatorE"},
      {"cap 0", [](vfr_SimMapClusterRelator& m) { m.clusterSizeCapE = 0; }, "clusterSizeCapE < 1"},
      {"b NaN", [](vfr_SimMapClusterRelator& m) { m.bE = std::nanf(""); }, "bE < 0"},
      {"t max 0.75", [](vfr_SimMapClusterRelator& m) { m.tMaxE = 0.75f, m.aE = 0.25f, m.bE = 0.0f; }, nullptr},
      {"t max 0.76", [](vfr_SimMapClusterRelator& m) { m.tMaxE = 0.76f, m.aE = 0.25f; }, "tMaxE + aE > 1.0"},
      {"b 0.11", [](vfr_SimMapClusterRelator& m) { m.bE = 0.11f; },
       "tMinE + aE - bE * log10( double( clusterSizeCapE ) ) < 0.0"},
      // Their sum 1 to the last bit; to six digits (0.900744 and 0.0992564)
      // above it.
      {"t max + a at 1 in nine digits",
       [](vfr_SimMapClusterRelator& m) { m.tMaxE = 0.9007436037f, m.aE = 0.09925639629f, m.bE = 0.0f; }, nullptr},
  };
  const auto sound = [] {
    vfr_SimMapClusterRelator m;
    m.clusterRelatorE.assign(vfr_StdClusterRelator());
    m.aE = 0.1f;
    m.bE = 0.05f;
    m.tMinE = 0.2f;
    m.tMaxE = 0.8f;
    return m;
  };
  for (const Case& k : cases) {
    vfr_SimMapClusterRelator m = sound();
    k.change(m);
    const std::string error = fa_test::errorOf([&] { m.checkConsistency(); });
    if (k.error == nullptr) {
      EXPECT_EQ("(no error)", error) << k.what;
      // Read back equal (text and binary).
      for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
        const std::string form = fa_test::formOf(m, type);
        esm_InMemStream in(form.data(), static_cast<int32>(form.size()), type);
        vfr_SimMapClusterRelator back;
        back.read(in);
        EXPECT_EQ(form, fa_test::formOf(back, type));
      }
    } else {
      EXPECT_TRUE(fa_test::contains(error, std::string("void vfr_SimMapClusterRelator::checkConsistency() const:\n") +
                                               k.error))
          << k.what << ": " << error;
      // Its form, refused, leaves a relator in use as it was: it writes what
      // it wrote before and maps as before (it kept the fields read before
      // the refusal, bounds it refuses, which it then wrote).
      for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
        vfr_SimMapClusterRelator used;
        const std::string good = fa_test::formOf(sound(), type);
        esm_InMemStream goodIn(good.data(), static_cast<int32>(good.size()), type);
        used.read(goodIn);
        const float mapped = used.mapSim(0.5, 10.0);
        const std::string form = fa_test::formOf(m, type);
        esm_InMemStream in(form.data(), static_cast<int32>(form.size()), type);
        EXPECT_NE("(no error)", fa_test::errorOf([&] { used.read(in); })) << k.what;
        EXPECT_EQ(good, fa_test::formOf(used, type)) << k.what;
        EXPECT_EQ(mapped, used.mapSim(0.5, 10.0)) << k.what;
      }
    }
  }
  // The defaults are written but refused on read.
  const std::string text = fa_test::formOf(vfr_SimMapClusterRelator());
  EXPECT_TRUE(fa_test::contains(text, "\napply to compareClusters =  false\napply to compareToCluster = false\n"
                                      "cluster size cap =          1000\na =     1\nb =     0\nt min = 0\nt max = 1\n"))
      << text;
  esm_InMemStream in(text.data(), static_cast<int32>(text.size()), esm_IO_ASCII);
  vfr_SimMapClusterRelator back;
  EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { back.read(in); }), "missing or incorrect clusterRelatorE"));
}

}  // namespace
