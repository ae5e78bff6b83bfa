// The bit-feature library's class table and factory, the bit-count table,
// the family comparison and class check every feature shares, and the
// bit-image parameters with their old stored form.
#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "Kernel/common/src/BitFeature/bitfeaturelib.h"
#include "Kernel/common/src/BitFeature/bitparam.h"
#include "Kernel/common/src/BitFeature/coverfeature.h"
#include "Kernel/common/src/BitFeature/feature.h"
#include "Kernel/common/src/BitFeature/fullfeature.h"
#include "Kernel/common/src/BitFeature/l00tld1x1ftr.h"
#include "Kernel/common/src/BitFeature/l01features.h"
#include "Kernel/common/src/BitFeature/l04features.h"
#include "Kernel/common/src/BitFeature/l06features.h"
#include "Kernel/common/src/BitFeature/loosefeature.h"
#include "Kernel/common/src/BitFeature/patterntableftr.h"
#include "Kernel/common/src/BitFeature/stagedfeatures.h"
#include "Kernel/common/src/BitFeature/testing/bf_test_util.h"
#include "Kernel/common/src/BitFeature/w16features.h"
#include "testing/vtable_slot.h"

namespace {

using vbf_test::BitFeatureTest;
using vbf_test::err;
using vbf_test::errorOf;
using vbf_test::formOf;

// Adds nothing to the shared fixture; it only gives these tests their own group name.
class BitFeatureLibTest : public BitFeatureTest {};

// Ties the registry, the table and the id constants together. Lookups by number and by name go
// through the registry, so they work only once the library has been registered.
TEST_F(BitFeatureLibTest, TableNamesBasesAndNumbers) {
  ASSERT_EQ(40, vbf_classCount());
  for (uint32 i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    const ebs_ClassId& entry = ebs_classIdByNumber(0x416000 + i);
    // Compares addresses, not contents: the registry must hand out the library's own record, so
    // that code may identify a class by its record.
    EXPECT_EQ(&entry, &vbf_classIdOf(0x416000 + i));
    // Catches a table line out of place. Creators and records are found by position, so a record
    // whose number differs from its position would be created as another class.
    EXPECT_EQ(0x416000 + i, entry.number);
  }
  // Position 39, the last line, and position 33 are checked by name as well, since the loop above
  // would not notice two names exchanged.
  EXPECT_STREQ("vbf_L04Tld2x4Ftr", vbf_classIdOf(0x416027).name);
  EXPECT_STREQ("vbf_W16Dns4x4Ftr", vbf_classIdOf(0x416021).name);
  EXPECT_TRUE(vbf_classIdOf(vbf_CID_CoverFeature).isA(vbf_classIdOf(vbf_CID_Feature)));
  EXPECT_TRUE(vbf_classIdOf(vbf_CID_AdvancedLocalScanDetector).isA(vbf_classIdOf(vbf_CID_LocalDetector)));
  EXPECT_FALSE(vbf_classIdOf(vbf_CID_BitParam).isA(vbf_classIdOf(vbf_CID_Feature)));
  // The detectors are detection-library detectors, resolved through its table.
  EXPECT_TRUE(vbf_classIdOf(vbf_CID_ScanDetector).isA(ebs_classId("vde_Detector")));
  // Here the base lies one step up and in another library's table; vbf_ScanDetector above needs
  // two steps, through vbf_Detector.
  EXPECT_TRUE(vbf_classIdOf(vbf_CID_Detector).isA(ebs_classId("vde_Detector")));
  // Registered once whatever the number of calls.
  vbf_registerClasses();
  vbf_init();
}

// Covers the three ways to a refusal: a null creator, a foreign id whose low bits fall inside the
// table, and a position beyond the table.
TEST_F(BitFeatureLibTest, CreateRefusals) {
  const std::string disabled = "ebs_Object* vbf_create( uint32 classIdA ): creation of class '";
  struct Case {
    uint32 id;
    const char* name;
  };
  // The 0x416 ids have null creators. The 0x42c ids carry another library number and are masked to
  // positions 7, 1 and 38, whose classes do have creators, so only the range test on the full id
  // can refuse them.
  const Case kDisabled[] = {{0x416000, "vbf_NoClass"},   {0x416002, "vbf_Feature"},
                            {0x416005, "vbf_Detector"},  {0x416024, "vbf_LocalDetector"},
                            {0x42c007, "vbf_FullFeature"}, {0x42c001, "vbf_Scanner"},
                            {0x42c026, "vbf_LocalScanInfo"}};
  for (const Case& c : kDisabled) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(err(disabled + c.name + "' is disabled or not implemented"), errorOf([&] { vbf_create(c.id); }));
  }
  // 0x416028 is 4284456 in decimal and masks to position 40, the first one without a record.
  EXPECT_EQ(err("ebs_Object* vbf_create( uint32 classIdA ): cannot create class of type number '4284456' class is "
                "not registred"),
            errorOf([] { vbf_create(0x416028); }));
}

