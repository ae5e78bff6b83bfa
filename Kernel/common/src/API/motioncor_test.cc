#include "Kernel/common/src/API/motioncor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Kernel/common/src/API/modulelist.h"
#include "Kernel/common/src/API/testing/api_test_util.h"
#include "Kernel/common/src/Basic/filesearch.h"
#include "Kernel/common/src/Basic/objectfrptr.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Graph/spatialnode.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

using epi_test::err;
using epi_test::errorOf;
using epi_test::formOf;

const char kMotionCorWrap[] =
    "ert_Error const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In module 'epi_MotionCor':\n-> "
    "ert_Error ";

// A tracking double: remembers the x of node 0 as it arrives, then moves
// every node by a fixed step.
class Tracker : public epi_test::Probe {
 public:
  void inProcess() const override {
    egp_SpatialGraph& g = dcrE.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
    seen.push_back(g.node(0).position.x);
    for (int32 i = 0; i < g.numberOfNodes(); ++i) g.node(i).position.x += step;
  }
  float step = 2;
  mutable std::vector<float> seen;
};

epi_CommonDCR frame(std::initializer_list<float> xsA, double timeA, uint32 bitsA = 0x80000000u) {
  epi_CommonDCR dcr;
  eim_ImageInfo& info =
      static_cast<eim_ImageInfo&>(dcr.set(epi_MAIN_IMAGE_INFO, eim_classIdOf(eim_CID_ImageInfo)));
  info.acquisitionTimeE.seconds = timeA;
  egp_SpatialGraph& g =
      static_cast<egp_SpatialGraph&>(dcr.set(epi_MAIN_SPATIAL_GRAPH, egp_classIdOf(egp_CID_SpatialGraph)));
  float y = 0;
  for (float x : xsA) {
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(g.appendNode());
    node.position = ets_Float3DVec(x, y, 0);
    node.groupBF.word = bitsA;
    y += 3;
  }
  dcr.setApproved(true);
  return dcr;
}

class MotionCor : public epi_test::ApiTest {
 protected:
  // A corrector around a fresh tracker that the test keeps a handle to.
  static epi_MotionCor withTracker(Tracker*& trackerA) {
    epi_MotionCor cor;
    trackerA = new Tracker();
    ebs_ObjectPtr held;
    held.adopt(trackerA);
    cor.processModuleE.ptr().share(held);
    return cor;
  }
};

