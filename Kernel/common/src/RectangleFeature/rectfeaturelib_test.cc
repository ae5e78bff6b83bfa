// The RectangleFeature library's class table and factory, the feature base's
// refusals naming the actual class, and the scan parameters' stored form.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/RectangleFeature/rectfeaturelib.h"
#include "Kernel/common/src/RectangleFeature/scanfeature.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;

// Checks the registered class table, the factory's refusals, the base classes' error texts and the
// stored form of the scan parameters. One erf_init serves the whole suite, so the tests share the
// process-wide registry and do not depend on their order. Most checks compare complete error or
// stream texts, which makes the wording and padding part of what is pinned. BareFeature stands in
// for a real feature where a test needs the base class behaviour.
class RectFeatureLibTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { erf_init(); }
};

// A feature that provides nothing but the activity every class must have,
// posing as a class of the table so that refusals can name it.
class BareFeature : public erf_ScanFeature {
 public:
  // Error texts take the class name from this record, so the tests below expect 'erf_TreeFeature'
  // although the object is a BareFeature.
  const ebs_ClassId& classId() const override { return erf_classIdOf(erf_CID_TreeFeature); }
  using erf_Feature::activity;
  // Declaring this overload alone would hide the mirror and patch overloads of the base; the
  // using-declaration above keeps them callable on a BareFeature.
  float activity(const eim_IntImage&, int32, int32, float) const override { return 0.0f; }
};

TEST_F(RectFeatureLibTest, TableNamesAndBases) {
  const char* const kNames[14] = {
      "erf_NoClass",      "erf_Feature",        "erf_ScanFeature",     "erf_CascadeFeature", "erf_ScanParam",
      "erf_LocalCascadeFeature", "erf_NoClass", "erf_DbfCentipede",    "erf_SlantDetector",  "erf_DbfSet",
      "erf_LocalFeatureSet", "erf_NodeFeature", "erf_TreeFeature",     "erf_LocalTreeFeature"};
  // An assertion, not an expectation: with another count the loop below would compare against the
  // wrong rows.
  ASSERT_EQ(14, erf_classCount());
  for (uint32 i = 0; i < 14; ++i) {
    SCOPED_TRACE(i);
    const ebs_ClassId& entry = ebs_classIdByNumber(0x1f000 + i);
    // Compares addresses, not contents: the registry must hand out the library's own records, not
    // copies.
    EXPECT_EQ(&entry, &erf_classIdOf(0x1f000 + i));
    EXPECT_STREQ(kNames[i], entry.name);
  }
  // The registered chains, not the interfaces, decide class checks.
  EXPECT_TRUE(erf_classIdOf(erf_CID_SlantDetector).isA(erf_classIdOf(erf_CID_Feature)));
  EXPECT_FALSE(erf_classIdOf(erf_CID_SlantDetector).isA(erf_classIdOf(erf_CID_ScanFeature)));
  EXPECT_TRUE(erf_classIdOf(erf_CID_CascadeFeature).isA(erf_classIdOf(erf_CID_ScanFeature)));
  EXPECT_TRUE(erf_classIdOf(erf_CID_TreeFeature).isA(erf_classIdOf(erf_CID_ScanFeature)));
  EXPECT_FALSE(erf_classIdOf(erf_CID_ScanParam).isA(erf_classIdOf(erf_CID_Feature)));
  // A second registration is a no-op, not the registry's "twice" error.
  erf_registerClasses();
  // SetUpTestSuite has already set both once-flags, so this call and the one before return at
  // once.
  erf_init();
}

TEST_F(RectFeatureLibTest, CreateRefusals) {
  // Matches only refusals that name a class. These arise for a table position with a null creator,
  // or for a number whose low 12 bits give a valid position but which is not the exact id. So
  // 0x1f003 with bit 22 set is refused under the name erf_CascadeFeature, although 0x1f003 itself
  // creates one.
  const std::string disabled = "ert_Error ebs_Object* erf_create( uint32 classIdA ): creation of class '";
  EXPECT_EQ(disabled + "erf_Feature' is disabled or not implemented", errorOf([] { erf_create(0x1f001); }));
  EXPECT_EQ(disabled + "erf_NoClass' is disabled or not implemented", errorOf([] { erf_create(0x1f006); }));
  EXPECT_EQ(disabled + "erf_NoClass' is disabled or not implemented", errorOf([] { erf_create(0x1f000); }));
  EXPECT_EQ(disabled + "erf_ScanFeature' is disabled or not implemented", errorOf([] { erf_create(0x1f002); }));
  // Library or branch bits above the position never create.
  EXPECT_EQ(disabled + "erf_CascadeFeature' is disabled or not implemented",
            errorOf([] { erf_create(0x1f003 | (1u << 22)); }));
  // 0x1f00e is 126976 + 14 = 126990. Position 14 is the first past the table, so there is no name
  // to report and the message carries the number instead.
  EXPECT_EQ(
      "ert_Error ebs_Object* erf_create( uint32 classIdA ): cannot create class of type number '126990' class is not "
      "registred",
      errorOf([] { erf_create(0x1f00e); }));
}

