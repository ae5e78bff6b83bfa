#include "Kernel/common/src/VisualCue/graphimagerelator.h"

#include <gtest/gtest.h>

#include "Kernel/common/src/VisualCue/testing/stand_ins.h"
#include "Kernel/common/src/VisualCue/testing/vc_test_util.h"

namespace {

using evc_test::cluster2D;
using evc_test::err;
using evc_test::errorOf;
using evc_test::formOf;
using evc_test::HalfIntegrator;
using evc_test::PointCue;
using evc_test::PointImage;
using evc_test::pointGraph;

class GraphImageRelators : public evc_test::VisualCueTest {};

// Node cues of weight 2 at (1, 0), (0, 2), (3, 0); the graph's own nodes at
// the origin, so node i's similarity there is 2 / (1 + d_i^2).
evc_CueGraphPtr threeNodes() {
  return pointGraph({{0, 0}, {0, 0}, {0, 0}}, {PointCue(1, 0, 2), PointCue(0, 2, 2), PointCue(3, 0, 2)});
}

evc_CueImagePtr image() {
  evc_CueImagePtr result;
  ebs_ObjectPtr made;
  made.adopt(new PointImage());
  result = made;
  return result;
}

TEST_F(GraphImageRelators, CompatibilityAndTwoCueSimilarity) {
  evc_GraphImageRelator relator;
  EXPECT_TRUE(relator.isCompatibleCue1(evc_classIdOf(evc_CID_CueGraph)));
  EXPECT_FALSE(relator.isCompatibleCue1(evc_classIdOf(evc_CID_CueImage)));
  EXPECT_FALSE(relator.isCompatibleCue2(evc_classIdOf(evc_CID_CueGraph)));
  EXPECT_TRUE(relator.isCompatibleCue2(evc_classIdOf(evc_CID_CueImage)));

  evc_CueGraphPtr graph = threeNodes();
  evc_CueImagePtr img = image();
  float mean = (2.0f / 2 + 2.0f / 5 + 2.0f / 10) / 3;
  EXPECT_FLOAT_EQ(relator.sim(*graph, *img), mean);
  EXPECT_EQ(relator.simArrE.size(), 3);
  graph->integratorRefE.ptr().adopt(new HalfIntegrator());
  EXPECT_FLOAT_EQ(relator.sim(*graph, *img), 0.5f * mean);
  EXPECT_EQ(errorOf([&] { relator.sim(*img, *graph); }),
            err("float evc_GraphImageRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const:\ncannot "
                "compare 'evc_CueImage' with 'evc_CueGraph'; a cue graph and a cue image are needed"));
}

TEST_F(GraphImageRelators, DisplacementsPerNodeAndTheirMean) {
  evc_GraphImageRelator relator;
  evc_CueGraphPtr graph = threeNodes();
  PointImage img;
  ets_Float2DVecArr disps;
  ebs_FloatArr sims;
  EXPECT_EQ(relator.disp(*graph, ege_Cluster2D(), img, disps, sims), 0.0f);
  EXPECT_EQ(disps.size() + sims.size(), 0);
  EXPECT_EQ(img.calls, 0);

  float answer = relator.disp(*graph, cluster2D({{1, 0}, {0, 0}, {0, 1}}), img, disps, sims);
  ASSERT_EQ(sims.size(), 3);
  EXPECT_FLOAT_EQ(sims[0], 2.0f);
  EXPECT_FLOAT_EQ(sims[1], 2.0f / 5);
  EXPECT_FLOAT_EQ(sims[2], 2.0f / 11);
  EXPECT_FLOAT_EQ(answer, (sims[0] + sims[1] + sims[2]) / 3);
  // The node's cue writes its displacement toward the image's cue.
  EXPECT_EQ(disps[1].y, -2.0f);
  EXPECT_EQ(disps[2].x, -3.0f);

  // Four points for three node cues: refused before anything is sized.
  EXPECT_EQ(errorOf([&] { relator.disp(*graph, cluster2D({{0, 0}, {0, 0}, {0, 0}, {0, 0}}), img, disps, sims); }),
            err("virtual float evc_GraphImageRelator::disp( const evc_CueGraph& graphA, const ege_Cluster2D& "
                "clusterA, const evc_CueImage& cueImageA, ets_Float2DVecArr& dispArrA, ebs_FloatArr& simArrA ) "
                "const:\nthe graph holds 3 cues, 4 needed"));
  EXPECT_EQ(sims.size(), 3);
  EXPECT_NE(errorOf([&] { relator.sim(*graph, cluster2D({{0, 0}, {0, 0}, {0, 0}, {0, 0}}), img); }), "(no error)");
}

TEST_F(GraphImageRelators, AssignedGraphAndImage) {
  evc_GraphImageRelator relator;
  const char nodeSig[] =
      "virtual float evc_GraphImageRelator::disp( int32 nodeIndexA, const ets_Float2DVec& posA, ets_Float2DVec& "
      "dispA ) const:\n";
  ets_Float2DVec d;
  EXPECT_EQ(errorOf([&] { relator.disp(0, ets_Float2DVec(0, 0), d); }),
            err(std::string(nodeSig) + "no cue image is assigned"));
  relator.assign(image());
  EXPECT_EQ(errorOf([&] { relator.disp(0, ets_Float2DVec(0, 0), d); }),
            err(std::string(nodeSig) + "no cue graph is assigned"));
  relator.assign(threeNodes());

  EXPECT_FLOAT_EQ(relator.sim(cluster2D({{1, 0}, {0, 2}, {3, 0}})), 2.0f);
  ets_Float2DVecArr disps;
  ebs_FloatArr sims;
  EXPECT_FLOAT_EQ(relator.disp(disps, sims), (2.0f / 2 + 2.0f / 5 + 2.0f / 10) / 3);
  EXPECT_EQ(disps[2].x, -3.0f);
  EXPECT_FLOAT_EQ(relator.sim(cluster2D({{1, 0}}), disps, sims), 2.0f);
  EXPECT_EQ(sims.size(), 1);
  EXPECT_FLOAT_EQ(relator.nodeSim(1, ets_Float2DVec(0, 1)), 1.0f);
  EXPECT_FLOAT_EQ(relator.nodeSim(1, ets_Float2DVec(0, 1), d), 1.0f);
  EXPECT_EQ(d.y, -1.0f);
  EXPECT_EQ(errorOf([&] { relator.sim(3, ets_Float2DVec(0, 0)); }),
            err("virtual float evc_GraphImageRelator::sim( int32 nodeIndexA, const ets_Float2DVec& posA ) const:\n"
                "nodeIndexA 3 out of range [0, 3)"));

  // Working state is not copied, stored or compared.
  evc_GraphImageRelator copy(relator);
  EXPECT_TRUE(copy.graphE.isNull());
  EXPECT_TRUE(copy.cueImageE.isNull());
  EXPECT_TRUE(copy == relator);
  EXPECT_EQ(formOf(relator), "evc_GraphImageRelator evc_GraphImageRelator version = 1.00\n");
  EXPECT_EQ(errorOf([&] { copy = evc_Relator(); }),
            err("ebs_Object& evc_GraphImageRelator::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'evc_Relator&' into 'evc_GraphImageRelator&'"));
}

TEST_F(GraphImageRelators, PointerHoldsGraphImageRelatorsOnly) {
  evc_GraphImageRelatorPtr ptr;
  ptr.create(evc_classIdOf(evc_CID_GraphImageRelator));
  ebs_ObjectPtr other;
  other.create(evc_classIdOf(evc_CID_Relator));
  EXPECT_EQ(errorOf([&] { ptr = other; }),
            err("evc_GraphImageRelatorPtr& evc_GraphImageRelatorPtr::operator=( const ebs_ObjectPtr& objectPtrA ): "
                "cannot assign pointer to 'evc_Relator'"));
  EXPECT_FALSE(ptr.isNull());
  ptr = ebs_ObjectPtr();
  EXPECT_TRUE(ptr.isNull());
}

}  // namespace