TEST_F(MotionCor, PredictionFromMomentaAndTimeStamps) {
  struct Case {
    const char* name;
    float factor;
    bool timeStamps;
    double times[3];
    uint32 mask;
    float third;  // x of node 0 as the tracker sees the third frame
  };
  const Case cases[] = {
      {"factor 1", 1.0f, false, {0, 1, 3}, 0xFFFFFFFFu, 22.0f},
      {"default factor", 0.9f, false, {0, 1, 3}, 0xFFFFFFFFu, 21.8f},
      {"time stamps 0 1 3", 1.0f, true, {0, 1, 3}, 0xFFFFFFFFu, 24.0f},
      {"equal times unscaled", 1.0f, true, {1, 1, 1}, 0xFFFFFFFFu, 22.0f},
      // A ratio past the float range moved every node to infinity (and the
      // unmoved y to no number).
      {"ratio beyond float unscaled", 1.0f, true, {0, 1e-300, 1}, 0xFFFFFFFFu, 22.0f},
      {"mask 0 moves nothing", 1.0f, false, {0, 1, 3}, 0u, 20.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tracker* tracker = nullptr;
    epi_MotionCor cor = withTracker(tracker);
    EXPECT_TRUE(cor.processApprovedOnlyE);
    cor.factorE = c.factor;
    cor.useTimeStampsE = c.timeStamps;
    cor.selectGroupMaskE.word = c.mask;
    const float incoming[3] = {10, 10, 20};
    for (int32 f = 0; f < 3; ++f) {
      epi_CommonDCR dcr = frame({incoming[f], 5}, c.times[f]);
      cor.in(dcr);
      epi_CommonDCR out = cor.out();
      EXPECT_EQ(cor.state().seqCountE, f + 1);
      if (f == 2) {
        EXPECT_NEAR(out.spatialGraph(epi_MAIN_SPATIAL_GRAPH).node(0).position.x, c.third + 2, 1e-5f);
        EXPECT_EQ(out.spatialGraph(epi_MAIN_SPATIAL_GRAPH).node(0).position.y, 0.0f);
      }
    }
    ASSERT_EQ(tracker->seen.size(), 3u);
    EXPECT_EQ(tracker->seen[0], 10.0f);
    EXPECT_EQ(tracker->seen[1], 10.0f);
    EXPECT_NEAR(tracker->seen[2], c.third, 1e-5f);
  }

  // A node whose flag word is 0 is never moved, but its momentum is measured.
  Tracker* tracker = nullptr;
  epi_MotionCor cor = withTracker(tracker);
  for (float x : {10.0f, 10.0f, 20.0f}) {
    epi_CommonDCR dcr = frame({x, 5}, 0, 0u);
    cor.in(dcr);
  }
  EXPECT_EQ(tracker->seen[2], 20.0f);
  EXPECT_NEAR(cor.state().momentumArrE[0].x, 1.8f, 1e-6f);
  // The image info takes the tracked graph's box (flags 0: no node is
  // boxed) and hull: of two nodes, the walk never turns straight back and
  // closes on the second node reached alone.
  const eim_ImageInfo& info = cor.out().imageInfo(epi_MAIN_IMAGE_INFO);
  EXPECT_EQ(info.boundingPolygonE.size(), 1);
}

TEST_F(MotionCor, CollectiveMotionAgainstAnAffineField) {
  // Momenta that are a translation plus a linear map of the offsets.
  ets_Float3DVecArr positions, momenta;
  const float pts[4][2] = {{0, 0}, {4, 1}, {1, 5}, {6, 7}};
  positions.size(4);
  momenta.size(4);
  for (int32 i = 0; i < 4; ++i) {
    float x = pts[i][0], y = pts[i][1];
    positions[i] = ets_Float3DVec(x, y, 0);
    momenta[i] = ets_Float3DVec(1 + 0.1f * x - 0.2f * y, -2 + 0.3f * x + 0.05f * y, static_cast<float>(i));
  }
  ets_Float3DVecArr fitted = momenta;
  epi_MotionCor::estimateCollectiveMotion(fitted, positions);
  for (int32 i = 0; i < 4; ++i) {
    EXPECT_NEAR(fitted[i].x, momenta[i].x, 1e-5f);
    EXPECT_NEAR(fitted[i].y, momenta[i].y, 1e-5f);
    EXPECT_EQ(fitted[i].z, 1.5f);  // the mean z
  }
  // Positions on one line fix no affine motion: every momentum is the mean.
  for (int32 i = 0; i < 4; ++i) positions[i] = ets_Float3DVec(static_cast<float>(i), 0, 0);
  fitted = momenta;
  epi_MotionCor::estimateCollectiveMotion(fitted, positions);
  for (int32 i = 0; i < 4; ++i) {
    EXPECT_NEAR(fitted[i].x, (momenta[0].x + momenta[1].x + momenta[2].x + momenta[3].x) / 4, 1e-5f);
    EXPECT_EQ(fitted[i].z, 1.5f);
  }
  // A translation whose float sum passes the float range stays that
  // translation (its mean was infinite).
  for (int32 i = 0; i < 4; ++i) {
    positions[i] = ets_Float3DVec(pts[i][0], pts[i][1], 0);
    momenta[i] = ets_Float3DVec(3e38f, -3e38f, 1);
  }
  fitted = momenta;
  epi_MotionCor::estimateCollectiveMotion(fitted, positions);
  for (int32 i = 0; i < 4; ++i) {
    EXPECT_EQ(fitted[i].x, 3e38f);
    EXPECT_EQ(fitted[i].y, -3e38f);
    EXPECT_EQ(fitted[i].z, 1.0f);
  }
}

TEST_F(MotionCor, RefusalsAndResets) {
  epi_MotionCor cor;
  epi_CommonDCR dcr = frame({1, 2}, 0);
  const std::string sig = std::string(kMotionCorWrap) + "void epi_MotionCor::";
  EXPECT_EQ(errorOf([&] { cor.in(dcr); }),
            std::string(kMotionCorWrap) + "void epi_MotionCor::inProcess() const: cannot do motion correction, no tracking "
                                 "module accessible ");
  cor.processModuleE.assign(ebs_IntObj(3));
  EXPECT_NE(errorOf([&] { cor.in(dcr); }).find("no tracking module accessible"), std::string::npos);

  Tracker* tracker = nullptr;
  cor = withTracker(tracker);
  cor.outGraphIdE = epi_TOOLKIT_GRAPH;
  EXPECT_EQ(errorOf([&] { cor.in(dcr); }),
            sig + "initDCR() const: cannot write result to graph object of type 'epi_TOOLKIT_GRAPH'");
  cor.outGraphIdE = epi_MAIN_SPATIAL_GRAPH;
  cor.inImageInfoIdE = epi_TEMP_IMAGE_INFO;
  EXPECT_EQ(errorOf([&] { cor.in(dcr); }),
            sig + "initDCR() const: input image info 'epi_TEMP_IMAGE_INFO' not found in data carrier");
  cor.inImageInfoIdE = epi_MAIN_IMAGE_INFO;
  epi_CommonDCR raw = frame({}, 0);
  raw.set(epi_MAIN_SPATIAL_GRAPH, egp_classIdOf(egp_CID_RawGraph));
  EXPECT_EQ(errorOf([&] { cor.in(raw); }),
            sig + "initDCR() const: cannot determine node positions from input RAW graph");

  // A graph of another size needs a reset first.
  for (int32 f = 0; f < 2; ++f) {
    epi_CommonDCR d = frame({1, 2}, 0);
    cor.in(d);
  }
  epi_CommonDCR three = frame({1, 2, 3}, 0);
  EXPECT_EQ(errorOf([&] { cor.in(three); }),
            std::string(kMotionCorWrap) + "epi_MotionCor::applyMomenta(): incoming graph has 3 nodes, but size of stored "
                                 "momentum array is 2 ");
  cor.reset();
  cor.in(three);
  EXPECT_EQ(cor.state().seqCountE, 1);

  // Output image info UNUSED writes nothing; another id gets a copy.
  cor.outImageInfoIdE = epi_TEMP_IMAGE_INFO;
  epi_CommonDCR d = frame({1, 2, 3}, 4);
  cor.in(d);
  EXPECT_EQ(cor.out().imageInfo(epi_TEMP_IMAGE_INFO).acquisitionTimeE.seconds, 4.0);
  cor.outImageInfoIdE = epi_UNUSED;
  epi_CommonDCR quiet = frame({1, 2, 3}, 4);
  cor.in(quiet);
  EXPECT_EQ(cor.out().imageInfo(epi_MAIN_IMAGE_INFO).boundingPolygonE.size(), 0);
}

TEST_F(MotionCor, StoredFormsOlderLayoutsAndCopies) {
  epi_MotionCor cor;
  cor.processModuleE.ptr().setFileName("track.mod");
  cor.estimateCollectiveMotionE = true;
  std::string text = formOf(cor);
  size_t body = text.find("epi_MotionCor version");
  ASSERT_NE(body, std::string::npos);
  EXPECT_EQ(text.substr(body),
            "epi_MotionCor version =  2.03 \n"
            "in image info id =       epi_MAIN_IMAGE_INFO\n"
            "out image info id =      epi_MAIN_IMAGE_INFO\n"
            "in graph id =            epi_MAIN_SPATIAL_GRAPH\n"
            "out graph id =           epi_MAIN_SPATIAL_GRAPH\n"
            "select group mask =      0XFFFFFFFF\n"
            "factor =                 0.9\n"
            "use time stamps = false\n"
            "estimate collective motion = true\n"
            "process module =         ebs_ObjectFRef to \"track.mod\"\n"
            "#### END OF epi_MotionCor ####\n");
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    epi_MotionCor back;
    epi_test::readFrom(back, formOf(cor, type), type);
    EXPECT_TRUE(back == cor);
    EXPECT_TRUE(back.estimateCollectiveMotionE);
    EXPECT_EQ(formOf(back, type), formOf(cor, type));
  }
  const std::string head = text.substr(0, body);
  struct Old {
    const char* version;
    const char* tail;
    bool collective;
  };
  const Old olds[] = {
      {"2.00", "factor = 0.5\nuse time stamps = true\nprocess module file = old.mod\n", false},
      {"2.01", "factor = 0.5\nuse time stamps = true\nestimate collective motion = true\nprocess module file = old.mod\n",
       true},
      {"2.02",
       "factor = 0.5\nuse time stamps = true\nestimate collective motion = true\nprocess module = ebs_ObjectFRef to "
       "\"old.mod\"\n",
       true},
  };
  for (const Old& o : olds) {
    SCOPED_TRACE(o.version);
    epi_MotionCor back;
    back.estimateCollectiveMotionE = true;
    epi_test::readFrom(back, head + "epi_MotionCor version = " + o.version +
                                 "\nin image info id = epi_MAIN_IMAGE_INFO\nout image info id = epi_UNUSED\n"
                                 "in graph id = epi_USER1\nout graph id = epi_USER1\nselect group mask = 0X3\n"
                                 "motion correction mode = FlxMomentum\n" +
                                 o.tail);
    EXPECT_EQ(back.outImageInfoIdE, epi_UNUSED);
    EXPECT_EQ(back.factorE, 0.5f);
    EXPECT_EQ(back.estimateCollectiveMotionE, o.collective);
    EXPECT_EQ(std::string(back.processModuleE.ptr().fileName().cStr()), "old.mod");
  }
  epi_MotionCor back;
  EXPECT_EQ("ert_Error void ebs_Version::checkNewer( const ebs_Version& versionA, ebs_ClassId classIdA ) const: in "
            "class 'epi_MotionCor' of version '2.03':\nDetected data block with higher version number '2.04'.\nProbably "
            "an update of the Orn library is required.",
            errorOf([&] { epi_test::readFrom(back, head + "epi_MotionCor version = 2.04\n"); }));

  // Copies take the configuration (collective motion too), never the state.
  Tracker* tracker = nullptr;
  epi_MotionCor tracked = withTracker(tracker);
  tracked.estimateCollectiveMotionE = true;
  epi_CommonDCR dcr = frame({1, 2}, 0);
  tracked.in(dcr);
  ebs_ObjectPtr clone = tracked.clone();
  const epi_MotionCor& copy = static_cast<const epi_MotionCor&>(*clone);
  EXPECT_TRUE(copy.estimateCollectiveMotionE);
  EXPECT_EQ(copy.state().seqCountE, 0);
  epi_MotionCor differs = copy;
  differs.factorE = 0.90001f;
  EXPECT_TRUE(differs == copy);
  differs.factorE = 0.91f;
  EXPECT_FALSE(differs == copy);
  EXPECT_TRUE(differs == static_cast<const ebs_Object&>(copy));  // the class comparison
  EXPECT_EQ(errorOf([&] { differs = ebs_IntObj(1); }),
            err("ebs_Object& epi_MotionCor::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'ebs_IntObj&' into 'epi_MotionCor&'"));
}

