// The key-sorted sets: two runs (block and tail) and their merging, lookups,
// removal, typed readers and the stored, keyed and interpreted text forms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boolobj.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectiset.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/test_util.h"

namespace {

using fa_test::bytesOf;
using fa_test::errorOf;

class KeyedSets : public testing::Test {
 protected:
  static void SetUpTestSuite() { ebs_init(); }
};

void readText(ebs_Object& objectA, const std::string& textA) {
  esm_InMemStream in(textA.data(), static_cast<int64>(textA.size()), esm_IO_ASCII);
  objectA.read(in);
}

std::string keys(const ebs_ObjectISet& setA) {
  std::string text;
  for (int32 i = 0; i < setA.size(); ++i) text += std::to_string(setA.key(i)) + (i + 1 == setA.blockSizeE ? "|" : " ");
  return text;
}

TEST_F(KeyedSets, TailSiftsAndMergesAtTheFillSize) {
  ebs_ObjectISet set;
  EXPECT_EQ("ebs_ObjectISet 1.00\nfill merge size = 1024\nblock size =    0\nsize =          0\n", fa_test::formOf(set));
  for (int64 k : {5, 3, 9}) set.set(k);
  EXPECT_EQ("3 5 9 ", keys(set));
  EXPECT_EQ(0, set.blockSizeE);
  ebs_ObjectISet big;
  for (int64 k = 1023; k >= 0; --k) big.set(k * 2);
  EXPECT_EQ(1024, big.blockSizeE);  // the 1024th key merged
  big.set(1);
  EXPECT_EQ(1024, big.blockSizeE);
  EXPECT_EQ(1, big.index(1) - big.blockSizeE + 1);
  EXPECT_EQ(0, big.index(0));

  ebs_ObjectISet split;
  split.set(1);
  split.set(4);
  split.mergeBlocks();
  split.set(3);
  split.set(2);
  EXPECT_EQ("1 4|2 3 ", keys(split));
  EXPECT_EQ(3, split.index(3));
  split.remove(4);  // from the block
  EXPECT_EQ("1|2 3 ", keys(split));
  split.remove(12);
  split.mergeBlocks();
  EXPECT_EQ("1 2 3|", keys(split));

  ebs_ObjectISet every;
  every.fillMergeSizeE = 0;
  for (int64 k : {3, 1, 2}) every.set(k);
  EXPECT_EQ("1 2 3|", keys(every));
}

TEST_F(KeyedSets, ValuesLookupsAndAssignments) {
  ebs_ObjectISet set;
  ebs_Object& held = set.set(2, ebs_IntObj(7));
  EXPECT_EQ(&held, &set.set(2, ebs_IntObj(8)));  // same class: assigned in place
  EXPECT_EQ(8, set.toInt32(2));
  set.set(2, ebs_DoubleObj(-2.7));
  EXPECT_EQ(-2, set.toInt32(2));
  EXPECT_EQ(-2, set.toInt64(2));
  EXPECT_EQ("ert_Error bool ebs_ObjectISet::toBool( int64 idA ) const:\ncannot convert 'ebs_DoubleObj' to bool",
            errorOf([&] { set.toBool(2); }));
  set.set(3, ebs_Int64Obj((int64(1) << 32) + 5));
  EXPECT_EQ(5, set.toInt32(3));
  EXPECT_TRUE(set.toBool(3));
  set.set(4, ebs_FloatObj(1e20f));
  EXPECT_EQ(2147483647, set.toInt32(4));  // saturated
  set.set(5, ebs_BoolObj(true));
  EXPECT_EQ("ert_Error float ebs_ObjectISet::indexedToFloat( int32 indexA ) const:\ncannot convert 'ebs_BoolObj' to "
            "float",
            errorOf([&] { set.indexedToFloat(set.index(5)); }));
  EXPECT_EQ("ert_Error const ebs_ObjectRef& ebs_ObjectISet::objectRef( int64 idA ) const:\n'12' is not contained",
            errorOf([&] { set.toDouble(12); }));
  set.set(6);
  EXPECT_NE(std::string::npos, errorOf([&] { set.toDouble(6); }).find("holds no object"));
  EXPECT_EQ(ert_String("ert_RangeError int32 ebs_ObjectISet::indexedToInt32( int32 indexA ) const:\nindexA = 9 is out "
                       "of range [0, 5)"),
            ert_String(errorOf([&] { set.indexedToInt32(9); }).c_str()));

  ebs_ObjectISet copy(set);
  EXPECT_TRUE(copy == set);
  EXPECT_EQ(copy.size(), copy.blockSizeE);
  EXPECT_NE(&copy.objectRef(2).object(ebs_basicClassId(ebs_CID_Object)), &set.objectRef(2).object(ebs_basicClassId(ebs_CID_Object)));
  ebs_ObjectISet shared;
  shared.share(set);
  EXPECT_EQ(set.objectRef(3).get(), shared.objectRef(3).get());
  ebs_ObjectISet other;
  other.set(2, ebs_IntObj(1));
  EXPECT_FALSE(other == set);
  ert_TmplArr<int64> wanted;
  wanted.size(2);
  wanted[0] = 3;
  wanted[1] = 99;
  other.subSet(set, wanted);
  ASSERT_EQ(1, other.size());
  EXPECT_EQ(3, other.key(0));
  other.copy(set);  // the typed assignment
  EXPECT_TRUE(other == set);
  EXPECT_NE(std::string::npos, errorOf([&] { other.grow(); }).find("not available for ebs_ObjectISet"));
  EXPECT_NE(std::string::npos, errorOf([&] { other.pushBack(ebs_IntObj(1)); }).find("not available"));
  EXPECT_EQ("ert_Error ebs_Object& ebs_ObjectISet::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ebs_ObjectArr&' into 'ebs_ObjectISet&'",
            errorOf([&] { other.operator=(static_cast<const ebs_Object&>(ebs_ObjectArr())); }));
}

TEST_F(KeyedSets, StoredAndKeyedForms) {
  ebs_ObjectISet empties;
  empties.set(7);
  empties.set(3);
  empties.mergeBlocks();
  EXPECT_EQ("ebs_ObjectISet 1.00\nfill merge size = 1024\nblock size =    2\nsize =          2\n3 = NULL\n7 = NULL\n",
            fa_test::formOf(empties));

  ebs_ObjectISet set;
  readText(set, "ebs_ObjectISet 1.00 block size = 2 size = 4\n1 = NULL 4 = NULL 2 = NULL 3 = NULL");
  EXPECT_EQ("1 2 3 4|", keys(set));
  readText(set, "ebs_ObjectISet 1.00 { 9 = ebs_IntObj 1 2 = NULL }");
  EXPECT_EQ("2 9|", keys(set));
  readText(set, "ebs_ObjectISet 1.00 5 = ebs_IntObj 1 end_of_list");
  EXPECT_EQ("5|", keys(set));
  readText(set, "ebs_ObjectISet 1.00 { }");
  EXPECT_EQ(0, set.size());

  readText(set,
           "ebs_ObjectISet 1.00\ninterpret\n{\n  #scan parameters\n  1 = 0.25\n  3 = true\n  4 = '1'\n"
           "  5 = { NULL , NULL, }\n  6 = false 7 = -3 8 = \\ebs_IntObj 2\n}");
  EXPECT_DOUBLE_EQ(0.25, set.toDouble(1));
  EXPECT_TRUE(set.toBool(3));
  EXPECT_DOUBLE_EQ(0.25, set.toDouble(4));
  EXPECT_NE(set.objectRef(4).get(), set.objectRef(1).get());
  EXPECT_EQ(2, static_cast<const ebs_ObjectList&>(set.objectRef(5).object(ebs_basicClassId(ebs_CID_ObjectList))).size());
  EXPECT_FALSE(set.toBool(6));
  EXPECT_EQ(-3, set.toInt32(7));
  EXPECT_EQ(2, set.toInt32(8));
  EXPECT_NE(std::string::npos, errorOf([&] { readText(set, "ebs_ObjectISet 1.00 interpret { 9 = tru }"); })
                                   .find("Could not detect class ID"));  // not "true": an object text

  struct Row {
    const char* text;
    const char* error;
  } rows[] = {
      {"ebs_ObjectISet 1.00 block size = 5 size = 4", "block size 5 outside 0 to 4"},
      {"ebs_ObjectISet 1.00 block size = 2 size = 2 2 = NULL 1 = NULL", "order error: idArrE[ 1 ] = 1, idArrE[ 0 ] = 2"},
      {"ebs_ObjectISet 1.00 block size = 0 size = -1", "outside 0 to -1"},
      {"ebs_ObjectISet 1.00 interpret 1 = 2", "Interpretable content must be enclosed in brackets '{ ... }'"},
      {"ebs_ObjectISet 1.00 interpret { 1 = '2' 2 = 3 }", "Identifier '2' was not defined."},
      {"ebs_ObjectISet 2.00 { }", "newer"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    ebs_ObjectISet failed = empties;
    std::string error = errorOf([&] { readText(failed, row.text); });
    EXPECT_NE(std::string::npos, error.find(row.error)) << error;
    EXPECT_EQ(0, failed.size());  // a failed read leaves the set empty
  }
}

TEST_F(KeyedSets, IdSetOrdersIdsAndSharesOrClones) {
  ebs_ObjectSet set;
  EXPECT_EQ("ebs_ObjectSet end_of_list\n", fa_test::formOf(set));
  EXPECT_EQ(0, set.nextId());
  EXPECT_EQ("ert_Error int32 ebs_ObjectSet::id( const ebs_ClassId& classIdA, int32 numberA ) const: could not find "
            "object with class id const ebs_ClassId& classIdA 'ebs_Object' in order number '0'",
            errorOf([&] { set.id(ebs_basicClassId(ebs_CID_Object), 0); }));
  set.add(5, ebs_IntObj(50));
  set.add(1, ebs_IntObj(10));
  set.add(3, ebs_FloatObj(3));
  set.add(-5);
  EXPECT_EQ("ebs_ObjectSet id = -5\nebs_ObjectRef to NULL \nid = 1\nebs_ObjectRef to ebs_IntObj 10 \nid = 3\n"
            "ebs_ObjectRef to ebs_FloatObj 3 \nid = 5\nebs_ObjectRef to ebs_IntObj 50 \nend_of_list\n",
            fa_test::formOf(set));
  EXPECT_EQ(6, set.nextId());
  EXPECT_EQ(5, set.id(ebs_basicClassId(ebs_CID_IntObj), 1));
  EXPECT_EQ(4, set.indexOfId(2));
  EXPECT_EQ("ert_Error int32 ebs_ObjectSet::addId( int32 idA ): id = 3 is already in use", errorOf([&] { set.add(3); }));
  EXPECT_EQ("ert_Error const ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ) const: id '2' is not contained",
            errorOf([&] { static_cast<const ebs_ObjectSet&>(set).object(2); }));
  EXPECT_NE(std::string::npos, errorOf([&] { set.object(-5); }).find("holds no object"));
  ebs_Object* ten = &set.object(1);
  EXPECT_EQ(ten, &set.add(1, ebs_IntObj(11)));  // same class: in place
  EXPECT_NE(ten, &set.add(1, ebs_FloatObj(1)));  // another class: a clone

  ebs_ObjectSet shared, cloned;
  shared.shareFrom(set);
  cloned = set;
  EXPECT_EQ(&set.object(5), &shared.object(5));
  EXPECT_NE(&set.object(5), &cloned.object(5));
  EXPECT_TRUE(cloned == set);
  cloned.copy(cloned);  // itself as the source keeps everything
  EXPECT_TRUE(cloned == set);
  ebs_ObjectSet moved;
  moved.add(2, ebs_IntObj(50));
  EXPECT_FALSE(moved == ebs_ObjectSet(set, fa_test::int32Arr({5})));  // equal objects, other ids

  for (esm_IOType type : {esm_IO_BINARY, esm_IO_OLD_BINARY1, esm_IO_OLD_BINARY2, esm_IO_OLD_BINARY3}) {
    SCOPED_TRACE(static_cast<int>(type));
    std::string bytes = fa_test::formOf(set, type);
    ebs_IntArr ids;
    ids.ert_TmplArr<int32>::operator=(set.idArr());
    size_t idBytes = fa_test::formOf(ids, type).size();
    bool counted = type != esm_IO_OLD_BINARY2 && type != esm_IO_OLD_BINARY3;
    if (counted) {
      int32 stored = 0;
      memcpy(&stored, bytes.data() + 6 + idBytes, 4);
      EXPECT_EQ(4, stored);
    }
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), type);
    ebs_ObjectSet back;
    back.read(in);
    EXPECT_TRUE(back == set);
    EXPECT_EQ(bytes, fa_test::formOf(back, type));
  }
  std::string unordered = fa_test::formOf(set, esm_IO_BINARY);
  unordered.replace(6 + 6 + 4, 4, std::string("\x09\0\0\0", 4));  // the first id (-5) becomes 9
  esm_InMemStream in(unordered.data(), static_cast<int64>(unordered.size()), esm_IO_BINARY);
  ebs_ObjectSet back = set;
  EXPECT_NE(std::string::npos, errorOf([&] { back.read(in); }).find("ids not ascending"));
  EXPECT_EQ(0, back.size());

  readText(back, "ebs_ObjectSet { id = 4 NULL id = 2 ebs_IntObj 1 }");
  EXPECT_EQ(2, back.idAt(0));
  EXPECT_NE(std::string::npos, errorOf([&] { readText(back, "ebs_ObjectSet id = 4 NULL id = 4 NULL"); }).find("already in use"));
  EXPECT_EQ(1, back.size());  // the entries before the repeated id stay

  ebs_ObjectISet keyed;
  keyed.set(2, ebs_IntObj(0));
  keyed.set(7);
  keyed.operator=(static_cast<const ebs_Object&>(set));
  EXPECT_EQ(6, keyed.size());  // -5, 1, 2, 3, 5, 7
  EXPECT_EQ(50, keyed.toInt32(5));
}

}  // namespace
