// The channel array: which turned and mirrored channels serve a roll range
// and in what order, the variance test and selections of the scan, the
// numbers handed to the detector, and what reading and assigning refuse or
// drop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/ColorCascade/channelarr.h"
#include "Kernel/common/src/ColorCascade/colorcascadelib.h"
#include "Kernel/common/src/ColorCascade/testing/cc_test_util.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;
using vcf_test::constantFeature;

class ChannelArrTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vcf_init(); }
};

// One stage of activity actA against threshold 0, on an 8 x 6 patch.
vcf_QuadFeature poseFeature(float rollA, float rollDevA, float panA, float actA = 1.0f) {
  vcf_QuadFeature f = constantFeature({{actA}}, {0.0f});
  f.patchHeightE = 6;
  f.specsE.rollE = rollA;
  f.specsE.rollDevE = rollDevA;
  f.specsE.panE = panA;
  f.specsE.panDevE = 5.0f;
  f.specsE.tiltDevE = 5.0f;
  return f;
}

struct Recorder {
  struct Call {
    int32 number;
    int32 status;
    float roll;
  };
  mutable std::vector<Call> calls;
  void recordHit(const vcf_Patch&, const vcf_Opinion& opinionA, const vcf_Specs& specsA, int32 numberA) const {
    calls.push_back({numberA, opinionA.statusE, specsA.rollE});
  }
};

// A channel array's text whose list holds an object of another class.
std::string foreignForm() {
  ebs_ObjectList list;
  list.pushBack(ebs_FloatArr());
  return "vcf_ChannelArr 1.00\nfeature list = " + formOf(list) + "\n";
}

std::vector<float> rolls(const vcf_ChannelArr& arrA) {
  std::vector<float> out;
  for (int32 i = 0; i < arrA.activeChannels(); ++i) out.push_back(arrA.activeChannel(i).specs().rollE);
  return out;
}

TEST_F(ChannelArrTest, ChannelsForARollRange) {
  // Pan 0, overlapping at turn 0 only: the stored feature itself.
  vcf_ChannelArr one;
  one.featureListE.pushBack(poseFeature(0.0f, 10.0f, 0.0f));
  one.init(-45.0f, 90.0f, 8, 6);
  ASSERT_EQ(1, one.activeChannels());
  EXPECT_EQ(&one.featureListE.object(0), &one.activeChannel(0));

  // Pan 20 overlapping everywhere: turns 0, 90, 180, 270, then mirrored.
  vcf_ChannelArr all;
  all.featureListE.pushBack(poseFeature(10.0f, 180.0f, 20.0f));
  all.init(-180.0f, 360.0f, 8, 6);
  EXPECT_EQ((std::vector<float>{10, 100, -170, -80, -10, 80, 170, -100}), rolls(all));
  for (int32 i = 0; i < 8; ++i) {
    EXPECT_EQ(i % 2 == 0 ? 8 : 6, all.activeChannel(i).patchWidth()) << i;
    EXPECT_EQ(i < 4 ? 20.0f : -20.0f, all.activeChannel(i).specs().panE) << i;
  }
  // The stored feature is untouched by the turned copies.
  EXPECT_EQ(10.0f, static_cast<const vcf_Feature&>(all.featureListE.object(0)).specs().rollE);

  // A roll range of 0 counts as 1; the turns that miss the range are left out.
  vcf_ChannelArr narrow;
  narrow.featureListE.pushBack(poseFeature(0.0f, 0.5f, 0.0f));
  narrow.featureListE.pushBack(poseFeature(-90.0f, 5.0f, 0.0f));
  narrow.init(0.0f, 0.0f, 8, 6);
  EXPECT_EQ((std::vector<float>{0, 0}), rolls(narrow));
  EXPECT_EQ(6, narrow.activeChannel(1).patchWidth());

  vcf_ChannelArr mixed;
  mixed.featureListE.pushBack(poseFeature(0.0f, 10.0f, 0.0f));
  vcf_QuadFeature wide = poseFeature(0.0f, 10.0f, 0.0f);
  wide.patchWidthE = 9;
  mixed.featureListE.pushBack(wide);
  EXPECT_EQ(
      "ert_Error void vcf_ChannelArr::init( float rollStartA, float rollRangeA, int32 patchWidthA, int32 "
      "patchHeightA ) const:\ninconsistent feature patch size",
      errorOf([&] { mixed.init(-45.0f, 90.0f, 9, 6); }));
  EXPECT_EQ(0, mixed.activeChannels());

  vcf_ChannelArr empty;
  empty.init(-45.0f, 90.0f, 8, 6);
  EXPECT_EQ(0, empty.patchWidth());
  EXPECT_EQ(0, empty.activeChannels());
}