class MotionCorFiles : public epi_test::OrnPathTest {};

TEST_F(MotionCorFiles, NamedProcessModuleLoadsOnlyWhenTheAccessTestAccepts) {
  epi_ModuleList inner;
  inner.moduleIdE = 77;
  writeFile("track.mod", formOf(inner));
  epi_MotionCor cor;
  cor.processModuleE.ptr().setFileName("track.mod");
  refuseAll();
  epi_CommonDCR dcr = frame({1, 2}, 0);
  EXPECT_NE(errorOf([&] { cor.in(dcr); }).find("no tracking module accessible"), std::string::npos);
  EXPECT_TRUE(epi_findModule(cor, epi_classIdOf(epi_CID_ModuleList), 0).isNull());
  acceptReadable();
  cor.in(dcr);
  EXPECT_EQ(cor.state().seqCountE, 1);
  // The search reaches into the corrector's process module, loading it.
  epi_ModulePtr found = epi_findModule(cor, epi_classIdOf(epi_CID_ModuleList), 0);
  ASSERT_FALSE(found.isNull());
  EXPECT_EQ(found->moduleIdE, 77);
}

// A corrector file whose process module names that file again: collectivated,
// the name was followed at every level until the stack ran out. The row runs
// in a child, where the overflow ends it.
TEST_F(MotionCorFiles, CollectivatingAProcessModuleThatNamesItsOwnFileIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  epi_MotionCor cor;
  cor.processModuleE.ptr().setFileName("self.mc");
  writeFile("self.mc", formOf(cor));
  // The child writes its own copy of the file, and exits before its
  // tear-down: it removes it itself.
  fa_test::expectEachHoldsInChild({{"collectivate", [&] {
                                      const std::string error = errorOf([&] { cor.collectivate(); });
                                      TearDown();
                                      return error.find("refers back to a file that is being read") != std::string::npos;
                                    }}});
}

