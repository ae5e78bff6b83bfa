// The sow-and-grow relator with cues on a line whose similarity falls with
// distance: clusters made, grown, dissolved and split, cues assigned, the
// cluster comparisons and the write-only stored form.
#include "Kernel/common/src/FaceRecognition/advancedsowgrowrelator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"

namespace {

// A point on a line: similarity 1 - |a - b| with another point.
class PointCue : public evc_Cue {
 public:
  explicit PointCue(float xA) : x(xA) {}
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new PointCue(*this));
    return copy;
  }
  using evc_Cue::sim;
  float sim(const evc_Cue& cueA) const override { return 1.0f - std::fabs(x - static_cast<const PointCue&>(cueA).x); }
  float x;
};

ebs_ObjectArr points(std::initializer_list<float> xsA) {
  ebs_ObjectArr arr;
  for (float x : xsA) arr.pushBack(PointCue(x));
  return arr;
}

ebs_IntArr labels(int32 nA, int32 valueA = -1) {
  ebs_IntArr arr;
  arr.size(nA);
  for (int32 i = 0; i < nA; ++i) arr[i] = valueA;
  return arr;
}

std::vector<int32> asVector(const ebs_IntArr& arrA) { return std::vector<int32>(arrA.data, arrA.data + arrA.size()); }

class SowGrowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vfr_init(); }
  evc_Relator plain_;  // asks the first cue
};

TEST_F(SowGrowTest, CreateGrowDissolveAndSplit) {
  vfr_AdvancedSowGrowRelator r;
  // Two groups far apart and a loner: two clusters, the loner unlabelled.
  ebs_ObjectArr cues = points({0.0f, 0.1f, 0.05f, 5.0f, 5.1f, 9.0f});
  ebs_IntArr ids = labels(6);
  EXPECT_EQ(2, r.createClusters(cues, plain_, ids, -0.5f, 0));
  const std::vector<int32> got = asVector(ids);
  EXPECT_EQ(got[0], got[1]);
  EXPECT_EQ(got[0], got[2]);
  EXPECT_EQ(got[3], got[4]);
  EXPECT_NE(got[0], got[3]);
  EXPECT_EQ(-1, got[5]);
  EXPECT_EQ(1, std::max(got[0], got[3]));

  // New labels lie above the ones present.
  ebs_IntArr more = labels(6);
  more[5] = 4;
  EXPECT_EQ(2, r.createClusters(cues, plain_, more, 0.7f, 0));
  EXPECT_GE(std::min(more[0], more[3]), 5);

  // Seven close cues with a maximum of three: clusters of 3, 2 and 2 taken
  // round-robin in index order.
  ebs_ObjectArr seven = points({0.0f, 0.01f, 0.02f, 0.03f, 0.04f, 0.05f, 0.06f});
  ebs_IntArr split = labels(7);
  EXPECT_EQ(3, r.createClusters(seven, plain_, split, 0.7f, 3));
  EXPECT_EQ((std::vector<int32>{0, 1, 2, 0, 1, 2, 0}), asVector(split));
  ebs_IntArr whole = labels(7);
  EXPECT_EQ(1, r.createClusters(seven, plain_, whole, 0.7f, 0));
  EXPECT_EQ(std::vector<int32>(7, 0), asVector(whole));

  // Assigning: a cue near a cluster joins it, a far one stays out.
  ebs_ObjectArr mixed = points({0.0f, 0.1f, 0.12f, 8.0f});
  ebs_IntArr assigned = labels(4);
  assigned[0] = 3;
  assigned[1] = 3;
  EXPECT_EQ(1, r.assignClusters(mixed, plain_, assigned, -1.0f));
  EXPECT_EQ((std::vector<int32>{3, 3, 3, -1}), asVector(assigned));
}