// Creates through the class record, as a reader of stored objects would, and checks that the
// object reports the id it was asked for. A creator on the wrong line would show up here for the
// ids listed.
TEST_F(BitFeatureLibTest, CreatedObjectsCarryTheirRecord) {
  for (uint32 id : {vbf_CID_BitParam, vbf_CID_FullFeature, vbf_CID_CoverFeature, vbf_CID_L00Tld1x1Ftr,
                    vbf_CID_I04Dns2x2Ftr, vbf_CID_I04Tld2x4Ftr, vbf_CID_I04Dns2x4Ftr}) {
    ebs_ObjectPtr object;
    object.create(vbf_classIdOf(id));
    EXPECT_EQ(id, object->classId().number);
  }
  ebs_ObjectPtr cover;
  cover.create(vbf_classIdOf(vbf_CID_CoverFeature));
  // The downcast is valid because the object was created from the vbf_CoverFeature record just
  // above.
  const vbf_CoverFeature& empty = static_cast<const vbf_CoverFeature&>(*cover);
  EXPECT_EQ(0, empty.patchWidth());
  EXPECT_EQ(0, empty.patchHeight());
  EXPECT_EQ(0.0f, empty.activityFactorE);
  // Gives activity a valid address to be called with. All bits are set, yet a feature of width 0
  // with a factor of 0 must still answer 0.
  uint32 word = 0xffffffff;
  EXPECT_EQ(0.0f, empty.activity(&word));
}

// Detectors and engines built elsewhere call through the slots: the object
// root's twelve, the feature's patch width, height and activity, and then
// each class's typed assignment, whatever shared code its family has.
template <class Feature>
void expectFeatureSlots(const char* nameA) {
  // The expectations below have the same line numbers for every class, so the trace is what tells
  // which one failed.
  SCOPED_TRACE(nameA);
  EXPECT_EQ(5, VtableSlotOf(&Feature::write));
  EXPECT_EQ(6, VtableSlotOf(&Feature::read));
  EXPECT_EQ(9, VtableSlotOf(&Feature::free));
  EXPECT_EQ(12, VtableSlotOf(&Feature::patchWidth));
  EXPECT_EQ(13, VtableSlotOf(&Feature::patchHeight));
  // The cast spells out the full signature and so picks one function where the name is overloaded;
  // the typed assignment below needs the same.
  EXPECT_EQ(14, VtableSlotOf(static_cast<float (Feature::*)(const uint32*) const>(&Feature::activity)));
  // The root's twelve functions take slots 0 to 11 and the three feature operations 12 to 14,
  // which leaves 15. A virtual function added to a base, or declared ahead of the assignment,
  // would move it.
  EXPECT_EQ(15, VtableSlotOf(static_cast<Feature& (Feature::*)(const Feature&)>(&Feature::operator=)));
}

