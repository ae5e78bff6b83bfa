// The cue creator's createCue and the scored cue: score answers, similarity
// handed to the wrapped cues, missing wrapped cues refused, the brace block
// read in rounds.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Converter/converterlib.h"
#include "Kernel/common/src/Converter/cuecreator.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

using fa_test::errorOf;

// Makes scored cues and stamps the landmark confidence as their score.
class ScoreStampingCreator : public vcv_CueCreator {
 public:
  explicit ScoreStampingCreator(uint32 cueClassA) : cueClass(cueClassA) {}
  const ebs_ClassId& cueClassId() const override { return ebs_classIdByNumber(cueClass); }
  const ebs_ClassId& imageClassId() const override { return ebs_classIdByNumber(0x4005); }
  int32 cueFormatId() const override { return 7; }
  float process(const eim_Image&, const egp_SpatialGraph&, float lmConfA, evc_Cue& cueA) const override {
    cueA.score(lmConfA);
    return -100;
  }
  uint32 cueClass;
};

// Remembers which two cues it was asked about.
class RecordingRelator : public evc_Relator {
 public:
  using evc_Relator::sim;
  float sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const override {
    first = &cue1A;
    second = &cue2A;
    return 0.5f;
  }
  mutable const evc_Cue* first = nullptr;
  mutable const evc_Cue* second = nullptr;
};

class CueCreatorTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vcv_init(); }
};

TEST_F(CueCreatorTest, CreateCueFillsANewCue) {
  ScoreStampingCreator creator(vcv_CID_ScoredCue);
  EXPECT_EQ(7, static_cast<const vcv_CueCreator&>(creator).formatId());  // the cue format id's other name
  ebs_ObjectRef cue = creator.createCue(eim_ByteImage(), egp_SpatialGraph(), 0.875f);
  ASSERT_FALSE(cue.isNull());
  EXPECT_EQ(static_cast<uint32>(vcv_CID_ScoredCue), cue.get()->classId().number);
  EXPECT_EQ(0.875f, static_cast<const evc_Cue&>(*cue.get()).score());
  ScoreStampingCreator wrong(0x1a);  // ebs_IntObj: no cue
  EXPECT_NE(std::string::npos,
            errorOf([&] { wrong.createCue(eim_ByteImage(), egp_SpatialGraph(), 0); }).find("is no evc_Cue"));
  EXPECT_TRUE(creator == static_cast<const ebs_Object&>(wrong));
  EXPECT_EQ(
      "ert_Error ebs_Object& vcv_CueCreator::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'ebs_IntObj&' into 'vcv_CueCreator&'",
      errorOf([&] { creator.vcv_CueCreator::operator=(static_cast<const ebs_Object&>(ebs_IntObj(1))); }));
}

TEST_F(CueCreatorTest, ScoredCueSimilarityUsesTheWrappedCues) {
  vcv_ScoredCue plain;
  EXPECT_EQ(0.0f, plain.score());
  const vcv_ScoredCue inner(vcv_ScoredCue(), 3.0f);
  vcv_ScoredCue a(inner, 1.0f);
  vcv_ScoredCue b(inner, 2.0f);
  RecordingRelator relator;
  EXPECT_EQ(0.5f, a.sim(b, relator));
  EXPECT_EQ(a.cueRefE.get(), relator.first);
  EXPECT_EQ(b.cueRefE.get(), relator.second);
  a.sim(inner, relator);  // a scored cue too: its wrapped cue is missing
  const std::string sig = "ert_Error float vcv_ScoredCue::sim( const evc_Cue& cueA, const evc_Relator& relatorA ) const:\n";
  EXPECT_EQ(sig + "this scored cue holds no cue", errorOf([&] { plain.sim(a, relator); }));
  EXPECT_EQ(sig + "the other scored cue holds no cue", errorOf([&] { a.sim(plain, relator); }));
  // Copies clone the wrapped cue.
  vcv_ScoredCue copy(a);
  EXPECT_NE(a.cueRefE.get(), copy.cueRefE.get());
  EXPECT_EQ(1.0f, copy.score());
}

TEST_F(CueCreatorTest, ScoredCueBraceBlock) {
  vcv_ScoredCue c(vcv_ScoredCue(), 0.25f);
  EXPECT_EQ(
      "vcv_ScoredCue 1.00\n{\n\tcue ref = ebs_ObjectRef to vcv_ScoredCue 1.00\n\t{\n\t\tcue ref = ebs_ObjectRef to "
      "NULL \n\t\tscore =   0\n\t}\n\n\tscore =   0.25\n}\n",
      fa_test::formOf(c));
  struct Case {
    const char* text;
    bool cueKept;
    float score;
    bool fails;
  } cases[] = {
      {"vcv_ScoredCue 1.00 { }", true, 0.25f, false},
      {"vcv_ScoredCue 1.00 { score = 4 cue ref = NULL }", false, 4.0f, false},
      {"vcv_ScoredCue 1.00 { score = 4 score = 5 }", true, 5.0f, false},
      {"vcv_ScoredCue 1.00 { weight = 1 }", true, 0.25f, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    vcv_ScoredCue target(c);
    esm_InMemStream in(k.text, static_cast<int64>(strlen(k.text)), esm_IO_ASCII);
    const std::string error = errorOf([&] { target.read(in); });
    if (k.fails) {
      EXPECT_NE(std::string::npos, error.find("'}' expected")) << error;
      continue;
    }
    EXPECT_EQ("(no error)", error);
    EXPECT_EQ(k.cueKept, !target.cueRefE.isNull());
    EXPECT_EQ(k.score, target.scoreE);
  }
}

}  // namespace
