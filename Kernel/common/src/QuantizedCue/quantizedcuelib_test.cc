// The class table, vqc_create's creations and refusals, and the once-only
// init and registration.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/QuantizedCue/quantizer.h"
#include "Kernel/common/src/QuantizedCue/testing/vqc_test_util.h"

namespace {

using vqc_test::errorOf;

class QuantizedCueLib : public vqc_test::QuantizedCueTest {};

// Pins each row to its position: a row inserted, dropped or moved changes the number or name
// expected at k.
TEST_F(QuantizedCueLib, TableRowsAndBases) {
  EXPECT_EQ(16, vqc_classCount());
  const char* const names[16][2] = {
      {"vqc_NoClass", "vqc_NoClass"},         {"vqc_Converter", "epi_Module"},
      {"vqc_Cue", "evc_Cue"},                 {"vqc_Relator", "evc_Relator"},
      {"vqc_Quantizer", "ebs_Object"},        {"vqc_VecMapArrChnVecMap", "ets_VectorMap"},
      {"vqc_VecMapPrlArrVecMap", "ets_VectorMap"}, {"vqc_SubVecMap", "ets_VectorMap"},
      {"vqc_PrjVecMap", "ets_VectorMap"},     {"vqc_L2NormVecMap", "ets_VectorMap"},
      {"vqc_PairAvgVecMap", "ets_VectorMap"}, {"vqc_AddVecMap", "ets_VectorMap"},
      {"vqc_ScaleVecMap", "ets_VectorMap"},   {"vqc_IdentityVecMap", "ets_VectorMap"},
      {"vqc_Fd2AbsVecMap", "ets_VectorMap"},  {"vqc_CueCreator", "vcv_CueCreator"},
  };
  for (uint32 k = 0; k < 16; ++k) {
    const ebs_ClassId& record = vqc_classIdOf(0x423000 + k);
    EXPECT_EQ(0x423000 + k, record.number);
    EXPECT_STREQ(names[k][0], record.name);
    EXPECT_STREQ(names[k][1], record.baseName);
    // The registry resolved every base by name and finds the record by name.
    if (k > 0) {
      // Looks the base up by name, so this also depends on the libraries that vqc_init starts
      // before registering. Row 0 is left out because it names itself as its base.
      EXPECT_TRUE(record.isA(ebs_ClassId(names[k][1]))) << names[k][0];
      EXPECT_EQ(record.number, ebs_ClassId(names[k][0]).number);
    }
  }
  EXPECT_EQ(nullptr, vqc_classIdOf(vqc_CID_NoClass).base);
}

// Goes through ebs_ObjectPtr::create with a table record rather than calling vqc_create directly.
TEST_F(QuantizedCueLib, CreatesByClassIdWithDefaults) {
  ebs_ObjectPtr cue;
  cue.create(vqc_classIdOf(vqc_CID_Cue));
  // A cast to a reference throws std::bad_cast on a mismatch, so a creator placed in the wrong row
  // fails here.
  const vqc_Cue& c = dynamic_cast<const vqc_Cue&>(*cue);
  EXPECT_EQ(vqc_CID_Cue, c.classId().number);
  EXPECT_EQ(0, c.sizeE);
  EXPECT_EQ(1.0f, c.invNormE);
  ebs_ObjectPtr relator;
  relator.create(vqc_classIdOf(vqc_CID_Relator));
  const vqc_Relator& r = dynamic_cast<const vqc_Relator&>(*relator);
  // Creation does not run init, which would raise because the new relator holds no data set yet.
  EXPECT_FALSE(r.isInitialized());
  // With -1 the relator skips its check for one particular cue format id.
  EXPECT_EQ(-1, r.cueFormatIdE);
  EXPECT_EQ(0.98f, r.imageStampThrE);
  EXPECT_EQ(1.0f, r.imageStampFactorE);
  ebs_ObjectPtr quantizer;
  quantizer.create(vqc_classIdOf(vqc_CID_Quantizer));
  // Zero lies outside the 1..31 that map accepts, so a created quantiser needs its exponent set
  // before use.
  EXPECT_EQ(0, dynamic_cast<const vqc_Quantizer&>(*quantizer).qtmExpE);
}

// The cases take different ways through vqc_create: 0x423000 fails the range test and masks to row
// 0, 0x42b002 masks to row 2, and 0x423010 masks to 16, beyond the table, so the message carries
// the number in decimal.
TEST_F(QuantizedCueLib, RefusesWithTheTableName) {
  const std::string disabled = "ebs_Object* vqc_create( uint32 classIdA ): creation of class '";
  const struct {
    uint32 id;
    std::string message;
  } cases[] = {
      {0x423000, disabled + "vqc_NoClass' is disabled or not implemented"},
      // Outside the library, positions 0 to 15 still name their row.
      {0x42b002, disabled + "vqc_Cue' is disabled or not implemented"},
      {0x423010,
       "ebs_Object* vqc_create( uint32 classIdA ): cannot create class of type number '4337680' class is not "
       "registred"},
  };
  // The delete matters only if a refusal does not happen: the object is then freed and the
  // comparison fails.
  for (const auto& c : cases) EXPECT_EQ(c.message, errorOf([&] { delete vqc_create(c.id); })) << c.id;
}

TEST_F(QuantizedCueLib, InitRunsOnce) {
  // Already initialised by the fixture: a second registration would raise
  // the registry's "registered twice".
  vqc_init();
  // Called directly because the repeated vqc_init returns on its own flag and never gets as far as
  // the registration flag.
  vqc_registerClasses();
  EXPECT_EQ(vqc_CID_Relator, ebs_ClassId("vqc_Relator").number);
}

}  // namespace