TEST_F(RectFeatureLibTest, BaseOperationsNameTheActualClass) {
  BareFeature feature;
  eim_IntImage image(4, 4);
  eim_FloatImage picture;
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string expected;
  } cases[] = {
      {"patchWidth", [&] { feature.patchWidth(); }, "int32 erf_Feature::patchWidth() const:"},
      {"patchHeight", [&] { feature.patchHeight(); }, "int32 erf_Feature::patchHeight() const:"},
      {"refCluster", [&] { feature.refCluster(); }, "const ege_Cluster2D& erf_Feature::refCluster() const:"},
      {"refIdArr", [&] { feature.refIdArr(); }, "const ebs_IntArr& erf_Feature::refIdArr() const:"},
      {"paint", [&] { feature.paint(picture); }, "void erf_ScanFeature::paint( eim_FloatImage& imageA ) const:"},
      {"mirror", [&] { feature.activity(image, 0, 0, 1.0f, 1u); },
       "float erf_Feature::activity( const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA, uint32 mirrorA ) "
       "const:"},
      {"patch", [&] { feature.activity(image, 1.0f); },
       "float erf_Feature::activity( const eim_IntImage& patchA, float scaleA ) const:"},
      {"scan param", [&] { feature.preferredScanParam(); },
       "const erf_ScanParam& erf_ScanFeature::preferredScanParam() const:"},
  };
  // None of these calls is overridden by BareFeature, so each reaches the base version that throws
  // under its own signature.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string expected = "ert_Error " + c.expected + "\nFunction is not available in erf_TreeFeature";
    // Only the leading part is compared, so text after the class name is left open; a shorter
    // message still fails.
    EXPECT_EQ(expected, errorOf(c.call).substr(0, expected.size()));
  }
}

TEST_F(RectFeatureLibTest, AssigningAForeignClassNamesBoth) {
  BareFeature feature;
  erf_ScanParam param;
  // The qualified call bypasses virtual dispatch, so the check in erf_Feature itself runs, while
  // the second case goes through the virtual operator of ebs_Object.
  EXPECT_EQ("ert_Error ebs_Object& erf_Feature::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'erf_ScanParam&' into 'erf_Feature&'",
            errorOf([&] { static_cast<erf_Feature&>(feature).erf_Feature::operator=(static_cast<ebs_Object&>(param)); }));
  EXPECT_EQ("ert_Error ebs_Object& erf_ScanParam::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'erf_TreeFeature&' into 'erf_ScanParam&'",
            errorOf([&] { static_cast<ebs_Object&>(param) = static_cast<const ebs_Object&>(feature); }));
}

TEST_F(RectFeatureLibTest, ScanParamForms) {
  erf_ScanParam zero;
  // Labels are padded to 20 characters so the values line up: "ref grid base =" has 15 and gets 5
  // blanks, "scale step factor =" has 19 and gets 1.
  EXPECT_EQ("erf_ScanParam erf_ScanParam version = 1.00\nref grid base =     0\nmin ref distance =  0\n"
            "max ref distance =  0\nscale step factor = 0\n",
            formOf(zero));
  // Labels are matched after any white space and comments, however padded.
  erf_ScanParam read;
  read.readFromString("erf_ScanParam erf_ScanParam version = 1.00 ref grid base =\n0.25\n# comment\nmin ref distance = 20 "
                      "max ref distance =\t100\nscale step factor =     1.25\n");
  // These values are exact in binary floating point, so plain equality holds after parsing and
  // after both round trips.
  EXPECT_EQ(0.25f, read.refGridBaseE);
  EXPECT_EQ(20.0f, read.minRefDistanceE);
  EXPECT_EQ(1.25f, read.scaleStepFactorE);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ert_TmplArr<uint8> bytes;
    read.writeToByteArr(bytes, type);
    erf_ScanParam back;
    back.readFromByteArr(bytes, type);
    EXPECT_EQ(0.25f, back.refGridBaseE);
    EXPECT_EQ(20.0f, back.minRefDistanceE);
    EXPECT_EQ(100.0f, back.maxRefDistanceE);
    EXPECT_EQ(1.25f, back.scaleStepFactorE);
  }
  // Equality is by class only.
  EXPECT_TRUE(zero == read);
  // zero and read hold different values yet compare equal, which is why the round trip above
  // checks field by field.
  const ebs_IntArr other;
  EXPECT_FALSE(zero == static_cast<const ebs_Object&>(other));
  // The stream ends after the first field, so the word "newer" shows that the version was refused,
  // not that a later label was missed.
  EXPECT_NE(std::string::npos,
            errorOf([] { erf_ScanParam().readFromString("erf_ScanParam erf_ScanParam version = 1.01\nref grid base = 0\n"); }).find("newer"));
}

}  // namespace