// Needs no fixture: it asks only about member functions of the types and creates no object by id.
TEST(BitFeatureSlots, TypedAssignmentFollowsTheFeatureOperations) {
  // vbf_BitParam derives straight from the object root and has no feature operations, so its typed
  // assignment comes directly after the root's slots.
  EXPECT_EQ(12, VtableSlotOf(static_cast<vbf_BitParam& (vbf_BitParam::*)(const vbf_BitParam&)>(
                    &vbf_BitParam::operator=)));
  // One line for each class whose record names vbf_Feature as its base, in table order; a new
  // feature class needs its line here too.
  expectFeatureSlots<vbf_Cascade>("vbf_Cascade");
  expectFeatureSlots<vbf_FullFeature>("vbf_FullFeature");
  expectFeatureSlots<vbf_Sequence>("vbf_Sequence");
  expectFeatureSlots<vbf_L04Cpt6x6Ftr>("vbf_L04Cpt6x6Ftr");
  expectFeatureSlots<vbf_L04Cpt4x4Ftr>("vbf_L04Cpt4x4Ftr");
  expectFeatureSlots<vbf_L01Cpt4x4Ftr>("vbf_L01Cpt4x4Ftr");
  expectFeatureSlots<vbf_L01Sum2x2Ftr>("vbf_L01Sum2x2Ftr");
  expectFeatureSlots<vbf_L01Raa2x2Ftr>("vbf_L01Raa2x2Ftr");
  expectFeatureSlots<vbf_L01Roo2x2Ftr>("vbf_L01Roo2x2Ftr");
  expectFeatureSlots<vbf_L01Rao2x2Ftr>("vbf_L01Rao2x2Ftr");
  expectFeatureSlots<vbf_L00Tld1x1Ftr>("vbf_L00Tld1x1Ftr");
  expectFeatureSlots<vbf_L01Tld1x1Ftr>("vbf_L01Tld1x1Ftr");
  expectFeatureSlots<vbf_Loose1x8Feature>("vbf_Loose1x8Feature");
  expectFeatureSlots<vbf_Loose2x4Feature>("vbf_Loose2x4Feature");
  expectFeatureSlots<vbf_L04Dns2x2Ftr>("vbf_L04Dns2x2Ftr");
  expectFeatureSlots<vbf_CoverFeature>("vbf_CoverFeature");
  expectFeatureSlots<vbf_I04Dns2x2Ftr>("vbf_I04Dns2x2Ftr");
  expectFeatureSlots<vbf_I04Tld2x4Ftr>("vbf_I04Tld2x4Ftr");
  expectFeatureSlots<vbf_I04Dns2x4Ftr>("vbf_I04Dns2x4Ftr");
  expectFeatureSlots<vbf_L01Tld2x4Ftr>("vbf_L01Tld2x4Ftr");
  expectFeatureSlots<vbf_L01Dns2x4Ftr>("vbf_L01Dns2x4Ftr");
  expectFeatureSlots<vbf_L04Dns2x4Ftr>("vbf_L04Dns2x4Ftr");
  expectFeatureSlots<vbf_W16Dns3x3Ftr>("vbf_W16Dns3x3Ftr");
  expectFeatureSlots<vbf_L04Dns3x3Ftr>("vbf_L04Dns3x3Ftr");
  expectFeatureSlots<vbf_L06Dns3x3Ftr>("vbf_L06Dns3x3Ftr");
  expectFeatureSlots<vbf_W16Dns4x4Ftr>("vbf_W16Dns4x4Ftr");
  expectFeatureSlots<vbf_L06Dns4x4Ftr>("vbf_L06Dns4x4Ftr");
  expectFeatureSlots<vbf_L06DnsNx4x4Ftr>("vbf_L06DnsNx4x4Ftr");
  expectFeatureSlots<vbf_L04Tld2x4Ftr>("vbf_L04Tld2x4Ftr");
}

