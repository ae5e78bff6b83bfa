#include "Kernel/common/src/GaborCue/dispgraphimagerelator.h"

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/GaborCue/aphhomtrf.h"
#include "Kernel/common/src/GaborCue/testing/gc_test_util.h"
#include "Kernel/common/src/Image/byteimage.h"

namespace {

using egc_test::err;
using egc_test::errorOf;
using egc_test::family5x8;

class DispGraphImageRelatorTest : public egc_test::GaborCueTest {
 protected:
  // A homogeneous jet image of a texture and a bunch graph of three nodes
  // whose bunches hold the image's own jets at the node positions (and one
  // unrelated member each).
  void SetUp() override {
    eim_ByteImage image;
    image.size(64, 64);
    for (int32 i = 0; i < 64 * 64; ++i) image.data[i] = static_cast<uint8>((i * 37 + (i >> 6) * 11) & 0xff);
    egc_APhHomTrf trafo;
    trafo.gaborParamE = family5x8();
    cues = new egc_APhHomCueImg();
    imagePtr.adopt(cues);
    trafo.transform(image, *cues);
    ege_Cluster3D cluster;
    cluster.size(3);
    const float xy[3][2] = {{10, 12}, {30, 40}, {50, 20}};
    egc_APhBunchCueArr bunches;
    bunches.size(3, family5x8());
    for (int32 i = 0; i < 3; ++i) {
      cluster[i] = ets_Float3DVec(xy[i][0], xy[i][1], 0);
      egc_APhBunchCue bunch;
      bunch.size(2, family5x8());
      bunch.egc_APhHomCueArr::cue(0, static_cast<const egc_APhCue&>(cues->cue(xy[i][1], xy[i][0])));
      bunch.egc_APhHomCueArr::cue(1, static_cast<const egc_APhCue&>(cues->cue(xy[i][0], xy[i][1])));
      bunches.cue(i, bunch);
    }
    graph = new egc_APhBunchGraph();
    graphPtr.adopt(graph);
    graph->clusterRefE = cluster.clone();
    graph->cueCollectionRefE = bunches.clone();
  }

