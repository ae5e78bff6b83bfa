/*
 * Checks the searcher defaults through a small derived class that overrides just the class id and
 * the cluster-data streams. Its single number travels through the base's file forms into its own
 * stream overrides and back, which shows that the base dispatches virtually.
 */
#include "Kernel/common/src/VisualCue/searcher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/VisualCue/cue.h"
#include "Kernel/common/src/VisualCue/testing/vc_test_util.h"

namespace {

using evc_test::err;
using evc_test::errorOf;

class Searchers : public evc_test::VisualCueTest {};

// A searcher of its own (unregistered) class that keeps one number as its
// cluster data and provides neither assign nor search.
class CountingSearcher : public evc_Searcher {
 public:
  // The record is a function static, so the returned reference stays valid after the call.
  const ebs_ClassId& classId() const override {
    static ebs_ClassId record(0x15fff, "vc_CountingSearcher", "evc_Searcher");
    return record;
  }
  using evc_Searcher::loadClusterData;
  using evc_Searcher::saveClusterData;
  // Stored as an object, so a file's form can be detected.
  void saveClusterData(esm_OutStream& outA) const override {
    ebs_IntArr data;
    data.size(1);
    data[0] = count;
    data.write(outA);
  }
  void loadClusterData(esm_InStream& inA) override {
    ebs_IntArr data;
    data.read(inA);
    // An array of any other length gives -1, which the round trip would show as a mismatch.
    count = data.size() == 1 ? data[0] : -1;
  }
  int32 count = 0;
};

TEST_F(Searchers, BaseDefaults) {
  CountingSearcher searcher;
  EXPECT_EQ(searcher.clusterStep(nullptr), 0);
  // A start value outside 0 to 1 proves that the step wrote the result.
  float progress = -3;
  EXPECT_EQ(searcher.clusterStep(&progress), 0);
  EXPECT_EQ(progress, 1.0f);

  evc_Relator relator;
  ebs_ObjectArr gallery;
  EXPECT_EQ(errorOf([&] { searcher.assign(gallery, relator); }),
            err("void evc_Searcher::assign( const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA ):\n"
                "function is not implemented in vc_CountingSearcher"));
  ebs_IntArr idx;
  ebs_FloatArr sims;
  EXPECT_EQ(errorOf([&] { searcher.search(evc_Cue(), 3, idx, sims); }),
            err("int32 evc_Searcher::search( const evc_Cue& probeA, int32 sizeA,\tebs_IntArr& idxArrA, "
                "ebs_FloatArr& simArrA ) const:\nfunction is not implemented in vc_CountingSearcher"));

  // The base's stream forms touch nothing.
  esm_OutMemStream out(esm_IO_BINARY);
  // The qualified call bypasses the override and reaches the base's empty body.
  searcher.evc_Searcher::saveClusterData(out);
  EXPECT_EQ(fa_test::bytesOf(out), "");
  esm_InMemStream in("abcd", 4, esm_IO_BINARY);
  searcher.evc_Searcher::loadClusterData(in);
  int32 word = 0;
  in.read(word);
  // The stream still delivers its first four bytes, 'a' (0x61) lowest, so the load consumed
  // nothing.
  EXPECT_EQ(word, 0x64636261);

  class PlainSearcher : public evc_Searcher {};
  EXPECT_TRUE(PlainSearcher() == PlainSearcher());
  EXPECT_FALSE(searcher == relator);
  // The derived class's implicit copy assignment hides the base's operator= overloads; the base
  // reference makes the ebs_Object form reachable.
  evc_Searcher& base = searcher;
  EXPECT_EQ(errorOf([&] { base = static_cast<const ebs_Object&>(relator); }),
            err("ebs_Object& evc_Searcher::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'evc_Relator&' into 'evc_Searcher&'"));
  // The converting constructor goes through operator=, hence the same message.
  EXPECT_EQ(errorOf([&] { evc_Searcher copy(static_cast<const ebs_Object&>(relator)); }),
            err("ebs_Object& evc_Searcher::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'evc_Relator&' into 'evc_Searcher&'"));
}

TEST_F(Searchers, ClusterDataByFileName) {
  // The process id keeps test processes running at the same time from sharing a file.
  std::string name = testing::TempDir() + "vc_cluster_data_" + std::to_string(getpid());
  CountingSearcher saved;
  saved.count = 4711;
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    saved.saveClusterData(name.c_str(), type);
    CountingSearcher loaded;
    // No stream type is passed: the load must detect for itself whether the file is text or
    // binary.
    loaded.loadClusterData(name.c_str());
    EXPECT_EQ(loaded.count, 4711) << type;
  }
  unlink(name.c_str());
  CountingSearcher missing;
  // The file was just removed, so opening it must fail.
  EXPECT_NE(errorOf([&] { missing.loadClusterData(name.c_str()); }), "(no error)");
  EXPECT_NE(errorOf([&] { missing.loadClusterData(nullptr); }), "(no error)");
}

}  // namespace
