#include "Kernel/common/src/VisualCue/visualcuelib.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/VisualCue/cue.h"
#include "Kernel/common/src/VisualCue/testing/vc_test_util.h"

namespace {

using evc_test::err;
using evc_test::errorOf;

class VisualCueLib : public evc_test::VisualCueTest {};

TEST_F(VisualCueLib, TableRowsAndBases) {
  struct Row {
    uint32 id;
    const char* name;
    const char* base;
  };
  const Row rows[] = {
      {0x15000, "evc_NoClass", nullptr},
      {0x15001, "evc_Cue", "ebs_Object"},
      {0x15002, "evc_CueImage", "evc_Cue"},
      {0x15003, "evc_Trafo", "ebs_Object"},
      {0x15004, "evc_Relator", "ebs_Object"},
      {0x15005, "evc_CueCollection", "evc_Cue"},
      {0x15006, "evc_CueGraph", "evc_Cue"},
      {0x15007, "evc_CueArr", "evc_CueCollection"},
      {0x15008, "evc_GraphImageRelator", "evc_Relator"},
      {0x15009, "evc_IdCue", "evc_Cue"},
      {0x1500a, "evc_CueCollectionRelator", "evc_Relator"},
      {0x1500b, "evc_DispSimRelator", "evc_Relator"},
      {0x1500c, "evc_Integrator", "ebs_Object"},
      {0x1500d, "evc_GraphTrainParam", "ebs_Object"},
      {0x1500e, "evc_ScanDispGraphImageRelator", "evc_GraphImageRelator"},
      {0x1500f, "evc_FloatCue", "evc_Cue"},
      {0x15010, "evc_CompactCue", "evc_Cue"},
      {0x15011, "evc_CompactCueRelator", "evc_Relator"},
      {0x15012, "evc_ObjectCue", "evc_Cue"},
      {0x15013, "evc_ArrRelator", "ebs_Object"},
      {0x15014, "evc_ExtCue", "evc_Cue"},
      {0x15015, "evc_ExtRelator", "evc_Relator"},
      {0x15016, "evc_Clusterer", "ebs_Object"},
      {0x15017, "evc_ClusterRelator", "ebs_Object"},
      {0x15018, "evc_Searcher", "ebs_Object"},
      {0x15019, "evc_PreCue", "eim_PreImage"},
      {0x1501a, "evc_PreCueCreator", "ebs_Object"},
  };
  ASSERT_EQ(evc_classCount(), static_cast<int32>(std::size(rows)));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ebs_ClassId& cid = evc_classIdOf(row.id);
    EXPECT_EQ(cid.number, row.id);
    EXPECT_STREQ(cid.name, row.name);
    EXPECT_EQ(ebs_ClassId(row.name).number, row.id);
    if (row.base != nullptr) {
      ASSERT_NE(cid.base, nullptr);
      EXPECT_STREQ(cid.base->name, row.base);
    }
  }
}

TEST_F(VisualCueLib, CreateRefusesAbstractAndUnknownIds) {
  const char kDisabled[] =
      "ebs_Object* evc_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented";
  struct Case {
    uint32 id;
    const char* named;
  };
  for (const Case& c : {Case{0x15001, "evc_Cue"}, Case{0x1501a, "evc_PreCueCreator"}, Case{0x15000, "evc_NoClass"},
                        Case{0x15005, "evc_CueCollection"}, Case{0x25004, "evc_Relator"}}) {
    SCOPED_TRACE(c.named);
    char expected[256];
    snprintf(expected, sizeof expected, kDisabled, c.named);
    EXPECT_EQ(errorOf([&] { delete evc_create(c.id); }), err(expected));
  }
  EXPECT_EQ(errorOf([] { delete evc_create(0x1501b); }),
            err("ebs_Object* evc_create( uint32 classIdA ): cannot create class of type number '86043' class is not "
                "registred"));
}

TEST_F(VisualCueLib, CreatesARelatorThroughTheRegistry) {
  ebs_ObjectPtr object;
  object.create(evc_classIdOf(evc_CID_Relator));
  ASSERT_FALSE(object.isNull());
  EXPECT_EQ(object->classId().number, evc_CID_Relator);
  EXPECT_TRUE(object->isA(evc_classIdOf(evc_CID_Relator)));
}

TEST_F(VisualCueLib, InitTwiceChangesNothing) {
  const ebs_ClassId* before = evc_classIdOf(evc_CID_CueArr).base;
  evc_registerClasses();
  evc_init();
  EXPECT_EQ(evc_classIdOf(evc_CID_CueArr).base, before);
}

}  // namespace
