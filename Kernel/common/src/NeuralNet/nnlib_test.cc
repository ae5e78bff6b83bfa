// The neural-net class table position by position, the create function's
// refusals, the once-only init and the sample access of enn_getElement over
// the four collection classes.
#include "Kernel/common/src/NeuralNet/nnlib.h"

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/floatarrarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/NeuralNet/testing/nn_test_util.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"

namespace {

using enn_test::err;
using enn_test::errorOf;

// Expected record of one class. The abstract flag is tested in one direction only: an object that
// does get created must come from a row with false, while a null creator passes for either value
// as long as the refusal text matches.
struct Row {
  const char* name;
  const char* base;  // nullptr: no registered base
  bool abstract;
};

// The index is the class's position, so row 5 stands for id 0xd005; a new class needs its row at
// the same place as in the library's table. enn_NoClass names itself as base there, yet is
// expected to end up with a null base.
const Row kRows[14] = {
    {"enn_NoClass", nullptr, true},
    {"enn_Node", "enn_Net", true},
    {"enn_Layer", "ebs_Object", true},
    {"enn_Net", "ebs_Object", true},
    {"enn_LearnParam", "ebs_Object", true},
    {"enn_MlpNode", "enn_Node", false},
    {"enn_MlpLayer", "enn_Layer", false},
    {"enn_MlpNet", "enn_Net", false},
    {"enn_MlpLearnParam", "enn_LearnParam", false},
    {"enn_FastMlpNet", "enn_Net", false},
    {"enn_TrainParam", "ebs_Object", false},
    {"enn_ActivityScheme", "ebs_Object", false},
    {"enn_BoostedClassifier", "enn_Net", false},
    {"enn_AdaBoostParam", "ebs_Object", false},
};

std::string disabled(const char* nameA) {
  return err(std::string("ebs_Object* enn_create( uint32 classIdA ): creation of class '") + nameA +
         "' is disabled or not implemented");
}

// The fixture runs enn_init before the first test, which matters because base pointers are bound
// only by registration.
class NeuralNetLib : public enn_test::NeuralNetTest {};

TEST_F(NeuralNetLib, TableRecordsAndFactory) {
  ASSERT_EQ(14, enn_classCount());
  for (uint32 position = 0; position < 14; ++position) {
    const Row& row = kRows[position];
    uint32 id = 0xd000 + position;
    SCOPED_TRACE(row.name);
    const ebs_ClassId& record = enn_classIdOf(id);
    EXPECT_EQ(id, record.number);
    EXPECT_STREQ(row.name, record.name);
    if (row.base == nullptr) {
      EXPECT_EQ(nullptr, record.base);
    } else {
      // Stops the test here on a null base, which the next line would dereference.
      ASSERT_NE(nullptr, record.base);
      EXPECT_STREQ(row.base, record.base->name);
    }
    ebs_Object* created = nullptr;
    // When enn_create throws, the assignment never happens, so created stays null and selects the
    // refusal branch below.
    std::string error = errorOf([&] { created = enn_create(id); });
    if (created != nullptr) {
      EXPECT_FALSE(row.abstract);
      EXPECT_EQ(id, created->classId().number);
      // A fresh object starts with a count of 1 and no counted pointer holds it, so the test
      // deletes it itself.
      EXPECT_EQ(1, created->refCount);
      delete created;
    } else {
      // Classes still to come have a null creator and share the refusal.
      EXPECT_EQ(disabled(row.name), error);
    }
  }
  // 0xd00e is 53262, position 14 and thus the first one past the table. It gets the unregistered
  // message with the number, since there is no class name to report.
  EXPECT_EQ(err("ebs_Object* enn_create( uint32 classIdA ): cannot create class of type number '53262' class is not "
                "registred"),
            errorOf([] { enn_create(0xd00e); }));
  EXPECT_EQ(disabled("enn_Net"), errorOf([] { enn_create(0xd003); }));
  EXPECT_EQ(disabled("enn_NoClass"), errorOf([] { enn_create(0xd000); }));
  EXPECT_EQ(disabled("enn_LearnParam"), errorOf([] { enn_create(0xd004); }));
  // Only the exact numbers create.
  EXPECT_EQ(disabled("enn_TrainParam"), errorOf([] { enn_create(0x40d00a); }));
}

TEST_F(NeuralNetLib, RegistryFindsTheLibraryAfterInit) {
  enn_init();  // a second call does nothing
  const ebs_ClassId& node = ebs_classId("enn_Node");
  EXPECT_EQ(0xd001u, node.number);
  // Holds through the base link bound at registration, although enn_Node stands before enn_Net in
  // the table.
  EXPECT_TRUE(node.isA(enn_classIdOf(enn_CID_Net)));
  EXPECT_FALSE(enn_classIdOf(enn_CID_Layer).isA(enn_classIdOf(enn_CID_Net)));
  ebs_ObjectPtr param;
  param.create(ebs_classId("enn_TrainParam"));
  EXPECT_EQ(0xd00au, param->classId().number);
}

ebs_FloatArr sample(float firstA) {
  ebs_FloatArr arr;
  arr.size(2);
  arr[0] = firstA;
  arr[1] = -firstA;
  return arr;
}

// The cast is unchecked: the object passed must really be an ebs_FloatArr or derive from it.
float first(const ebs_Object& objectA) { return static_cast<const ebs_FloatArr&>(objectA)[0]; }

TEST_F(NeuralNetLib, GetElementOverTheFourCollections) {
  ebs_ObjectList list;
  for (int i = 0; i < 5; ++i) list.pushBack(sample(static_cast<float>(i)));
  // Out of order on the list's own cursor.
  for (int32 index : {4, 1, 3}) EXPECT_EQ(static_cast<float>(index), first(enn_getElement(list, index)));
  EXPECT_EQ(5, enn_elementCount(list));

  // The offsets 10 and 20 keep the collections' values apart: index 2 gives 12 here and 22 below.
  ebs_ObjectArr arr;
  arr.size(3);
  for (int32 i = 0; i < 3; ++i) arr.set(i, sample(10.0f + static_cast<float>(i)));
  EXPECT_EQ(12.0f, first(enn_getElement(arr, 2)));

  ebs_FloatArrArr arrArr;
  arrArr.size(3);
  for (int32 i = 0; i < 3; ++i) arrArr[i] = sample(20.0f + static_cast<float>(i));
  EXPECT_EQ(22.0f, first(enn_getElement(arrArr, 2)));
  // Equal addresses show that the stored element itself is returned, not a copy.
  EXPECT_EQ(&arrArr[2], &enn_getElement(arrArr, 2));

  ets_FloatVecArr vecArr(2);
  vecArr[1].size(1);
  vecArr[1][0] = 7.5f;
  EXPECT_EQ(7.5f, first(enn_getElement(vecArr, 1)));
}

TEST_F(NeuralNetLib, GetElementRefusals) {
  const std::string sig = "const ebs_Object& enn_getElement( const ebs_Object& arrA, int32 indexA ):\n";
  ebs_FloatArr plain = sample(1);
  // The class is checked before the index, so even index 0 reports the type.
  EXPECT_EQ(err(sig + "arrA (ebs_FloatArr) is not a recognized array type"), errorOf([&] { enn_getElement(plain, 0); }));
  ebs_FloatArrArr arrArr;
  arrArr.size(3);
  // The nearest invalid indices on either side of 0 to 2.
  for (int32 index : {-1, 3}) {
    EXPECT_EQ(err(sig + "indexA " + std::to_string(index) + " out of range [0, 3)"),
              errorOf([&] { enn_getElement(arrArr, index); }));
  }
  // With a count of 0 the range admits no index, so 0 is refused before the list's cursor is
  // touched.
  ebs_ObjectList empty;
  EXPECT_EQ(err(sig + "indexA 0 out of range [0, 0)"), errorOf([&] { enn_getElement(empty, 0); }));
}

}  // namespace