TEST_F(BitFeatureLibTest, BitCountTableIsThePopulationCount) {
  // The table is indexed by a byte value, so these 256 entries are its whole range.
  for (uint32 i = 0; i < 256; ++i) EXPECT_EQ(std::popcount(i), vbf_bitCountTable[i]) << i;
  EXPECT_EQ(32u, vbf_bitCount(0xffffffffu));
  // The bytes 80, 00, f0 and f1 hold 1, 0, 4 and 5 bits, 10 in all. As their counts differ, a byte
  // taken twice in place of another gives a wrong sum.
  EXPECT_EQ(10u, vbf_bitCount(0x8000f0f1u));
}

TEST_F(BitFeatureLibTest, FeaturesCompareAsAFamilyAndCheckTheirClass) {
  vbf_CoverFeature cover;
  // Makes this feature differ from a default one, so the equalities below show that contents do
  // not count, and the last check can tell whether a refused assignment changed anything.
  cover.patchWidthE = 3;
  vbf_FullFeature full;
  vbf_BitParam param;
  EXPECT_TRUE(cover == full);
  EXPECT_TRUE(full == vbf_CoverFeature());
  // The cast selects the comparison with a general object, which has to find out the class at run
  // time; a parameter object is outside the feature family.
  EXPECT_FALSE(cover == static_cast<const ebs_Object&>(param));
  // Assignment through the base reference compiles for any object, so the class is checked at run
  // time. Equality within the family does not make two features assignable.
  EXPECT_EQ(err("ebs_Object& vbf_CoverFeature::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vbf_FullFeature&' into 'vbf_CoverFeature&'"),
            errorOf([&] { cover = static_cast<const ebs_Object&>(full); }));
  // The refusal must come before any member is touched.
  EXPECT_EQ(3, cover.patchWidthE);
}

// Checks the text form and its defaults, a round trip in both forms, the older form in both, and
// the refusal of a later version.
TEST_F(BitFeatureLibTest, BitParamFormsAndComparison) {
  vbf_BitParam param;
  EXPECT_EQ("vbf_BitParam 1.01\nouter radius = 1\ninner radius = 0\n", formOf(param));
  EXPECT_FALSE(param == static_cast<const ebs_Object&>(vbf_FullFeature()));
  // A negative outer radius and an inner one larger than it: reading and writing carry the values
  // as they are, without a range check.
  param.outerRadiusE = -3;
  param.innerRadiusE = 7;
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vbf_BitParam back;
    vbf_test::readFrom(back, formOf(param, type), type);
    EXPECT_TRUE(back == param);
  }
  // The old form held the outer radius alone; the inner one keeps its value.
  vbf_BitParam old;
  // The reader has to go by the version, since the label and the number of fields both differ from
  // the current form.
  vbf_test::readFrom(old, "vbf_BitParam 1.00\nradius = 4\n");
  EXPECT_EQ(4, old.outerRadiusE);
  EXPECT_EQ(0, old.innerRadiusE);
  // Builds the old binary form from the current one: the last 12 bytes, the version and the two
  // radii as int32, are cut off, and 8 bytes with version 100 (for 1.00) and the single radius 4
  // take their place. What precedes them is kept unchanged.
  std::string binary = formOf(vbf_BitParam(), esm_IO_BINARY);
  binary = binary.substr(0, binary.size() - 12);
  const int32 oldForm[2] = {100, 4};
  binary.append(reinterpret_cast<const char*>(oldForm), sizeof oldForm);
  vbf_BitParam oldBinary;
  vbf_test::readFrom(oldBinary, binary, esm_IO_BINARY);
  EXPECT_EQ(4, oldBinary.outerRadiusE);
  EXPECT_EQ(0, oldBinary.innerRadiusE);
  // 1.02 is one step above the 1.01 that is written today, with otherwise readable fields, so the
  // version alone causes the refusal. Only the word \"newer\" is required of the message.
  EXPECT_NE(std::string::npos, errorOf([] {
                                 vbf_BitParam p;
                                 vbf_test::readFrom(p, "vbf_BitParam 1.02\nouter radius = 1\ninner radius = 0\n");
                               }).find("newer"));
}

}  // namespace