TEST_F(ChannelArrTest, SelectionsAndReports) {
  vcf_ChannelArr pre;
  pre.featureListE.pushBack(poseFeature(0.0f, 10.0f, 0.0f, 1.0f));
  pre.featureListE.pushBack(poseFeature(0.0f, 10.0f, 0.0f, -1.0f));  // rejects
  pre.featureListE.pushBack(poseFeature(0.0f, 10.0f, 30.0f, 1.0f));  // and its mirror
  pre.init(-45.0f, 90.0f, 8, 6);
  ASSERT_EQ(4, pre.activeChannels());

  eim_RGBByteImage flat(8, 6);
  for (int32 y = 0; y < 6; ++y) {
    for (int32 x = 0; x < 8; ++x) flat.row(y)[x] = ebs_RGB(50, 60, 70);
  }
  vcf_test::PatchOf flatPatch(flat, vcf_YRGB);
  vcf_test::PatchOf busy(vcf_test::randomImage(8, 6, 17), vcf_YRGB);
  EXPECT_EQ(3, pre.preSelect(busy.patch, 0.0f));
  EXPECT_EQ(0, pre.selection()[0]);
  EXPECT_EQ(2, pre.selection()[1]);
  EXPECT_EQ(3, pre.selection()[2]);
  // Variance equal to the minimum (0 on a flat window): 0, selection kept.
  EXPECT_EQ(0, pre.preSelect(flatPatch.patch, 0.0f));
  EXPECT_EQ(3, pre.selectionSize());

  // Main channels whose pose lies in a selected pre channel's deviations
  // (plus 0.1): pan 30 and -30 match the mirrored pair, pan 4 the first.
  vcf_ChannelArr main;
  for (float pan : {40.0f, 4.0f, 30.0f, -35.2f}) main.featureListE.pushBack(poseFeature(0.0f, 10.0f, pan));
  main.init(-45.0f, 90.0f, 8, 6);
  ASSERT_EQ(8, main.activeChannels());  // each and its mirror
  main.selectMatching(pre);
  std::vector<int32> picked;
  for (int32 k = 0; k < main.selectionSize(); ++k) picked.push_back(main.selection()[k]);
  std::vector<int32> expected;
  for (int32 i = 0; i < main.activeChannels(); ++i) {
    float pan = main.activeChannel(i).specs().panE;
    if (std::fabs(std::fabs(pan) - 30.0f) <= 5.1f || std::fabs(pan) <= 5.1f) expected.push_back(i);
  }
  EXPECT_EQ(expected, picked);

  Recorder all, selected;
  main.evaluateAll(busy.patch, all);
  ASSERT_EQ(static_cast<size_t>(main.activeChannels()), all.calls.size());
  for (int32 i = 0; i < main.activeChannels(); ++i) {
    EXPECT_EQ(i, all.calls[static_cast<size_t>(i)].number);
    EXPECT_EQ(0, all.calls[static_cast<size_t>(i)].status);
  }
  main.evaluateSelected(busy.patch, selected);
  ASSERT_EQ(picked.size(), selected.calls.size());
  for (size_t k = 0; k < picked.size(); ++k) EXPECT_EQ(static_cast<int32>(k), selected.calls[k].number);

  // The pre channels matched against themselves: against the selection they
  // held (emptied first, it was matched against nothing). Channel 1's pose
  // lies in channel 0's.
  vcf_ChannelArr self = pre;
  self.init(-45.0f, 90.0f, 8, 6);
  ASSERT_EQ(3, self.preSelect(busy.patch, 0.0f));
  self.selectMatching(self);
  ASSERT_EQ(4, self.selectionSize());
  for (int32 k = 0; k < 4; ++k) EXPECT_EQ(k, self.selection()[k]);

  vcf_ChannelArr none;
  none.init(-45.0f, 90.0f, 8, 6);
  main.selectMatching(none);
  EXPECT_EQ(0, main.selectionSize());

  // Fewer stages for every active channel (the stored one included).
  vcf_ChannelArr two;
  vcf_QuadFeature three = constantFeature({{1.0f}, {1.0f}, {1.0f}}, {0, 0, 0});
  three.specsE.rollDevE = 10.0f;
  two.featureListE.pushBack(three);
  two.init(-45.0f, 90.0f, 8, 8);
  two.reduceActiveStages(2);
  EXPECT_EQ(1, static_cast<const vcf_Feature&>(two.featureListE.object(0)).activeStages());
  // A count of INT32_MIN: stages - nA held to the int32 range instead of
  // overflowing (in a child: the overflow ends the process).
  fa_test::expectEachHoldsInChild({
      {"INT32_MIN",
       [&] {
         two.reduceActiveStages(-0x7fffffff - 1);
         return static_cast<const vcf_Feature&>(two.featureListE.object(0)).activeStages() == 3;
       }},
  });
}

