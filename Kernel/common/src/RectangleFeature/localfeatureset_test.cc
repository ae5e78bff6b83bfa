// The local feature set: its current and old stored forms (the old lists
// must cover every feature), the positions it gives out, the listing of its
// trees and the node files it saves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/RectangleFeature/cascade.h"
#include "Kernel/common/src/RectangleFeature/localfeatureset.h"
#include "Kernel/common/src/RectangleFeature/testing/unit_features.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"

namespace {

using erf_test::unitSet;
using fa_test::errorOf;
using fa_test::formOf;

// The node folders are made relative to the scratch folder.
class LocalFeatureSetTest : public fa_test::ScratchDir {
 protected:
  static void SetUpTestSuite() { erf_init(); }
  void SetUp() override {
    // The base class comes first because dir is used below. The old working folder is noted before
    // chdir, since TearDown has to return to it.
    ScratchDir::SetUp();
    ASSERT_NE(nullptr, getcwd(home, sizeof home));
    ASSERT_EQ(0, chdir(dir.c_str()));
  }
  void TearDown() override {
    // Leaves the scratch folder before the base class tears it down.
    ASSERT_EQ(0, chdir(home));
    ScratchDir::TearDown();
  }
  char home[4096];
};

std::string tagBlock(std::initializer_list<const char*> tagsA) {
  ebs_StringList tags;
  for (const char* t : tagsA) tags.append(ebs_String(t));
  esm_OutMemStream out(esm_IO_ASCII);
  // Written with writeBlock because read takes the tags of form 1.01 with readBlock.
  tags.writeBlock(out);
  return fa_test::bytesOf(out);
}

ets_Float3DVecArr vectors(int32 nA, float baseA) {
  ets_Float3DVecArr v;
  // Only x changes with the index: vectors(2, 10) gives (10, 20, 1) and (11, 20, 1).
  for (int32 k = 0; k < nA; ++k) v.pushBack(ets_Float3DVec(baseA + static_cast<float>(k), 2.0f * baseA, 1.0f));
  return v;
}

// An old form with two features; the position list may be cut short.
std::string oldForm(const char* versionA, int32 positionsA, const std::string& tailA) {
  ebs_ObjectArr features;
  features.pushBack(unitSet());
  erf_LocalCascadeFeature cascade;
  cascade.add(unitSet(), 0.5f);
  features.pushBack(cascade);
  // The fields follow the order in which read expects them. Ranges and steps always number two, so
  // positionsA alone decides whether the position list is too short; tailA carries the tag list
  // that form 1.01 needs and 1.00 lacks.
  return std::string("erf_LocalFeatureSet ") + versionA + "\nref graph = " + formOf(egp_SpatialGraph()) +
         "\nfeature arr = " + formOf(features) + "\npos arr = " + formOf(vectors(positionsA, 10)) +
         "\nrng arr = " + formOf(vectors(2, 3)) + "\nstp arr = " + formOf(vectors(2, 1)) + "\n" + tailA;
}

TEST_F(LocalFeatureSetTest, EmptySetForms) {
  erf_LocalFeatureSet empty;
  const std::string text = formOf(empty);
  EXPECT_EQ(0u, text.find("erf_LocalFeatureSet 1.02\nref graph ref = "));
  // The four spaces are the padding of the 12-character label to column 16.
  EXPECT_NE(std::string::npos, text.find("\nlocal list =    "));
  erf_LocalFeatureSet back;
  back.readFromString(text.c_str());
  EXPECT_EQ(0, back.localList().size());
  EXPECT_TRUE(back.refGraphRef().isNull());
  EXPECT_EQ(0, back.posCluster().size());
  // Neither folder exists yet, so this also checks that the parent is made, and that an empty set
  // makes the folder but no files.
  back.saveNodes("nodes/deeper");
  EXPECT_EQ("(missing)", readFile("nodes/deeper/Node00.txt"));
  struct stat made;
  EXPECT_EQ(0, stat((dir + "nodes/deeper").c_str(), &made));
}

TEST_F(LocalFeatureSetTest, OldFormsBecomeEntries) {
  erf_LocalFeatureSet set;
  set.readFromString(oldForm("1.00", 2, "").c_str());
  ASSERT_EQ(2, set.localList().size());
  const ebs_ObjectSet& first = static_cast<const ebs_ObjectSet&>(set.localList().object(0));
  EXPECT_EQ("", std::string(static_cast<const ebs_StringObj&>(first.object(2)).value.cStr()));
  EXPECT_FALSE(set.refGraphRef().isNull());
  ege_Cluster2D positions = set.posCluster();
  ASSERT_EQ(2, positions.size());
  // Entry 1 comes from vectors(2, 10): x is 10 + 1 and y is 2 x 10.
  EXPECT_EQ(11.0f, positions[1].x);
  EXPECT_EQ(20.0f, positions[1].y);
  // Reads into a set that is already filled: the entries of the first read must be replaced, not
  // added to.
  set.readFromString(oldForm("1.01", 2, "tag list = " + tagBlock({"left eye", "nose"})).c_str());
  const ebs_ObjectSet& second = static_cast<const ebs_ObjectSet&>(set.localList().object(1));
  EXPECT_EQ("nose", std::string(static_cast<const ebs_StringObj&>(second.object(2)).value.cStr()));
  // Lists shorter than the features are refused.
  EXPECT_NE(std::string::npos, errorOf([&] { set.readFromString(oldForm("1.00", 1, "").c_str()); })
                                   .find("2 features but 1 positions, 2 ranges, 2 steps and 2 tags"));
  EXPECT_NE(std::string::npos,
            errorOf([&] { set.readFromString(oldForm("1.01", 2, "tag list = " + tagBlock({"one"})).c_str()); })
                .find("and 1 tags"));
  // The current form of what was read reads back alike.
  erf_LocalFeatureSet again;
  // The two refused reads above must have left the set alone, so it still has the two entries of
  // the 1.01 form to write out.
  again.readFromString(formOf(set).c_str());
  EXPECT_EQ(2, again.localList().size());
  EXPECT_TRUE(again == erf_LocalFeatureSet());  // classes only
}

TEST_F(LocalFeatureSetTest, PrintTreesAndSaveNodes) {
  erf_LocalFeatureSet set;
  erf_LocalCascadeFeature cascade;
  cascade.add(unitSet(), 0.5f);
  cascade.add(unitSet(), 0.25f);
  set.append(erf_localEntry(unitSet(), {1, 2, 1}, {3, 3, 1}, {1, 1, 1}, "plain"));
  set.append(erf_localEntry(cascade, {4, 5, 1}, {3, 3, 1}, {1, 1, 1}, nullptr));
  esm_OutMemStream out(esm_IO_ASCII);
  set.printTrees(out);
  // The plain entry prints its tag alone, as its feature is neither a tree nor a cascade. The null
  // tag leaves just the colon. The two cascade stages become root 0 and its upper node 1, which is
  // printed first and indented by 4; path +0 means no "--> next" line. The last line break ends
  // the listing.
  EXPECT_EQ("\nplain:\n\n:\n    (1:1,+0)\n(0:1,+0)\n\n", fa_test::bytesOf(out));
  // Nine more entries make eleven, so the last file is Node10.txt and Node11.txt must be missing.
  for (int32 k = 2; k < 11; ++k) set.append(erf_localEntry(unitSet(), {1, 2, 1}, {3, 3, 1}, {1, 1, 1}, "x"));
  set.saveNodes("nodes");
  EXPECT_EQ(0u, readFile("nodes/Node10.txt").find("ebs_ObjectSet"));
  EXPECT_EQ("(missing)", readFile("nodes/Node11.txt"));
  // An empty or null folder name is the current folder, not the root.
  for (const char* name : {"", static_cast<const char*>(nullptr)}) {
    // Removes the file of the round before, which would otherwise let the null name pass without
    // writing anything.
    unlink("Node00.txt");
    set.saveNodes(name);
    EXPECT_EQ(0u, readFile("Node00.txt").find("ebs_ObjectSet"));
  }
  // An entry without its position vector is refused, not read past.
  ebs_ObjectSet broken;
  // The class under id 1 is right but the array is empty, which tests the size check rather than
  // the cast. append takes the entry without complaint; the error comes only when the positions
  // are asked for.
  broken.add(1, ets_Float3DVecArr());
  set.append(broken);
  EXPECT_NE(std::string::npos, errorOf([&] { set.posCluster(); }).find("no position vector"));
}

}  // namespace
