// The binary classifier module: the score as confidence and as the tagged
// attribute, its refusals, its command, copies and stored form.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectsset.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Classifier/binclassifiermodule.h"
#include "Kernel/common/src/Classifier/switches.h"
#include "Kernel/common/src/Classifier/testing/doubles.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"

namespace {

using fa_test::errorOf;

// The suite's set-up runs once, before any test creates, copies or class-checks an object, because
// the class tables must be registered by then.
class BinClassifierModuleTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vct_init(); }
  // A carrier as a landmarker leaves it.
  static epi_CommonDCR carrier() {
    // Both the image and the graph have to be there: only the pair counts as a landmarker's
    // output, and one of them alone would send the module looking for a pre-cue. Their contents
    // are blank because the score comes from the test classifier.
    epi_CommonDCR dcr;
    dcr.set(epi_MAIN_BYTE_IMAGE).assign(eim_ByteImage(8, 8));
    dcr.set(epi_MAIN_SPATIAL_GRAPH).assign(egp_SpatialGraph());
    dcr.setApproved(true);
    return dcr;
  }
};

TEST_F(BinClassifierModuleTest, WritesConfidenceAndTaggedAttribute) {
  vcl_BinClassifierModule module;
  // 0.625 is exactly representable in a float, as are the other scores here, so the results can be
  // compared with EXPECT_EQ instead of a tolerance.
  module.classifierE.assign(vct_FixedBinClassifier(0.625f, ""));
  ASSERT_EQ("(no error)", errorOf([&] { module.in(carrier()); }));
  epi_CommonDCR out = module.out();
  EXPECT_EQ(0.625f, out.confidence());
  EXPECT_EQ(nullptr, out.heldObject(epi_ATTRIBUTES));  // no tag, no set

  // A foreign attributes entry is replaced; a second run overwrites.
  module.classifierE.assign(vct_FixedBinClassifier(-1.5f, "smile"));
  epi_CommonDCR dcr = carrier();
  dcr.set(epi_ATTRIBUTES).assign(ebs_IntObj(4));
  module.in(dcr);
  // The score is changed on the object the module holds, not on the temporary it was assigned
  // from, so the next run must answer the new value.
  static_cast<vct_FixedBinClassifier&>(*module.classifierE.get()).scoreE = 2.25f;
  // The module's own output is fed back in, so the carrier already holds a "smile" entry of -1.5.
  // The second run must replace it: one entry of 2.25, not two entries.
  module.in(module.out());
  out = module.out();
  EXPECT_EQ(2.25f, out.confidence());
  const ebs_ObjectSSet& attrs = static_cast<const ebs_ObjectSSet&>(*out.objectPtr(epi_ATTRIBUTES));
  ASSERT_EQ(1, attrs.size());
  EXPECT_EQ(2.25f, attrs.toFloat(ebs_String("smile")));
}

TEST_F(BinClassifierModuleTest, RefusalsLeaveTheCarrier) {
  const std::string sig = "ert_Error void vcl_BinClassifierModule::inProcess() const:\n";
  vcl_BinClassifierModule module;
  // The carrier is set directly and inProcess called by itself, so the refusal comes from that
  // step and not from in().
  module.dcr() = carrier();
  EXPECT_EQ(sig + "classifier is missing", errorOf([&] { module.inProcess(); }));
  // A vcl_BinSwitch is a valid object of the same library but does not derive from
  // vcl_BinClassifier, so it reaches the class check and not the missing-classifier one.
  module.classifierE.assign(vcl_BinSwitch());
  EXPECT_EQ(sig + "incorrect classifier attached (vcl_BinSwitch); must be vcl_BinClassifier",
            errorOf([&] { module.inProcess(); }));
  // A carrier without a landmarker's output or a pre-template.
  module.classifierE.assign(vct_FixedBinClassifier(1, "x"));
  module.dcr() = epi_CommonDCR();
  // This message is raised in vcl_getImageGraph and starts with that function's signature, so only
  // a part of it is searched for.
  EXPECT_NE(std::string::npos, errorOf([&] { module.inProcess(); }).find("Data carrier does not contain"));
  // A carrier entry of the wrong class is refused, not cast.
  module.dcr().set(epi_MAIN_BYTE_IMAGE).assign(ebs_IntObj(1));
  // With both entries filled, vcl_getImageGraph hands them over unchecked; the refusal comes from
  // the class check in moduleImageGraph, which names both classes.
  module.dcr().set(epi_MAIN_SPATIAL_GRAPH).assign(egp_SpatialGraph());
  EXPECT_EQ(sig + "image or graph in dcr of wrong class (ebs_IntObj, egp_SpatialGraph)",
            errorOf([&] { module.inProcess(); }));
  EXPECT_EQ(nullptr, module.dcr().heldObject(epi_CONFIDENCE));
}

