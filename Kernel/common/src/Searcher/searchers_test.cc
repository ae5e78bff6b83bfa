// The searchers' behaviour beyond the ranking order (which the python
// cross-check covers): refusals, shared gallery lifetime, copies, relator
// clones, the cluster searcher's failing operations and the stored forms.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Searcher/searcherlib.h"
#include "Kernel/common/src/Searcher/searchers.h"
#include "Kernel/common/src/Searcher/testing/valuecue.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

using fa_test::errorOf;
using vcs_test::addValueCue;
using vcs_test::ValueCue;

class SearcherTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vcs_init(); }
};

// A relator that answers a fixed value, so a stored clone shows whether it
// was cloned before or after the value changed.
class FixedRelator : public evc_Relator {
 public:
  explicit FixedRelator(float valueA = 0) : value(valueA) {}
  using evc_Relator::sim;
  float sim(const evc_Cue&, const evc_Cue&) const override { return value; }
  float value;
};

TEST_F(SearcherTest, ExhaustiveRefusalsAndEmptyResults) {
  vcs_Exhaustive searcher;
  ebs_IntArr idx;
  ebs_FloatArr sim;
  EXPECT_EQ("ert_Error int32 vcs_Exhaustive::search( .... ):\nRelator missing. Call function 'assign' first.",
            errorOf([&] { searcher.search(ValueCue(0), 3, idx, sim); }));

  // Members are taken as they are; a member that is no cue, or an empty
  // element, is refused by the search that would compare it.
  ebs_ObjectArr mixed;
  addValueCue(mixed, 1);
  mixed.grow().assign(ebs_IntArr());  // pushBack would re-clone the test cue, which the registry cannot make
  const std::string refusal =
      "ert_Error int32 vcs_Exhaustive::search( .... ):\nelement 1 of the gallery is no evc_Cue";
  EXPECT_EQ("(no error)", errorOf([&] { searcher.assign(mixed, FixedRelator(1)); }));
  EXPECT_EQ(2, searcher.gallerySize());
  EXPECT_EQ(refusal, errorOf([&] { searcher.search(ValueCue(0), 3, idx, sim); }));
  mixed.size(1);
  mixed.grow();
  searcher.assign(mixed, FixedRelator(1));
  EXPECT_EQ(refusal, errorOf([&] { searcher.search(ValueCue(0), 3, idx, sim); }));

  // Size 0, a negative size or an empty gallery: nothing compared.
  ebs_ObjectArr gallery;
  addValueCue(gallery, 2);
  searcher.assign(gallery, evc_Relator());
  ValueCue::calls = 0;
  idx.size(4);
  sim.size(4);
  EXPECT_EQ(0, searcher.search(ValueCue(0), 0, idx, sim));
  EXPECT_EQ(0, searcher.search(ValueCue(0), -5, idx, sim));
  searcher.assign(ebs_ObjectArr(), evc_Relator());
  EXPECT_EQ(0, searcher.search(ValueCue(0), 9, idx, sim));
  EXPECT_EQ(0, idx.size());
  EXPECT_EQ(0, sim.size());
  EXPECT_EQ(0, ValueCue::calls);
}

TEST_F(SearcherTest, ExhaustiveSharesCuesAndClonesTheRelator) {
  vcs_Exhaustive searcher;
  FixedRelator relator(0.25f);
  {
    ebs_ObjectArr gallery;
    addValueCue(gallery, 1);
    addValueCue(gallery, 2);
    searcher.assign(gallery, relator);
  }  // the collection goes; the searcher keeps its cues alive
  relator.value = 9;
  ebs_IntArr idx;
  ebs_FloatArr sim;
  ASSERT_EQ(2, searcher.search(ValueCue(0), 5, idx, sim));
  // The stored relator is a clone made at assign: a plain evc_Relator, as
  // cloning through the registry makes, which asks the probe cue.
  EXPECT_EQ(1, idx[0]);
  EXPECT_EQ(2.0f, sim[0]);
  EXPECT_EQ(0, idx[1]);

  // Copies hold neither relator nor gallery.
  vcs_Exhaustive copied(searcher);
  ebs_ObjectPtr cloned = searcher.clone();
  vcs_Exhaustive assigned;
  assigned = static_cast<const ebs_Object&>(searcher);
  for (const vcs_Exhaustive* s : {static_cast<const vcs_Exhaustive*>(&copied), static_cast<const vcs_Exhaustive*>(cloned.get()),
                                  static_cast<const vcs_Exhaustive*>(&assigned)}) {
    EXPECT_EQ(0, s->gallerySize());
    EXPECT_NE("(no error)", errorOf([&] { s->search(ValueCue(0), 1, idx, sim); }));
  }
  // free keeps them; so does reading.
  searcher.free();
  EXPECT_EQ(2, searcher.gallerySize());
}

