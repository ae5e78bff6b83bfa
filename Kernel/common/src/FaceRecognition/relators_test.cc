// The scalar-map and SDK relators: calibrated similarities, the vector
// relation through a scalar map, forwarding to the held relator, the held
// clusterer and cluster relator, stored forms and refusals.
#include "Kernel/common/src/FaceRecognition/relators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FaceRecognition/clusterrelators.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/sivcue.h"
#include "Kernel/common/src/FaceRecognition/sowgrowclusterrelator.h"
#include "Kernel/common/src/FaceRecognition/sowgrowclusterer.h"
#include "Kernel/common/src/FaceRecognition/testing/tablerelator.h"
#include "Kernel/common/src/Tensor/scalarmap.h"

namespace {

using vfr_test::TableCue;
using vfr_test::TableRelator;

// A cue on a line: similarity 0.25 x the sum of the two positions, vector
// relation (a, b).
class SpotCue : public evc_Cue {
 public:
  explicit SpotCue(float xA) : x(xA) {}
  using evc_Cue::sim;
  float sim(const evc_Cue& cueA) const override { return 0.25f * (x + static_cast<const SpotCue&>(cueA).x); }
  void vec(const evc_Cue& cueA, ets_FloatVec& vecA) const override {
    vecA.size(2);
    vecA[0] = x;
    vecA[1] = static_cast<const SpotCue&>(cueA).x;
  }
  float x;
};

// The inner relator: similarity 7, vector relation (10, 20, 30).
class SevenRelator : public evc_Relator {
 public:
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new SevenRelator(*this));
    return copy;
  }
  using evc_Relator::sim;
  float sim(const evc_Cue&, const evc_Cue&) const override { return 7.0f; }
  void vec(const evc_Cue&, const evc_Cue&, ets_FloatVec& vecA) const override {
    vecA.size(3);
    vecA[0] = 10.0f;
    vecA[1] = 20.0f;
    vecA[2] = 30.0f;
  }
};

class ElementSumMap : public ets_ScalarMap {
 public:
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new ElementSumMap(*this));
    return copy;
  }
  float map(const ets_FloatVec& vecA) const override {
    float s = 0.0f;
    for (int32 i = 0; i < vecA.size(); ++i) s += vecA[i];
    return s;
  }
};

template <class Type>
void holdIn(ebs_ObjectRef& refA, const Type& objectA) {
  ebs_ObjectPtr p;
  p.adopt(new Type(objectA));
  refA = p;
}

class RelatorPairTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vfr_init(); }
};

TEST_F(RelatorPairTest, ScalarMapRelator) {
  vfr_ScalarMapRelator r;
  const SpotCue a(0.25f), b(0.75f);
  EXPECT_EQ(0.25f, r.sim(a, b));  // the first cue's own similarity
  r.simOffsetE = 0.5f;
  r.simFactorE = 2.0f;
  EXPECT_EQ(1.5f, r.sim(a, b));  // (0.25 + 0.5) x 2
  holdIn(r.relatorE, SevenRelator());
  EXPECT_EQ(15.0f, r.sim(a, b));
  // With a map: the inner relator's vector relation, else the cue's.
  holdIn(r.sclMapE, ElementSumMap());
  EXPECT_EQ(121.0f, r.sim(a, b));
  r.relatorE = ebs_ObjectRef();
  EXPECT_EQ(3.0f, r.sim(a, b));
  // Packed cues: the base comparison, no offset, factor or map.
  const uint32 p1[4] = {4, 0, 1, 2}, p2[4] = {4, 0, 1, 3};
  const evc_Relator base;
  EXPECT_EQ(fa_test::errorOf([&] { base.sim(p1, 4, p2, 4); }), fa_test::errorOf([&] { r.sim(p1, 4, p2, 4); }));

  // Version 1.00 holds the references only: offset and factor keep 0 and 1,
  // and the object writes 1.01 with all four fields.
  const std::string v101 = fa_test::formOf(vfr_ScalarMapRelator());
  std::string v100 = v101.substr(0, v101.find("sim offset"));
  v100.replace(v100.find("1.01"), 4, "1.00");
  esm_InMemStream in(v100.data(), static_cast<int32>(v100.size()), esm_IO_ASCII);
  vfr_ScalarMapRelator old;
  old.read(in);
  EXPECT_EQ(0.0f, old.simOffsetE);
  EXPECT_EQ(1.0f, old.simFactorE);
  EXPECT_EQ(v101, fa_test::formOf(old));
  EXPECT_TRUE(fa_test::contains(v101, "\nsim offset = 0\nsim factor = 1\n")) << v101;

  // Held objects of other classes: read as they stand, raising in use.
  for (int32 which = 0; which < 2; ++which) {
    vfr_ScalarMapRelator wrong;
    (which == 0 ? wrong.relatorE : wrong.sclMapE).assign(vfr_SowGrowClusterer());
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      const std::string form = fa_test::formOf(wrong, type);
      esm_InMemStream back(form.data(), static_cast<int32>(form.size()), type);
      vfr_ScalarMapRelator target;
      ASSERT_EQ("(no error)", fa_test::errorOf([&] { target.read(back); })) << which;
      EXPECT_EQ(form, fa_test::formOf(target, type));
      EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { target.sim(a, b); }),
                                    which == 0 ? "relator of class 'vfr_SowGrowClusterer' is not a evc_Relator"
                                               : "scl map of class 'vfr_SowGrowClusterer' is not a ets_ScalarMap"));
    }
  }

  // A stream that breaks off before the factor: what was read stays set.
  vfr_ScalarMapRelator full;
  full.relatorE.assign(vfr_ScalarMapRelator());
  full.simOffsetE = 0.5f;
  full.simFactorE = 2.0f;
  const std::string fullForm = fa_test::formOf(full);
  const std::string cut = fullForm.substr(0, fullForm.rfind("sim factor ="));
  esm_InMemStream broken(cut.data(), static_cast<int32>(cut.size()), esm_IO_ASCII);
  vfr_ScalarMapRelator partial;
  partial.simFactorE = 3.0f;
  EXPECT_NE("(no error)", fa_test::errorOf([&] { partial.read(broken); }));
  ASSERT_FALSE(partial.relatorE.isNull());
  EXPECT_EQ(vfr_CID_ScalarMapRelator, partial.relatorE.get()->classId().number);
  EXPECT_EQ(0.5f, partial.simOffsetE);
  EXPECT_EQ(3.0f, partial.simFactorE);
}