TEST_F(ChannelArrTest, StoredFormAndRefusals) {
  vcf_ChannelArr arr;
  arr.featureListE.pushBack(poseFeature(0.0f, 10.0f, 20.0f));
  arr.init(-180.0f, 360.0f, 8, 6);
  ASSERT_LT(0, arr.activeChannels());
  std::string text = formOf(arr);
  EXPECT_EQ(0u, text.find("vcf_ChannelArr 1.00\nfeature list = "));
  // Reading and assigning drop the channels that pointed into the old list.
  vcf_ChannelArr copy;
  copy.featureListE.pushBack(poseFeature(0.0f, 10.0f, 0.0f));
  copy.init(-45.0f, 90.0f, 8, 6);
  copy = arr;
  EXPECT_EQ(0, copy.activeChannels());
  EXPECT_EQ(text, formOf(copy));
  arr.readFromString(text.c_str());
  EXPECT_EQ(0, arr.activeChannels());
  EXPECT_EQ(0, arr.selectionSize());
  EXPECT_EQ(text, formOf(arr));

  EXPECT_EQ(
      "ert_Error esm_InStream& vcf_ChannelArr::read( esm_InStream& inA ):\ninvalid feature (ebs_FloatArr); must "
      "inherit vcf_Feature",
      errorOf([&] { vcf_ChannelArr().readFromString(foreignForm().c_str()); }));
}

// What a refused read leaves (the list as read) is not written: its own read
// refused the form. The writer refuses it in both forms with the read's texts.
TEST_F(ChannelArrTest, ListsItsReadRefusesAreNotWritten) {
  const std::string write = "ert_Error esm_OutStream& vcf_ChannelArr::write( esm_OutStream& outA ) const:\n";
  const std::string foreign = "invalid feature (ebs_FloatArr); must inherit vcf_Feature";
  vcf_ChannelArr good;
  good.featureListE.pushBack(poseFeature(0.0f, 10.0f, 20.0f));
  const std::string text = formOf(good);
  const struct {
    const char* name;
    void (*spoil)(vcf_ChannelArr& arrA, const std::string& textA);
    std::string error;
  } cases[] = {
      {"read a list holding another class",
       [](vcf_ChannelArr& arrA, const std::string&) {
         EXPECT_NE("(no error)", errorOf([&] { arrA.readFromString(foreignForm().c_str()); }));
       },
       foreign},
      {"read a text cut inside its feature",
       [](vcf_ChannelArr& arrA, const std::string& textA) {
         const std::string cut = textA.substr(0, textA.find("vcf_QuadFeature") + 20);
         EXPECT_NE("(no error)", errorOf([&] { arrA.readFromString(cut.c_str()); }));
       },
       "missing feature"},
      {"another class put in the list",
       [](vcf_ChannelArr& arrA, const std::string&) { arrA.featureListE.pushBack(ebs_FloatArr()); }, foreign},
      {"an empty element put in the list",
       [](vcf_ChannelArr& arrA, const std::string&) { arrA.featureListE.append(); }, "missing feature"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vcf_ChannelArr arr;
    arr = good;
    c.spoil(arr, text);
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      EXPECT_EQ(write + c.error, errorOf([&] { formOf(arr, type); }));
    }
  }
}

// The feature list is a public member: what a caller puts there after the
// read is checked where it is used, with the read's texts.
TEST_F(ChannelArrTest, ElementsPutInTheListAreCheckedAtUse) {
  const std::string init =
      "ert_Error void vcf_ChannelArr::init( float rollStartA, float rollRangeA, int32 patchWidthA, int32 patchHeightA "
      ") const:\n";
  vcf_ChannelArr foreign;
  foreign.featureListE.pushBack(poseFeature(0.0f, 10.0f, 20.0f));
  foreign.featureListE.pushBack(ebs_FloatArr());
  EXPECT_EQ(init + "invalid feature (ebs_FloatArr); must inherit vcf_Feature",
            errorOf([&] { foreign.init(-180.0f, 360.0f, 8, 6); }));
  vcf_ChannelArr empty;
  empty.featureListE.append();
  EXPECT_EQ("ert_Error int32 vcf_ChannelArr::patchHeight() const:\nmissing feature",
            errorOf([&] { empty.patchHeight(); }));
  EXPECT_EQ(init + "missing feature", errorOf([&] { empty.init(-180.0f, 360.0f, 8, 6); }));
  // A list replaced after init: the channels it left still run (they
  // pointed into the released features), until the next init takes the new
  // list (in a child: a use after free ends the process).
  vcf_test::PatchOf busy(vcf_test::randomImage(8, 6, 17), vcf_YRGB);
  fa_test::expectEachHoldsInChild({
      {"list replaced",
       [&] {
         vcf_ChannelArr arr;
         arr.featureListE.pushBack(poseFeature(0.0f, 10.0f, 0.0f));
         arr.init(-45.0f, 90.0f, 8, 6);
         arr.featureListE = ebs_ObjectList();
         arr.reduceActiveStages(0);
         Recorder calls;
         arr.evaluateAll(busy.patch, calls);
         return arr.preSelect(busy.patch, 0.0f) == 1 && calls.calls.size() == 1 && calls.calls[0].status == 0;
       }},
      {"element replaced",
       [&] {
         vcf_ChannelArr arr;
         arr.featureListE.pushBack(poseFeature(0.0f, 10.0f, 0.0f));
         arr.init(-45.0f, 90.0f, 8, 6);
         arr.featureListE.ref(0).assign(poseFeature(0.0f, 10.0f, 0.0f, -1.0f));
         Recorder calls;
         arr.evaluateAll(busy.patch, calls);
         return calls.calls.size() == 1 && calls.calls[0].status == 0;
       }},
  });
}

}  // namespace