TEST_F(SearcherTest, AssignmentChecksTheClass) {
  vcs_Exhaustive exhaustive;
  vcs_RandomFlatCluster cluster;
  EXPECT_EQ(
      "ert_Error ebs_Object& vcs_Exhaustive::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'vcs_RandomFlatCluster&' into 'vcs_Exhaustive&'",
      errorOf([&] { exhaustive = static_cast<const ebs_Object&>(cluster); }));
  EXPECT_EQ(
      "ert_Error ebs_Object& vcs_RandomFlatCluster::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'ebs_IntArr&' into 'vcs_RandomFlatCluster&'",
      errorOf([&] { cluster = static_cast<const ebs_Object&>(ebs_IntArr()); }));
  // Searchers all compare equal, whatever their kind; other objects do not.
  EXPECT_TRUE(exhaustive == static_cast<const ebs_Object&>(cluster));
  EXPECT_FALSE(exhaustive == static_cast<const ebs_Object&>(ebs_IntArr()));
  cluster.randomSeedE = 7;
  cluster.clustersE = 3;
  cluster.searchDensityE = 0.5f;
  vcs_RandomFlatCluster other;
  other = static_cast<const ebs_Object&>(cluster);
  EXPECT_EQ(7u, other.randomSeedE);
  EXPECT_EQ(3, other.clustersE);
  EXPECT_EQ(0.5f, other.searchDensityE);
}

TEST_F(SearcherTest, ClusterSearcherFailsWithoutThreads) {
  vcs_RandomFlatCluster cluster;
  ebs_ObjectArr gallery;
  addValueCue(gallery, 1);
  const std::string tail = ":\nThis function uses the Threads library.\nPlease make sure orn_SDK_DISABLE_THREADS is not defined";
  esm_OutMemStream out(esm_IO_BINARY);
  esm_InMemStream in("", 0, esm_IO_BINARY);
  float progress = 0.5f;
  struct Case {
    std::function<void()> call;
    const char* signature;
  } cases[] = {
      {[&] { cluster.assign(gallery, evc_Relator()); },
       "void vcs_RandomFlatCluster::assign( const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA )"},
      {[&] { cluster.clusterStep(&progress); }, "int32 vcs_RandomFlatCluster::clusterStep()"},
      {[&] { cluster.saveClusterData(out); }, "void vcs_RandomFlatCluster::saveClusterData( esm_OutStream& outA ) const"},
      {[&] { cluster.loadClusterData(in); }, "void vcs_RandomFlatCluster::loadClusterData( esm_InStream& inA )"},
  };
  for (const Case& c : cases) EXPECT_EQ(std::string("ert_Error ") + c.signature + tail, errorOf(c.call));
  EXPECT_EQ(0.5f, progress);
  ebs_IntArr idx;
  ebs_FloatArr sim;
  EXPECT_EQ(
      "ert_Error int32 vcs_RandomFlatCluster::search( const evc_Cue& probeA, int32 sizeA, ebs_IntArr& idxArrA, "
      "ebs_FloatArr& simArrA ) const:\nrelator missing ('assign' was not called)",
      errorOf([&] { cluster.search(ValueCue(0), 1, idx, sim); }));
}

TEST_F(SearcherTest, TextForms) {
  EXPECT_EQ("vcs_Exhaustive 1.00\n", fa_test::formOf(vcs_Exhaustive()));
  vcs_RandomFlatCluster cluster;
  cluster.randomSeedE = 3000000000u;
  cluster.clustersE = -4;
  cluster.searchDensityE = 0.375f;
  const std::string text = fa_test::formOf(cluster);
  EXPECT_NE(std::string::npos, text.find("random seed =    3000000000\nclusters =       -4\nsearch density = 0.375\n"))
      << text;
  // A hexadecimal seed, comments and blank lines are read too.
  const std::string hex = "vcs_RandomFlatCluster 1.00\n# made by hand\nrandom seed = 0x10\n\nclusters = 2\n"
                          "search density = 1e-3\n";
  esm_InMemStream in(hex.data(), static_cast<int64>(hex.size()), esm_IO_ASCII);
  vcs_RandomFlatCluster read;
  read.read(in);
  EXPECT_EQ(16u, read.randomSeedE);
  EXPECT_EQ(2, read.clustersE);
  EXPECT_EQ(1e-3f, read.searchDensityE);
  // Keys out of order, and a newer version, are refused.
  for (const char* bad : {"vcs_RandomFlatCluster 1.00\nclusters = 2\nrandom seed = 1\nsearch density = 0\n",
                          "vcs_RandomFlatCluster 1.01\nrandom seed = 1\nclusters = 2\nsearch density = 0\n"}) {
    esm_InMemStream badIn(bad, static_cast<int64>(strlen(bad)), esm_IO_ASCII);
    vcs_RandomFlatCluster target;
    EXPECT_NE("(no error)", errorOf([&] { target.read(badIn); })) << bad;
    EXPECT_EQ(0u, target.randomSeedE);
  }
}

}  // namespace