TEST_F(SowGrowTest, ComparisonsAndRefusals) {
  vfr_AdvancedSowGrowRelator r;
  const ebs_ObjectArr cluster = points({0.0f, 3.0f});
  EXPECT_FLOAT_EQ(0.0f, r.compareToCluster(PointCue(10.0f), cluster));  // all negative under MAX
  r.compareToClusterNormE = vfr_SIM_NORM_AVG;
  EXPECT_FLOAT_EQ((0.5f - 1.5f) / 2, r.compareToCluster(PointCue(0.5f), cluster));
  EXPECT_EQ(0.0f, r.compareToCluster(PointCue(0.5f), ebs_ObjectArr()));

  // Under the cap every pair; at the cap exactly cap sampled pairs.
  r.compareClustersNormE = vfr_SIM_NORM_AVG;
  const ebs_ObjectArr a = points({0.0f, 0.2f}), b = points({0.1f, 0.3f, 0.5f});
  r.compareClustersPairsCapE = 7;
  double all = 0;
  for (float x : {0.0f, 0.2f}) {
    for (float y : {0.1f, 0.3f, 0.5f}) all += 1.0 - std::fabs(x - y);
  }
  EXPECT_NEAR(all / 6, r.compareClusters(a, b), 1e-6);
  r.compareClustersPairsCapE = 6;
  const float sampled = r.compareClusters(a, b);
  EXPECT_GE(sampled, 0.5f);
  EXPECT_LE(sampled, 0.9f);
  EXPECT_EQ(sampled, r.compareClusters(a, b));  // the sequence restarts

  ebs_ObjectArr cues = points({0.0f, 0.1f});
  ebs_IntArr wrongSize = labels(3);
  EXPECT_NE(std::string::npos,
            fa_test::errorOf([&] { r.createClusters(cues, plain_, wrongSize, 0.7f, 0); }).find("3 labels for 2 cues"));
  r.createClustersPairsCapE = 0;
  ebs_IntArr ids = labels(2);
  EXPECT_NE(std::string::npos, fa_test::errorOf([&] { r.createClusters(cues, plain_, ids, 0.7f, 0); })
                                   .find("create clusters pairs cap 0 is not usable"));
  r.assignClustersPairsCapE = 0;
  ids[0] = 1;
  EXPECT_NE(std::string::npos, fa_test::errorOf([&] { r.assignClusters(cues, plain_, ids, 0.7f); })
                                   .find("assign clusters pairs cap 0 is not usable"));
}

// A threshold of minus infinity links every pair with a finite similarity;
// a cue whose similarities are all NaN has no link, so no member to grow
// from, and it was grown from the missing partner at index -1 (a read before
// the labels). It now stays free, in both operations.
class NanCue : public PointCue {
 public:
  NanCue() : PointCue(NAN) {}
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new NanCue(*this));
    return copy;
  }
  using evc_Cue::sim;
  float sim(const evc_Cue&) const override { return NAN; }
};

TEST_F(SowGrowTest, UnlinkedCueUnderLowestThresholdStaysFree) {
  vfr_AdvancedSowGrowRelator r;
  r.simThrE = -INFINITY;
  ebs_ObjectArr cues;
  cues.pushBack(NanCue());
  for (float x : {0.0f, 0.1f}) cues.pushBack(PointCue(x));
  ebs_IntArr created = labels(3);
  EXPECT_EQ(1, r.createClusters(cues, plain_, created, -1.0f, 0));
  EXPECT_EQ((std::vector<int32>{-1, 0, 0}), asVector(created));
  ebs_IntArr assigned = labels(3);
  assigned[1] = 2;
  EXPECT_EQ(1, r.assignClusters(cues, plain_, assigned, -1.0f));
  EXPECT_EQ((std::vector<int32>{-1, 2, 2}), asVector(assigned));
}

TEST_F(SowGrowTest, WrittenButNeverRead) {
  vfr_AdvancedSowGrowRelator r;
  // It offers every clustering operation but the choice of representatives.
  EXPECT_TRUE(r.canCreateClusters());
  EXPECT_TRUE(r.canAssignClusters());
  EXPECT_FALSE(r.canSelectRepresentatives());
  EXPECT_TRUE(r.canCompareClusters());
  EXPECT_TRUE(r.canCompareToCluster());
  const std::string text = fa_test::formOf(r);
  EXPECT_NE(std::string::npos, text.find("1.00\nsim thr =                    0.7")) << text;
  EXPECT_NE(std::string::npos, text.find("\ncompare clusters norm =      vfr_SIM_NORM_RMS\n"));
  EXPECT_NE(std::string::npos, text.find("\ncompare to cluster norm =    vfr_SIM_NORM_MAX\n"));
  esm_InMemStream in(text.data(), static_cast<int32>(text.size()), esm_IO_ASCII);
  EXPECT_NE(std::string::npos, fa_test::errorOf([&] { r.read(in); })
                                   .find("vfr_AdvancedSowGrowRelator is deprecated and can no longer be used.\n\n"
                                         "If this error occurs while loading relator module RELstd_101, please "
                                         "switch\nto RELstd_102.\n\n"));
}

}  // namespace