// A similarity and offset whose float sum passes the range, brought back by
// the factor: the calibrated similarity is that of the true sum.
TEST_F(RelatorPairTest, ScalarMapRelatorOffsetsPastFloat) {
  vfr_ScalarMapRelator r;
  holdIn(r.sclMapE, ElementSumMap());
  const struct {
    float s, offset, factor, want;
  } cases[] = {
      {3e38f, 3e38f, 0.25f, 1.5e38f},
      {-3e38f, -3e38f, 0.5f, -3e38f},
      {3e38f, 3e38f, 2.0f, INFINITY},  // the true result passes float too
      {3e38f, 3e38f, 0.0f, 0.0f},      // inf * 0 was not a number
      {-3e38f, -3e38f, -0.0f, 0.0f},
  };
  for (const auto& k : cases) {
    r.simOffsetE = k.offset;
    r.simFactorE = k.factor;
    EXPECT_EQ(k.want, r.sim(SpotCue(k.s), SpotCue(0.0f))) << k.s;
  }
}

TEST_F(RelatorPairTest, SdkRelator) {
  vfr_SdkRelator s;
  EXPECT_EQ(nullptr, s.clusterer());
  EXPECT_EQ(nullptr, s.clusterRelator());
  EXPECT_FALSE(s.hasImageStamp());
  const TableCue a(0), b(1);
  EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { s.sim(a, b); }), "no relator in relatorE"));

  TableRelator table(2, 0.375f);
  table.stamps = {9, 11};
  s.relatorE.assign(table);
  s.clustererE.assign(vfr_SowGrowStampClusterer());
  s.clusterRelatorE.assign(vfr_StdClusterRelator());
  EXPECT_EQ(0.375f, s.sim(a, b));
  EXPECT_EQ(11u, s.imageStamp(b));
  EXPECT_TRUE(s.hasImageStamp());
  ASSERT_NE(nullptr, s.clusterer());
  EXPECT_EQ(vfr_CID_SowGrowStampClusterer, s.clusterer()->classId().number);
  ASSERT_NE(nullptr, s.clusterRelator());
  const uint32 p1[4] = {4, 0, 1, 2};
  EXPECT_EQ(fa_test::errorOf([&] { table.sim(p1, 4, p1, 4); }), fa_test::errorOf([&] { s.sim(p1, 4, p1, 4); }));
  EXPECT_EQ(table.isCompatibleCue1(a.classId()), s.isCompatibleCue1(a.classId()));

  // Empty references: the keys line up and the object reads back.
  const std::string text = fa_test::formOf(vfr_SdkRelator());
  EXPECT_TRUE(fa_test::contains(text, "\nrelator ref =         ebs_ObjectRef to NULL"));
  EXPECT_TRUE(fa_test::contains(text, "\nclusterer ref =       ebs_ObjectRef to NULL"));
  EXPECT_TRUE(fa_test::contains(text, "\ncluster relator ref = ebs_ObjectRef to NULL"));
  esm_InMemStream in(text.data(), static_cast<int32>(text.size()), esm_IO_ASCII);
  vfr_SdkRelator back;
  back.read(in);
  EXPECT_EQ(text, fa_test::formOf(back));

  // A held object of another class than named is read as it stands (and
  // writes back the same); it is refused where it is used.
  struct ForeignRow {
    const char* name;
    void (*put)(vfr_SdkRelator&);
    void (*use)(const vfr_SdkRelator&);
    const char* refusal;
  };
  const ForeignRow rows[] = {
      {"relator", [](vfr_SdkRelator& r) { r.relatorE.assign(vfr_StdClusterRelator()); },
       [](const vfr_SdkRelator& r) { r.sim(TableCue(0), TableCue(1)); },
       "relator ref of class 'vfr_StdClusterRelator' is not a evc_Relator"},
      {"image stamp query", [](vfr_SdkRelator& r) { r.relatorE.assign(vfr_StdClusterRelator()); },
       [](const vfr_SdkRelator& r) { r.hasImageStamp(); },
       "relator ref of class 'vfr_StdClusterRelator' is not a evc_Relator"},
      {"clusterer", [](vfr_SdkRelator& r) { r.clustererE.assign(vfr_StdClusterRelator()); },
       [](const vfr_SdkRelator& r) { r.clusterer(); },
       "clusterer ref of class 'vfr_StdClusterRelator' is not a evc_Clusterer"},
      {"cluster relator", [](vfr_SdkRelator& r) { r.clusterRelatorE.assign(vfr_SowGrowStampClusterer()); },
       [](const vfr_SdkRelator& r) { r.clusterRelator(); },
       "cluster relator ref of class 'vfr_SowGrowStampClusterer' is not a evc_ClusterRelator"},
  };
  for (const ForeignRow& row : rows) {
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      SCOPED_TRACE(std::string(row.name) + (type == esm_IO_ASCII ? " text" : " binary"));
      vfr_SdkRelator wrong;
      row.put(wrong);
      const std::string form = fa_test::formOf(wrong, type);
      esm_InMemStream stream(form.data(), static_cast<int32>(form.size()), type);
      vfr_SdkRelator read;
      ASSERT_EQ("(no error)", fa_test::errorOf([&] { read.read(stream); }));
      EXPECT_EQ(form, fa_test::formOf(read, type));
      EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { row.use(read); }), row.refusal));
    }
  }

  // A stream that breaks off after the relator: the relator read stays set.
  vfr_SdkRelator full;
  full.relatorE.assign(vfr_ScalarMapRelator());
  const std::string fullForm = fa_test::formOf(full);
  const std::string cut = fullForm.substr(0, fullForm.find("clusterer ref ="));
  esm_InMemStream broken(cut.data(), static_cast<int32>(cut.size()), esm_IO_ASCII);
  vfr_SdkRelator partial;
  EXPECT_NE("(no error)", fa_test::errorOf([&] { partial.read(broken); }));
  ASSERT_FALSE(partial.relatorE.isNull());
  EXPECT_EQ(vfr_CID_ScalarMapRelator, partial.relatorE.get()->classId().number);
}