  egc_APhHomCueImg* cues = nullptr;
  egc_APhBunchGraph* graph = nullptr;
  ebs_ObjectPtr imagePtr;
  ebs_ObjectPtr graphPtr;
};

TEST_F(DispGraphImageRelatorTest, GraphAgainstImage) {
  egc_DispGraphImageRelator relator;
  ets_Float2DVecArr disps;
  ebs_FloatArr sims;
  ege_Cluster2D own(graph->cluster());
  EXPECT_NEAR(1.0f, relator.sim(*graph, own, *cues, disps, sims), 1e-4);
  ASSERT_EQ(3, sims.size());
  EXPECT_NEAR(0.0f, disps[2].x, 1e-3);
  EXPECT_NEAR(1.0f, relator.sim(*graph, *cues), 1e-4);  // the relator interface: own positions
  relator.fastDispFractionE = 0.5f;  // one member estimated: the best-ranked
  EXPECT_NEAR(1.0f, relator.sim(*graph, own, *cues, disps, sims), 1e-4);
  relator.ignoreHighLevelsE = 1;
  EXPECT_NEAR(1.0f, relator.sim(*graph, own, *cues, disps, sims), 1e-4);
  // Shifted off the nodes by a pixel: the displacement points back.
  ege_Cluster2D moved(own);
  for (int32 i = 0; i < 3; ++i) moved[i].x += 1.0f;
  relator.ignoreHighLevelsE = 0;
  relator.fastDispFractionE = 1.0f;
  relator.sim(*graph, moved, *cues, disps, sims);
  for (int32 i = 0; i < 3; ++i) {
    EXPECT_NEAR(-1.0f, disps[i].x, 0.2f) << i;
    EXPECT_NEAR(0.0f, disps[i].y, 0.2f) << i;
  }
  ege_Cluster2D none;
  EXPECT_EQ(0.0f, relator.sim(*graph, none, *cues, disps, sims));
  EXPECT_EQ(0, sims.size());
  // A fraction that is not a number is the bunch search's to refuse, with
  // its own message, on either path.
  relator.fastDispFractionE = NAN;
  EXPECT_EQ(err("float egc_APhBunchCue::simArr( const egc_APhCue& cueA, float fractionA, ets_Float2DVec& vecA, "
                "ebs_FloatArr& simArrA, ebs_IntArr& indexArrA ) const: fractionA is not a number"),
            errorOf([&] { relator.sim(*graph, own, *cues, disps, sims); }));
  relator.ignoreHighLevelsE = 1;
  EXPECT_EQ(err("float egc_APhBunchCue::dispSimArr( const egc_APhCue& cueA, int32 beginA, int32 countA, float "
                "fractionA, ets_Float2DVec& vecA, ebs_FloatArr& simArrA, ebs_IntArr& indexArrA ) const: fractionA is "
                "not a number"),
            errorOf([&] { relator.sim(*graph, own, *cues, disps, sims); }));
  relator.ignoreHighLevelsE = 0;
}

TEST_F(DispGraphImageRelatorTest, AssignedObjectsAndCache) {
  egc_DispGraphImageRelator relator;
  ets_Float2DVec d;
  EXPECT_NE("(no error)", errorOf([&] { relator.nodeSim(0, ets_Float2DVec(10, 12), d); }));
  ebs_ObjectPtr held;
  held.adopt(new evc_CueGraph());
  evc_CueGraphPtr plain;
  plain = held;
  EXPECT_EQ(err("void egc_DispGraphImageRelator::assign( const evc_CueGraphPtr& cueGraphPtrA ) const: cannot assign "
                "graph 'evc_CueGraph' to 'egc_DispGraphImageRelator' for"),
            errorOf([&] { relator.assign(plain); }));
  evc_CueGraphPtr g;
  g = graphPtr;
  evc_CueImagePtr im;
  im = imagePtr;
  relator.cachedPositionsE = 3;
  relator.assign(g);
  relator.assign(im);
  float first = relator.nodeSim(1, ets_Float2DVec(30, 40), d);
  EXPECT_NEAR(1.0f, first, 1e-4);
  // The cache answers until the image is assigned again, even when the
  // image's jets change underneath.
  for (int32 i = 0; i < cues->cueArrE.storeE.size(); ++i) cues->cueArrE.storeE[i].phase.code ^= 0x4000;
  EXPECT_EQ(first, relator.nodeSim(1, ets_Float2DVec(30.00001f, 40), d));
  relator.assign(im);
  float later = relator.nodeSim(1, ets_Float2DVec(30, 40), d);
  EXPECT_LT(later, first);
  EXPECT_NE("(no error)", errorOf([&] { relator.nodeSim(3, ets_Float2DVec(30, 40), d); }));
  EXPECT_NE("(no error)", errorOf([&] { relator.nodeSim(-1, ets_Float2DVec(30, 40), d); }));
  ebs_FloatArr sims;
  ets_Float2DVecArr disps;
  relator.sim(disps, sims);  // the assigned graph at its own positions
  EXPECT_EQ(3, sims.size());
  // A capacity raised after the cache was sized keeps to the slots it has.
  // The first slot still answers for (30, 40) after the image changes again.
  relator.cachedPositionsE = 5;
  for (float x : {31.0f, 32.0f, 33.0f, 34.0f, 35.0f}) relator.nodeSim(1, ets_Float2DVec(x, 40), d);
  for (int32 i = 0; i < cues->cueArrE.storeE.size(); ++i) cues->cueArrE.storeE[i].phase.code ^= 0x4000;
  EXPECT_EQ(later, relator.nodeSim(1, ets_Float2DVec(30, 40), d));
  relator.cachedPositionsE = 3;
  egc_DispGraphImageRelator copy(relator);
  EXPECT_TRUE(copy == relator);
  EXPECT_NE("(no error)", errorOf([&] { copy.nodeSim(0, ets_Float2DVec(10, 12), d); }));  // nothing assigned
}

// A stored form cut after any of its settings is refused and leaves the
// relator as it was: the settings read before the cut were taken, and the
// cache kept answering with similarities of the old ones.
TEST_F(DispGraphImageRelatorTest, ACutStoredFormLeavesTheRelatorAsItWas) {
  egc_DispGraphImageRelator stored;
  stored.fastDispFractionE = 0.5f;
  stored.ignoreHighLevelsE = 1;
  stored.ignoreLowLevelsE = 2;
  const std::string form = egc_test::formOf(stored);
  evc_CueGraphPtr g;
  g = graphPtr;
  evc_CueImagePtr im;
  im = imagePtr;
  for (const char* cut : {"ignore high levels =", "ignore low levels =", "cached positions ="}) {
    SCOPED_TRACE(cut);
    egc_DispGraphImageRelator relator;
    relator.cachedPositionsE = 3;
    relator.assign(g);
    relator.assign(im);
    ets_Float2DVec d;
    relator.nodeSim(1, ets_Float2DVec(30, 40), d);
    const egc_DispGraphImageRelator before(relator);
    EXPECT_NE("(no error)", errorOf([&] { egc_test::readFrom(relator, form.substr(0, form.find(cut))); }));
    EXPECT_TRUE(before == relator);
  }
}

// A stored capacity at the end of int32: the cache takes only the slots that
// are filled, and a position several slots back still answers from it.
TEST_F(DispGraphImageRelatorTest, StoredCacheCapacityAtTheEndOfItsType) {
  egc_DispGraphImageRelator relator;
  std::string form = egc_test::formOf(relator);
  size_t at = form.find("cached positions =");
  ASSERT_NE(std::string::npos, at);
  form = form.substr(0, at) + "cached positions = 2147483647\n";
  egc_test::readFrom(relator, form);
  ASSERT_EQ(INT32_MAX, relator.cachedPositionsE);
  evc_CueGraphPtr g;
  g = graphPtr;
  evc_CueImagePtr im;
  im = imagePtr;
  relator.assign(g);
  relator.assign(im);
  ets_Float2DVec d;
  float first = relator.nodeSim(1, ets_Float2DVec(30, 40), d);
  for (float x : {31.0f, 32.0f, 33.0f, 34.0f, 35.0f, 36.0f}) relator.nodeSim(1, ets_Float2DVec(x, 40), d);
  for (int32 i = 0; i < cues->cueArrE.storeE.size(); ++i) cues->cueArrE.storeE[i].phase.code ^= 0x4000;
  EXPECT_EQ(first, relator.nodeSim(1, ets_Float2DVec(30, 40), d));
}

}  // namespace
