#include "Kernel/common/src/LearnedFeature/mirrorid.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"

namespace {

using vlf_test::err;

typedef std::vector<std::pair<const char*, int32>> Names;

ebs_IntAssoc registry(const Names& namesA) {
  ebs_IntAssoc assoc;
  for (const auto& [name, id] : namesA) assoc.add(ebs_String(name), id);
  return assoc;
}

std::vector<int32> values(const ebs_IntArr& arrA) { return std::vector<int32>(arrA.data, arrA.data + arrA.size()); }

const Names kEyes = {{"Eye/Left/Center", 1}, {"Eye/Right/Center", 2}, {"Chin/Pogonion", 3}};
const Names kCorners = {{"Eye/Left/Left_corner", 4},
                        {"Eye/Right/Right_corner", 5},
                        {"Eye/Left/Right_corner", 6},
                        {"Eye/Right/Left_corner", 7}};

TEST(MirrorIdTest, PartnersByName) {
  struct Case {
    const char* name;
    Names names;
    std::vector<std::pair<int32, int32>> mirrored;  // id, expected partner
    std::vector<int32> pairs;
  };
  const Case cases[] = {
      {"eyes and a chin", kEyes, {{1, 2}, {2, 1}, {3, 3}, {7, 7}}, {1, 2}},
      {"a left node alone", {{"Eye/Left/Center", 1}}, {{1, 1}}, {}},
      // Every side word swaps; the second visit of a listed pair is no
      // mismatch.
      {"corners", kCorners, {{4, 5}, {5, 4}, {6, 7}, {7, 6}}, {4, 5, 6, 7}},
      {"lower-case sides have none", {{"eye/left", 1}, {"eye/right", 2}}, {{1, 1}}, {}},
      {"placeholder without a side", {{"Nose####", 8}}, {{8, 8}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ebs_IntAssoc assoc = registry(c.names);
    for (const auto& [id, partner] : c.mirrored) EXPECT_EQ(partner, vlf_mirrorId(assoc, id)) << id;
    EXPECT_EQ(c.pairs, values(vlf_leftRightIdMap(assoc)));
  }
}

// The swap runs through the placeholder, so a '#' beside a side word makes
// it no involution: "Left#Right" pairs with "Right#Left", which is visited
// later and pairs with "LeftRight#", a node outside the table.
TEST(MirrorIdTest, APairingThatDisagreesWithAnEarlierOneRaises) {
  const ebs_IntAssoc assoc = registry({{"Left#Right", 1}, {"Right#Left", 2}, {"LeftRight#", 3}});
  EXPECT_EQ(2, vlf_mirrorId(assoc, 1));
  EXPECT_EQ(3, vlf_mirrorId(assoc, 2));
  EXPECT_EQ(err("ebs_IntArr vlf_leftRightIdMap( const ebs_IntAssoc& assocA ):\nid mismatch (2, 3)"),
            vlf_test::errorOf([&] { vlf_leftRightIdMap(assoc); }));
}

// A name of four megabytes of side words: swapped in place, each shorter
// word moved the rest of the name, and the one mirrored id took minutes.
TEST(MirrorIdTest, LongNamesSwapInOnePass) {
  std::string right = "Right";
  std::string left = "Left";
  while (right.size() < 4000000) {
    right += right;
    left += left;
  }
  ebs_IntAssoc assoc;
  assoc.add(ebs_String(right.c_str()), 1);
  assoc.add(ebs_String(left.c_str()), 2);
  EXPECT_EQ(2, vlf_mirrorId(assoc, 1));
}

TEST(MirrorIdTest, PlaceholderRaises) {
  const ebs_IntAssoc left = registry({{"Eye/Left####", 1}, {"Eye/Right####", 2}});
  EXPECT_EQ(err("int32 vlf_mirrorId( const ebs_IntAssoc& assocA, int32 idA ):\npartial string '####' is used as "
            "identifier in node registry"),
            vlf_test::errorOf([&] { vlf_mirrorId(left, 2); }));
  EXPECT_EQ(err("ebs_IntArr vlf_leftRightIdMap( const ebs_IntAssoc& assocA ):\npartial string '####' is used as "
            "indentifier in node registry"),
            vlf_test::errorOf([&] { vlf_leftRightIdMap(left); }));
  // A right-only placeholder name is never visited by the table.
  EXPECT_TRUE(values(vlf_leftRightIdMap(registry({{"Eye/Right####", 2}}))).empty());
}

}  // namespace