TEST_F(RelatorPairTest, CheckedAssignmentTexts) {
  // Every clustering class refuses another class with its own name.
  const vfr_SivCue foreign;
  vfr_ScalarMapRelator scalarMap;
  vfr_SdkRelator sdk;
  vfr_SowGrowClusterer clusterer;
  vfr_SowGrowStampClusterer stamp;
  vfr_StdClusterRelator standard;
  vfr_SimMapClusterRelator simMap;
  vfr_SowGrowClusterRelator sowGrow;
  std::vector<std::pair<ebs_Object*, std::string>> targets = {
      {&scalarMap, "vfr_ScalarMapRelator"},   {&sdk, "vfr_SdkRelator"},
      {&clusterer, "vfr_SowGrowClusterer"},    {&stamp, "vfr_SowGrowStampClusterer"},
      {&standard, "vfr_StdClusterRelator"},    {&simMap, "vfr_SimMapClusterRelator"},
      {&sowGrow, "vfr_SowGrowClusterRelator"}};
  for (auto& target : targets) {
    EXPECT_EQ("ert_Error ebs_Object& " + target.second +
                  "::operator=( const ebs_Object& objectA ) : cannot convert class 'vfr_SivCue&' into '" +
                  target.second + "&'",
              fa_test::errorOf([&] { *target.first = foreign; }));
  }
  // Copies keep the settings.
  clusterer.fuseThrE = 0.25f;
  vfr_SowGrowClusterer copy(clusterer);
  EXPECT_EQ(0.25f, copy.fuseThrE);
  stamp = vfr_SowGrowStampClusterer(static_cast<const ebs_Object&>(vfr_SowGrowStampClusterer()));
  EXPECT_EQ(25000000, stamp.createClustersPairsCapE);
}

}  // namespace
