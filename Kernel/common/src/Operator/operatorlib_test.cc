// The class table row by row, creation by class id and its refusals, the
// base chains once registered, and the members every operator class shares
// (checked assignment, clone, the version in the stored head).
#include "Kernel/common/src/Operator/operatorlib.h"

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Operator/logitsclop.h"
#include "Kernel/common/src/Operator/powermaps.h"
#include "Kernel/common/src/Operator/scriptsclop.h"
#include "Kernel/common/src/Operator/testing/op_test_util.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

using vop_test::err;
using vop_test::errorOf;

// The fixture's base has the classes registered before a test body runs, as the tests look classes
// up by name without preparing anything beyond it.
class OperatorLib : public vop_test::OperatorTest {};

// Index is the class's position in the table, so a name's full id is 0x42c000 plus its index; the
// order must match the table's rows. For example, index 6 is vop_LogitSclOp, id 0x42c006.
const char* const kNames[] = {
    "vop_NoClass",        "vop_VecMapArrChnVecMap", "vop_SubVecMap",        "vop_CubVecMap",
    "vop_SquVecMap",      "vop_LinInterpSclOp",     "vop_LogitSclOp",       "vop_VecMapPrlArrVecMap",
    "vop_PrjVecMap",      "vop_L2NormVecMap",       "vop_PairAvgVecMap",    "vop_AddVecMap",
    "vop_ScaleVecMap",    "vop_IdentityVecMap",     "vop_Fd2AbsVecMap",     "vop_Fourier32ImgVecMap",
    "vop_EigenShapeMap",  "vop_ScriptSclOp",        "vop_LinSclMap",        "vop_SclMapSclOpChnSclMap",
};

TEST_F(OperatorLib, TableRowsAndCreation) {
  vop_init();  // a second call changes nothing and raises nothing
  ASSERT_EQ(20, vop_classCount());
  for (uint32 i = 0; i < 20; ++i) {
    SCOPED_TRACE(kNames[i]);
    const ebs_ClassId& cid = vop_classIdOf(0x42c000 + i);
    EXPECT_EQ(0x42c000 + i, cid.number);
    EXPECT_STREQ(kNames[i], cid.name);
    // Compares addresses, not contents: looking a class up by name must lead to the library's own
    // table record, which the registration shares rather than duplicates.
    EXPECT_EQ(&cid, &ebs_classId(kNames[i]));
    // Row 0 has a record but a null creator, so its refusal is checked on its own after the loop.
    if (i == 0) continue;
    ebs_Object* object = nullptr;
    // A throw leaves object null, which is how the code below tells a refusal from a creation.
    std::string error = errorOf([&] { object = vop_create(0x42c000 + i); });
    if (object == nullptr) {
      // Classes still without code are refused by the library for now.
      EXPECT_EQ(err("ebs_Object* vop_create( uint32 classIdA ): creation of class '") + kNames[i] +
                    "' is disabled or not implemented",
                error);
      continue;
    }
    EXPECT_EQ(0x42c000 + i, object->classId().number);
    // Checked before held takes the pointer, as a new object must start with exactly one reference
    // for adopt to take over.
    EXPECT_EQ(1, object->refCount);
    ebs_ObjectPtr held;
    held.adopt(object);
    // The clone must be a separate object of the same concrete class, although it is made through
    // a base pointer.
    ebs_ObjectPtr copy = held->clone();
    EXPECT_NE(held.get(), copy.get());
    EXPECT_EQ(0x42c000 + i, copy->classId().number);
  }
  // The delete matters only if creation wrongly succeeds; it then releases the object instead of
  // leaking it.
  EXPECT_EQ(err("ebs_Object* vop_create( uint32 classIdA ): creation of class 'vop_NoClass' is disabled or not "
                "implemented"),
            errorOf([] { delete vop_create(vop_CID_NoClass); }));
  // 0x42c014 is 4374548 in decimal. Its position bits give 20, one past the last row (19), so
  // there is no class name to report and the message carries the number.
  EXPECT_EQ(err("ebs_Object* vop_create( uint32 classIdA ): cannot create class of type number '4374548' class is "
                "not registred"),
            errorOf([] { delete vop_create(0x42c014); }));
  // A foreign id with a small class number names this library's row.
  EXPECT_EQ(err("ebs_Object* vop_create( uint32 classIdA ): creation of class 'vop_LogitSclOp' is disabled or not "
                "implemented"),
            errorOf([] { delete vop_create(0xc006); }));
}

