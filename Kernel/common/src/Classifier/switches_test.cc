// The switches: the binary switch's decision against a classifier (at or
// above) and against a switch (equal to the decision rounded half to even,
// NaN and huge decisions answering 0), its refusals, copies and stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Classifier/classifierlib.h"
#include "Kernel/common/src/Classifier/switches.h"
#include "Kernel/common/src/Classifier/testing/doubles.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"

namespace {

using fa_test::errorOf;

class SwitchTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vct_init(); }
  eim_ByteImage image;
  egp_SpatialGraph graph;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(SwitchTest, DecisionAgainstAClassifier) {
  struct Case {
    float score, decision;
    int32 want;
  } cases[] = {
      {0.5f, 0.5f, 1},  {std::nextafter(0.5f, 0.0f), 0.5f, 0}, {-3, -3, 1}, {kNaN, 0, 0},
      {INFINITY, 1e30f, 1}, {0, kNaN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    vcl_BinSwitch s;
    s.processorE.assign(vct_FixedBinClassifier(c.score));
    s.decisionE = c.decision;
    EXPECT_EQ(c.want, s.process(static_cast<const eim_Image&>(image), graph));
    // The modifiable-image form answers the same.
    EXPECT_EQ(c.want, s.process(static_cast<eim_Image&>(image), graph));
  }
}

TEST_F(SwitchTest, DecisionAgainstASwitchRoundsHalfToEven) {
  struct Case {
    float decision;
    int32 inner, want;
  } cases[] = {
      {0.5f, 0, 1},  {0.5f, 1, 0},  {1.5f, 2, 1},  {2.5f, 2, 1},  {2.5f, 3, 0},  {-0.5f, 0, 1},
      {-1.5f, -2, 1}, {0.49f, 0, 1}, {0.51f, 1, 1}, {1.0f, 1, 1},  {0.0f, 1, 0},
      // Far outside int32 or not a number: never equal, no conversion fault.
      {3e9f, 2147483647, 0}, {-3e9f, -2147483647 - 1, 0}, {kNaN, 0, 0}, {INFINITY, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.decision << " " << c.inner);
    vcl_BinSwitch s;
    s.processorE.assign(vct_FixedSwitch(c.inner));
    s.decisionE = c.decision;
    EXPECT_EQ(c.want, s.process(graph));
    EXPECT_EQ(c.want, s.process(static_cast<const eim_Image&>(image), graph));
  }
  // A nested binary switch: decision 1 passes its answer through, 0 inverts.
  vcl_BinSwitch inner;
  inner.processorE.assign(vct_FixedBinClassifier(2.0f));
  inner.decisionE = 1.0f;
  vcl_BinSwitch outer;
  outer.processorE.assign(inner);
  outer.decisionE = 0.0f;
  EXPECT_EQ(0, outer.process(static_cast<const eim_Image&>(image), graph));
  outer.decisionE = 1.0f;
  EXPECT_EQ(1, outer.process(static_cast<const eim_Image&>(image), graph));
}

TEST_F(SwitchTest, Refusals) {
  const std::string imageSig =
      "ert_Error int32 vcl_BinSwitch::process( const eim_Image& imageA, const egp_SpatialGraph& graphA ) const:\n";
  const std::string graphSig = "ert_Error int32 vcl_BinSwitch::process( const egp_SpatialGraph& graphA ) const:\n";
  vcl_BinSwitch s;
  EXPECT_EQ(imageSig + "processor is missing", errorOf([&] { s.process(static_cast<const eim_Image&>(image), graph); }));
  EXPECT_EQ(graphSig + "processor is missing", errorOf([&] { s.process(graph); }));
  s.processorE.assign(vct_FixedBinClassifier(1));
  EXPECT_EQ(graphSig + "unhandled processor 'vct_FixedBinClassifier'", errorOf([&] { s.process(graph); }));
  s.processorE.assign(egp_SpatialGraph());
  EXPECT_EQ(imageSig + "unhandled processor 'egp_SpatialGraph'",
            errorOf([&] { s.process(static_cast<const eim_Image&>(image), graph); }));
  // The interface has no graph operation of its own.
  vct_FixedSwitch fixed;
  EXPECT_EQ(
      "ert_Error int32 vcl_Switch::process( const egp_SpatialGraph& graphA ) const:\nfunction is not available in "
      "vcl_BinSwitch",
      errorOf([&] { s.vcl_Switch::process(graph); }));
  EXPECT_EQ(-1, fixed.numberOfClasses());
  EXPECT_EQ(2, s.numberOfClasses());
  EXPECT_EQ(0, s.classTag().length);
  // Assignment checks the class; switches all compare equal, classifiers not.
  EXPECT_EQ(
      "ert_Error ebs_Object& vcl_BinSwitch::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'vct_FixedSwitch&' into 'vcl_BinSwitch&'",
      errorOf([&] { s = static_cast<const vcl_Switch&>(fixed); }));
  EXPECT_TRUE(s == static_cast<const ebs_Object&>(fixed));
  EXPECT_FALSE(s == static_cast<const ebs_Object&>(vct_FixedBinClassifier()));
  // Binary classifiers likewise: equal whatever their contents, unequal to
  // a switch.
  const vct_FixedBinClassifier one(1, "one"), two(2, "two");
  EXPECT_TRUE(one == static_cast<const ebs_Object&>(two));
  EXPECT_FALSE(one == static_cast<const ebs_Object&>(s));
  EXPECT_EQ(
      "ert_Error ebs_Object& vcl_BinClassifier::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'vcl_BinSwitch&' into 'vcl_BinClassifier&'",
      errorOf([&] { vct_FixedBinClassifier c; c.vcl_BinClassifier::operator=(static_cast<const ebs_Object&>(s)); }));
}

TEST_F(SwitchTest, CopiesOwnTheirProcessorAndFormsKeepTheDecision) {
  vcl_BinSwitch s;
  s.processorE.assign(vct_FixedSwitch(1));
  s.decisionE = 0.1234567f;
  vcl_BinSwitch copy(s);
  static_cast<vct_FixedSwitch&>(*copy.processorE.get()).caseE = 5;
  EXPECT_EQ(1, static_cast<const vct_FixedSwitch&>(*s.processorE.get()).caseE);
  s.free();
  EXPECT_FALSE(s.processorE.isNull());

  // Text keeps six digits; binary the float exactly.
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ert_TmplArr<uint8> bytes;
    s.writeToByteArr(bytes, type);
    esm_InMemStream in(bytes.data, bytes.size(), type);
    vcl_BinSwitch back;
    if (type == esm_IO_ASCII) {
      // The doubles' library slot has no tag: text streams cannot name them.
      EXPECT_EQ("vcl_BinSwitch 1.00\nprocessor = ebs_ObjectRef to vct_FixedSwitch 1.00\ncase = 1\n\n"
                "decision =  0.123457\n",
                std::string(bytes.data, bytes.data + bytes.size()));
      continue;
    }
    ASSERT_EQ("(no error)", errorOf([&] { back.read(in); }));
    EXPECT_EQ(0.1234567f, back.decisionE);
    // The decision rounds to 0; the inner case is 1.
    EXPECT_EQ(0, back.process(graph));
  }
  vcl_BinSwitch nested;
  nested.processorE.assign(vcl_BinSwitch());
  nested.decisionE = 0.1234567f;
  const std::string text = fa_test::formOf(nested);
  EXPECT_EQ("vcl_BinSwitch 1.00\nprocessor = ebs_ObjectRef to vcl_BinSwitch 1.00\nprocessor = ebs_ObjectRef to NULL \ndecision =  0\n\n"
            "decision =  0.123457\n",
            text);
  esm_InMemStream textIn(text.data(), static_cast<int64>(text.size()), esm_IO_ASCII);
  vcl_BinSwitch back;
  back.read(textIn);
  EXPECT_EQ(0.123457f, back.decisionE);
  EXPECT_FALSE(back.processorE.isNull());
  // A stored processor of any class reads; only process refuses it.
  const char* foreign = "vcl_BinSwitch 1.00\nprocessor = NULL\ndecision = 2\n";
  esm_InMemStream in(foreign, static_cast<int64>(strlen(foreign)), esm_IO_ASCII);
  vcl_BinSwitch read;
  read.read(in);
  EXPECT_TRUE(read.processorE.isNull());
  EXPECT_EQ(2.0f, read.decisionE);
}

}  // namespace