TEST_F(BinClassifierModuleTest, ClassTagCommand) {
  vcl_BinClassifierModule module;
  int32 zero = 0, one = 1;
  // Without a classifier the command answers an empty string, not a null pointer.
  EXPECT_STREQ("", static_cast<const char*>(module.execute("get class tag", nullptr)));
  module.classifierE.assign(vct_FixedBinClassifier(0, "male"));
  EXPECT_STREQ("male", static_cast<const char*>(module.execute(ebs_String("get class tag"), NULL)));
  // A null argument and index 0 both give the one tag. Index 1 is already out of range, since a
  // binary classifier names a single class.
  EXPECT_STREQ("male", static_cast<const char*>(module.execute("get class tag", &zero)));
  // A read-only index goes through the same command, and so does a null one.
  const int32 fixedZero = 0, fixedOne = 1;
  EXPECT_STREQ("male", static_cast<const char*>(module.execute("get class tag", &fixedZero)));
  EXPECT_STREQ("male", static_cast<const char*>(module.execute("get class tag", static_cast<const void*>(nullptr))));
  EXPECT_NE(std::string::npos, errorOf([&] { module.execute("get class tag", &fixedOne); }).find("index out of range"));
  EXPECT_EQ(
      "ert_Error const void* vcl_BinClassifierModule::execute( const ebs_String& commandA, const void* argPtrA ):\n"
      "index out of range",
      errorOf([&] { module.execute("get class tag", &one); }));
  EXPECT_TRUE(module.canExecute("get class tag"));
  EXPECT_FALSE(module.canExecute("get class type"));
  EXPECT_NE(std::string::npos, errorOf([&] { module.execute("get class type", &zero); }).find("no function matches"));
}

TEST_F(BinClassifierModuleTest, CopiesAndStoredForm) {
  vcl_BinClassifierModule module;
  module.classifierE.assign(vct_FixedBinClassifier(1, "a"));
  vcl_BinClassifierModule copy(module);
  // The copy must own a classifier of its own: setting its score to 9 leaves the original's at 1.
  static_cast<vct_FixedBinClassifier&>(*copy.classifierE.get()).scoreE = 9;
  EXPECT_EQ(1.0f, static_cast<const vct_FixedBinClassifier&>(*module.classifierE.get()).scoreE);
  // The cast to ebs_Object selects the general assignment operator, whose class check happens at
  // run time.
  EXPECT_EQ(
      "ert_Error ebs_Object& vcl_BinClassifierModule::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'vcl_BinSwitch&' into 'vcl_BinClassifierModule&'",
      errorOf([&] { module = static_cast<const ebs_Object&>(vcl_BinSwitch()); }));

  vcl_BinClassifierModule plain;
  plain.passColorImageE = true;
  const std::string text = fa_test::formOf(plain);
  EXPECT_NE(std::string::npos, text.find("\n1.00\nclassifier =       ebs_ObjectRef to NULL \npass color image = true\n"))
      << text;
  // Without the optional line the flag keeps its value.
  std::string older = text.substr(0, text.find("pass color image"));
  vcl_BinClassifierModule target;
  // The flag starts as true so that a read which reset it to false when the line is absent would
  // be noticed.
  target.passColorImageE = true;
  // The stream is built on the characters of older, which therefore has to stay alive and
  // unchanged until the read is done.
  esm_InMemStream in(older.data(), static_cast<int64>(older.size()), esm_IO_ASCII);
  target.read(in);
  EXPECT_TRUE(target.passColorImageE);
  EXPECT_TRUE(target.classifierE.isNull());
}

}  // namespace
