/*
 * Checks the class table, creation by number and the choice of transform, including the exact
 * wording of the errors. Calls that may throw run in a lambda under errorOf, whose text is
 * compared with the expected message.
 */
#include "Kernel/common/src/GaborCue/gaborcuelib.h"

#include <gtest/gtest.h>

#include "Kernel/common/src/GaborCue/aphcue.h"
#include "Kernel/common/src/GaborCue/testing/gc_test_util.h"
#include "Kernel/common/src/VisualCue/cue.h"

namespace {

using egc_test::err;
using egc_test::errorOf;

class GaborCueLibTest : public egc_test::GaborCueTest {};

TEST_F(GaborCueLibTest, TableAndRegistration) {
  egc_init();  // a second call registers nothing more
  EXPECT_EQ(35, egc_classCount());
  // This is the last row, so finding it by number shows that the registration reached the end of
  // the table.
  EXPECT_STREQ("egc_APhReducedCueArr", ebs_classIdByNumber(0x16022).name);
  EXPECT_TRUE(egc_classIdOf(egc_CID_APhBunchCue).isA(egc_classIdOf(egc_CID_APhHomCueArr)));
  EXPECT_TRUE(egc_classIdOf(egc_CID_APhCue).isA(evc_classIdOf(evc_CID_Cue)));
  EXPECT_TRUE(egc_classIdOf(egc_CID_NetGraphTrainParam).isA(evc_classIdOf(evc_CID_GraphTrainParam)));
  // Position 0xfff lies past the 35 rows and falls back to row 0.
  EXPECT_STREQ("egc_NoClass", egc_classIdOf(0x16fff).name);
}

TEST_F(GaborCueLibTest, CreateByNumber) {
  ebs_ObjectPtr jet;
  jet.create(ebs_classIdByNumber(egc_CID_APhCue));
  EXPECT_EQ(0, static_cast<egc_APhCue&>(*jet).size());
  // Two refusals with different texts: 0x16000 has a row but no creator, while 0x16023, decimal
  // 90147, is the first number past the table.
  EXPECT_EQ(err("ebs_Object* egc_create( uint32 classIdA ): creation of class 'egc_NoClass' is disabled or not "
                "implemented"),
            errorOf([] { delete egc_create(0x16000); }));
  EXPECT_EQ(err("ebs_Object* egc_create( uint32 classIdA ): cannot create class of type number '90147' class is not "
                "registred"),
            errorOf([] { delete egc_create(0x16023); }));
}

TEST_F(GaborCueLibTest, TransformFactory) {
  egc_GaborParam p = egc_test::family5x8();
  // evc_Cue is a base of the jet classes, not derived from either, so both isA tests fail and no
  // transform is created.
  EXPECT_EQ(err("ebs_ObjectPtr egc_createTrafo( const ebs_ClassId& cueCidA, const egc_GaborParam& gaborParamA, int32 "
                "precisionA ): cannot create trfo object for cue 'evc_Cue' "),
            errorOf([&] { egc_createTrafo(evc_classIdOf(evc_CID_Cue), p, 1); }));
  // Each jet class and precision names its transform; classes whose code is
  // not in yet are refused by the factory's create.
  struct Row {
    uint32 cue;
    int32 precision;
    const char* trafo;
  } rows[] = {
      {egc_CID_APhCue, 0, "egc_APhPyrTrf"}, {egc_CID_APhCue, 1, "egc_APhHomTrf"},
      {egc_CID_APhCue, 5, "egc_APhSpcTrf"}, {egc_CID_APhCue, -1, "egc_APhSpcTrf"},
      {egc_CID_AbsCue, 0, "egc_AbsPyrTrf"}, {egc_CID_AbsCue, 1, "egc_AbsHomTrf"},
      {egc_CID_AbsCue, 2, "egc_AbsPyrTrf"}, {egc_CID_AbsCue, 3, "egc_APhSpcTrf"},
  };
  // Precision 2 shares the pyramid's name with 0 for amplitude jets, so these rows do not tell the
  // sub-pixel flag apart.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.trafo);
    std::string message;
    ebs_ObjectPtr trafo;
    message = errorOf([&] { trafo = egc_createTrafo(egc_classIdOf(row.cue), p, row.precision); });
    // Either outcome passes, as long as the object made or the refusal names the transform in the
    // row.
    if (message == "(no error)") {
      EXPECT_STREQ(row.trafo, trafo->classId().name);
    } else {
      EXPECT_EQ(err(std::string("ebs_Object* egc_create( uint32 classIdA ): creation of class '") + row.trafo +
                    "' is disabled or not implemented"),
                message);
    }
  }
}

}  // namespace