TEST_F(OperatorLib, BasesResolveAcrossLibraries) {
  struct Row {
    uint32 id;
    const char* base;
  };
  // One row for each distinct base class in the table, covering the tensor, image and graph
  // libraries.
  const Row rows[] = {{vop_CID_SubVecMap, "ets_VectorMap"},        {vop_CID_LogitSclOp, "ets_ScalarOperator"},
                      {vop_CID_Fourier32ImgVecMap, "eim_ImageVecMap"}, {vop_CID_EigenShapeMap, "egp_SpatialMap"},
                      {vop_CID_LinSclMap, "ets_ScalarMap"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.base);
    const ebs_ClassId& cid = vop_classIdOf(row.id);
    // Fatal on failure because the next line dereferences base, which is resolved from its name at
    // registration.
    ASSERT_NE(nullptr, cid.base);
    EXPECT_STREQ(row.base, cid.base->name);
    EXPECT_TRUE(cid.isA(ebs_classId("ebs_Object")));
  }
  // The table's row 0 names itself as its base; once registered it has no base at all.
  EXPECT_EQ(nullptr, vop_classIdOf(vop_CID_NoClass).base);
  EXPECT_TRUE(vop_classIdOf(vop_CID_Fourier32ImgVecMap).isA(ebs_classId("eim_ImageVecMap")));
  // An image map shares the ebs_Object root but is not a vector map, so code that accepts
  // ets_VectorMap must not take it.
  EXPECT_FALSE(vop_classIdOf(vop_CID_Fourier32ImgVecMap).isA(ebs_classId("ets_VectorMap")));
}

TEST_F(OperatorLib, CheckedAssignmentRefusesSiblingsButEqualityHoldsInTheFamily) {
  vop_SquVecMap squ;
  // The cast picks the overload taking ebs_Object, which checks the class at run time.
  EXPECT_EQ(err("ebs_Object& vop_SquVecMap::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vop_CubVecMap&' into 'vop_SquVecMap&'"),
            errorOf([&] { static_cast<ebs_Object&>(squ) = vop_CubVecMap(); }));
  // Equality, unlike assignment, accepts a sibling class here and finds the two equal.
  EXPECT_TRUE(squ == vop_CubVecMap());
  vop_LogitSclOp logit(2, 3, 4, 5);
  vop_ScriptSclOp script("x*x");
  EXPECT_EQ(err("ebs_Object& vop_LogitSclOp::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vop_ScriptSclOp&' into 'vop_LogitSclOp&'"),
            errorOf([&] { static_cast<ebs_Object&>(logit) = script; }));
  // The first constructor argument is still in place, so the refused assignment changed nothing.
  EXPECT_EQ(2.0f, logit.factor());
  EXPECT_TRUE(logit == script);
  // The base's assignment forwards to the checked one.
  EXPECT_NE("(no error)", errorOf([&] { static_cast<ets_ScalarOperator&>(logit) = script; }));
}

TEST_F(OperatorLib, StoredVersionUpToTheClassOwn) {
  // A class without fields is its class line alone.
  EXPECT_EQ("vop_CubVecMap 1.00\n", vop_test::formOf(vop_CubVecMap()));
  vop_CubVecMap cub;
  // The version is kept as hundredths, so 0.50 reads as 50 and is accepted by a class at 100,
  // while 1.01 reads as 101 and is refused.
  EXPECT_EQ("(no error)", errorOf([&] { cub.readFromString("vop_CubVecMap 0.50\n"); }));
  EXPECT_NE("(no error)", errorOf([&] { cub.readFromString("vop_CubVecMap 1.01\n"); }));
  vop_LogitSclOp logit;
  EXPECT_EQ("(no error)", errorOf([&] { logit.readFromString("vop_LogitSclOp 0.50\nfactor = 3\n"); }));
  EXPECT_EQ(3.0f, logit.factor());
  // The error comes from reading the head, before any field is asked for, so the form needs no
  // more than its class line.
  EXPECT_EQ(err("int32 ebs_version( ebs_InStream& inA, const ebs_ClassId& cidA, int32 versionA ):\nreading stream "
                "data into class 'vop_LogitSclOp'\nversion number '101' of stream data is newer than version number "
                "'100' of class"),
            errorOf([&] { logit.readFromString("vop_LogitSclOp 1.01\n"); }));
}

}  // namespace