// Module list files whose correctors' process modules are named, loaded when
// first searched or run: one naming its own file, two naming each other. The
// search and the run loaded the file again at every level until the stack
// ran out; now the files being searched or run stay on the file chain, whose
// cycle refusal ends them. A chain of files without a cycle is still
// followed to its end. The rows run in a child, where the overflow ends it.
TEST_F(MotionCorFiles, SearchingOrRunningListsThatNameTheirOwnFilesIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  acceptReadable();
  // A list of one corrector whose process module is the named file.
  auto listNaming = [&](const std::string& fileA, const std::string& namedA) {
    epi_ModuleList list;
    list.moduleIdE = 40;
    epi_MotionCor& cor = static_cast<epi_MotionCor&>(list.insert(0, epi_classIdOf(epi_CID_MotionCor)));
    cor.processModuleE.ptr().setFileName(("./" + namedA).c_str());
    writeFile(fileA, formOf(list));
  };
  listNaming("self.txt", "self.txt");
  listNaming("a.txt", "b.txt");
  listNaming("b.txt", "a.txt");
  listNaming("first.txt", "second.txt");
  listNaming("second.txt", "last.txt");
  epi_ModuleList last;
  last.moduleIdE = 41;
  last.insert(0, epi_test::testClasses()[1]).moduleIdE = 42;
  writeFile("last.txt", formOf(last));
  auto loaded = [&](const char* nameA) {
    epi_ModulePtr list;
    epi_loadModuleList(list, (dir + nameA).c_str());
    return list;
  };
  auto refused = [](const std::function<void()>& workA) {
    return errorOf(workA).find("refers back to a file that is being read") != std::string::npos;
  };
  auto search = [&](const char* nameA) {
    return refused([&] { epi_findModule(*loaded(nameA), epi_classIdOf(epi_CID_PoseEst), 0); });
  };
  auto run = [&](const char* nameA) {
    return refused([&] { loaded(nameA)->in(frame({1, 2}, 0)); });
  };
  // Each child writes its own copy of the files, and exits before its
  // tear-down: it removes them itself.
  auto cleaned = [&](bool heldA) {
    TearDown();
    return heldA;
  };
  fa_test::expectEachHoldsInChild({
      {"search, a list naming its own file", [&] { return cleaned(search("self.txt")); }},
      {"search, two lists naming each other", [&] { return cleaned(search("a.txt")); }},
      {"run, a list naming its own file", [&] { return cleaned(run("self.txt")); }},
      {"run, two lists naming each other", [&] { return cleaned(run("a.txt")); }},
      {"search, a chain of three files", [&] {
         epi_ModulePtr found = epi_findModule(*loaded("first.txt"), epi_test::testClasses()[1], 0);
         return cleaned(!found.isNull() && found->moduleIdE == 42);
       }},
  });
}

}  // namespace
