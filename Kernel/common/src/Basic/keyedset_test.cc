// The key-sorted sets: two runs (block and tail) and their merging, lookups,
// removal, typed readers and the stored, keyed and interpreted text forms.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boolobj.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectiset.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/objectsset.h"
#include "Kernel/common/src/Basic/test_util.h"

namespace {

using fa_test::bytesOf;
using fa_test::errorOf;

// Exercises the key-sorted sets through their public operations and compares the results as exact
// text: keys in storage order with a mark where the block ends, written forms, and the class and
// message of an error. A test builds its sets locally, changes them step by step and checks after
// the steps, so later expectations in a test depend on the earlier ones. Failure cases and copy
// cases are tables of rows run by one loop, with a trace naming the row. Cases in which a set
// reads from its own element run in child processes.
class KeyedSets : public testing::Test {
 protected:
  // googletest calls this once before the first test of the suite, not before each test, so the
  // tests share one initialised library and must not depend on a fresh one.
  static void SetUpTestSuite() { ebs_init(); }
};

// The length is passed explicitly, so a zero byte inside the text would not end it. Errors of the
// read pass through to the caller, which is how errorOf sees them. Nothing checks that the text
// was used up, so trailing text after the object goes unnoticed.
void readAsciiStream(ebs_Object& objectA, const std::string& textA) {
  esm_InMemStream in(textA.data(), static_cast<int64>(textA.size()), esm_IO_ASCII);
  objectA.read(in);
}

std::string keyText(int64 keyA) { return std::to_string(keyA); }
// Built from pointer and length, not from the terminator, so a key with a zero inside keeps its
// full text. The int64 overload above lets the same templates print both kinds of set.
std::string keyText(const ebs_String& keyA) { return std::string(keyA.cStr(), static_cast<size_t>(keyA.length)); }

// The keys in storage order, "|" closing the block.
template <class Set>
std::string keys(const Set& setA) {
  std::string text;
  // The mark takes the place of the blank after element blockSizeE - 1. With keys 1 4 in the block
  // and 2 3 behind it the text is "1 4|2 3 ". With a block size of 0 no element matches, so no
  // mark appears, and a text ending in "|" means one merged run.
  for (int32 i = 0; i < setA.size(); ++i) text += keyText(setA.key(i)) + (i + 1 == setA.blockSizeE ? "|" : " ");
  return text;
}

// Follows the boundary between block and tail: where a new key lands, when the tail is merged, how
// a removal moves the boundary, and that lookups find keys in either run.
TEST_F(KeyedSets, TailSiftsAndMergesAtTheFillSize) {
  ebs_ObjectISet set;
  EXPECT_EQ("ebs_ObjectISet 1.00\nfill merge size = 1024\nblock size =    0\nsize =          0\n", fa_test::formOf(set));
  for (int64 k : {5, 3, 9}) set.set(k);
  EXPECT_EQ("3 5 9 ", keys(set));
  EXPECT_EQ(0, set.blockSizeE);
  ebs_ObjectISet big;
  // The keys 2046, 2044 down to 0 arrive in descending order, so each one is sifted past the whole
  // tail to its front. The merge comes when the tail length reaches the fill size: 1024 - 0 >=
  // 1024.
  for (int64 k = 1023; k >= 0; --k) big.set(k * 2);
  EXPECT_EQ(1024, big.blockSizeE);  // the 1024th key merged
  big.set(1);
  EXPECT_EQ(1024, big.blockSizeE);
  // Key 1 belongs between 0 and 2 but sits alone in the tail, at position 1024, so the sum is 1024
  // - 1024 + 1 = 1. Positions follow the two runs, not the overall key order, until the next
  // merge.
  EXPECT_EQ(1, big.index(1) - big.blockSizeE + 1);
  EXPECT_EQ(0, big.index(0));

  ebs_ObjectISet split;
  split.set(1);
  split.set(4);
  split.mergeBlocks();
  // 3 and then 2 go behind the block 1 4. Sifting stops at the block's end, so 2 passes 3 but is
  // not compared with 4. A lookup of 3 first misses in the block and then finds position 3 in the
  // tail.
  split.set(3);
  split.set(2);
  EXPECT_EQ("1 4|2 3 ", keys(split));
  EXPECT_EQ(3, split.index(3));
  split.remove(4);  // from the block
  EXPECT_EQ("1|2 3 ", keys(split));
  // Removing a key that is not there returns before anything is moved, so neither the size nor the
  // block size changes.
  split.remove(12);
  split.mergeBlocks();
  EXPECT_EQ("1 2 3|", keys(split));

  ebs_ObjectISet every;
  // With a fill size of 0 the condition "tail length >= fill size" holds after any insertion, so
  // the set is merged at each new key and the tail stays empty between calls.
  every.fillMergeSizeE = 0;
  for (int64 k : {3, 1, 2}) every.set(k);
  EXPECT_EQ("1 2 3|", keys(every));
}

// Checks the typed readers per stored class, then the ways one set takes elements from another.
// The readers differ on purpose in what they accept: the same stored object may convert to int32
// and be refused as int64 or bool.
TEST_F(KeyedSets, ValuesLookupsAndAssignments) {
  ebs_ObjectISet set;
  ebs_Object& held = set.set(2, ebs_IntObj(7));
  EXPECT_EQ(&held, &set.set(2, ebs_IntObj(8)));  // same class: assigned in place
  EXPECT_EQ(8, set.toInt32(2));
  // Another class replaces the object held under key 2. The conversion to an integer drops the
  // fraction towards zero, so -2.7 reads as -2 and not -3.
  set.set(2, ebs_DoubleObj(-2.7));
  EXPECT_EQ(-2, set.toInt32(2));
  EXPECT_EQ(-2, set.toInt64(2));
  EXPECT_EQ("ert_Error bool ebs_ObjectISet::toBool( int64 idA ) const:\ncannot convert 'ebs_DoubleObj' to bool",
            errorOf([&] { set.toBool(2); }));
  // An int64 read as int32 keeps its low 32 bits: 2^32 + 5 gives 5. A floating value out of range
  // is instead clamped, as the 1e20 case below shows, so the two kinds of overflow must not be
  // treated alike.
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
  struct Parse {
    // Texts are converted from their leading number and the rest is ignored; a text with no number
    // gives 0. The integer and floating readings differ for "1e3": the integer stops at the "e"
    // and gives 1, the floating one gives 1000. An integer too large for int32 is clamped to
    // 2147483647.
    const char* text;
    int32 asInt32;
    double asDouble;
  } parses[] = {{"42ab", 42, 42}, {" -7", -7, -7}, {"ab", 0, 0}, {"1e3", 1, 1000}, {"+2.5x", 2, 2.5},
                {"99999999999", 2147483647, 99999999999.0}};
  for (const Parse& parse : parses) {
    SCOPED_TRACE(parse.text);
    set.set(9, ebs_StringObj(ebs_String(parse.text)));
    EXPECT_EQ(parse.asInt32, set.toInt32(9));
    EXPECT_EQ(parse.asDouble, set.toDouble(9));
    EXPECT_EQ(static_cast<float>(parse.asDouble), set.toFloat(9));
    EXPECT_EQ(ert_String(parse.text), set.toString(9));
  }
  // A string converts to int32, float and double but not to int64. The refusal goes by the class
  // of the object, not by its text.
  EXPECT_EQ("ert_Error int64 ebs_ObjectISet::toInt64( int64 idA ) const:\ncannot convert 'ebs_StringObj' to int64",
            errorOf([&] { set.toInt64(9); }));
  // Finite values the target cannot hold are refused: rounded, each gave an
  // infinity.
  struct Beyond {
    const char* name;
    // Each function stores the value and reads it at once. The limit that counts is that of the
    // target: 1e39 is finite as a double but too large for a float, and -1e400 is too large even
    // for a double.
    std::function<void()> read;
    const char* error;
  } beyond[] = {
      {"double 1e300 as float", [&] { set.set(9, ebs_DoubleObj(1e300)); set.toFloat(9); },
       "float ebs_ObjectISet::toFloat( int64 idA ) const:\ncannot convert 'ebs_DoubleObj' to float"},
      {"text 1e39 as float", [&] { set.set(9, ebs_StringObj(ebs_String("1e39"))); set.toFloat(9); },
       "float ebs_ObjectISet::toFloat( int64 idA ) const:\ncannot convert 'ebs_StringObj' to float"},
      {"text -1e400 as double", [&] { set.set(9, ebs_StringObj(ebs_String("-1e400"))); set.toDouble(9); },
       "double ebs_ObjectISet::toDouble( int64 idA ) const:\ncannot convert 'ebs_StringObj' to double"},
  };
  for (const Beyond& row : beyond) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(std::string("ert_Error ") + row.error, errorOf(row.read));
  }
  EXPECT_EQ("ert_Error const ebs_String& ebs_ObjectISet::toString( int64 idA ) const:\ncannot convert 'ebs_Int64Obj' "
            "to const ebs_String&",
            errorOf([&] { set.toString(3); }));
  set.remove(9);
  // This adds key 6 with an empty element, which counts as contained: the readers report that it
  // holds no object, not that the key is absent. The set now has the keys 2 to 6, hence the range
  // [0, 5) in the next message.
  set.set(6);
  EXPECT_NE(std::string::npos, errorOf([&] { set.toDouble(6); }).find("holds no object"));
  EXPECT_EQ(ert_String("ert_RangeError int32 ebs_ObjectISet::indexedToInt32( int32 indexA ) const:\nindexA = 9 is out "
                       "of range [0, 5)"),
            ert_String(errorOf([&] { set.indexedToInt32(9); }).c_str()));

  // The source still has its keys in the tail, yet the copy is one merged run, since assignment
  // ends with a merge. The differing addresses show that objects were cloned, while share below
  // hands over the very same objects.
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
  // subSet drops what the target held, here key 2, and skips wanted keys the source lacks, here
  // 99, so just key 3 remains.
  other.subSet(set, wanted);
  ASSERT_EQ(1, other.size());
  EXPECT_EQ(3, other.key(0));
  other.copy(set);  // the typed assignment
  EXPECT_TRUE(other == set);
  // Adding elements by position is refused, because such an element would have no key and the key
  // array would no longer match the elements in length.
  EXPECT_NE(std::string::npos, errorOf([&] { other.grow(); }).find("not available for ebs_ObjectISet"));
  EXPECT_NE(std::string::npos, errorOf([&] { other.pushBack(ebs_IntObj(1)); }).find("not available"));
  EXPECT_EQ("ert_Error ebs_Object& ebs_ObjectISet::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ebs_ObjectArr&' into 'ebs_ObjectISet&'",
            errorOf([&] { other.operator=(static_cast<const ebs_Object&>(ebs_ObjectArr())); }));
}

// Reads the text forms one after another into the same set, so each expectation also shows that
// the previous content was dropped. The failure rows then check what is left after an error at
// different stages of the read.
TEST_F(KeyedSets, StoredAndKeyedForms) {
  ebs_ObjectISet empties;
  empties.set(7);
  empties.set(3);
  empties.mergeBlocks();
  EXPECT_EQ("ebs_ObjectISet 1.00\nfill merge size = 1024\nblock size =    2\nsize =          2\n3 = NULL\n7 = NULL\n",
            fa_test::formOf(empties));

  ebs_ObjectISet set;
  // The "fill merge size" line may be missing in text. The stored block is 1 4 and the tail 2 3;
  // the read ends with a merge, so one run of four comes out.
  readAsciiStream(set, "ebs_ObjectISet 1.00 block size = 2 size = 4\n1 = NULL 4 = NULL 2 = NULL 3 = NULL");
  EXPECT_EQ("1 2 3 4|", keys(set));
  readAsciiStream(set, "ebs_ObjectISet 1.00 { 9 = ebs_IntObj 1 2 = NULL }");
  EXPECT_EQ("2 9|", keys(set));
  readAsciiStream(set, "ebs_ObjectISet 1.00 5 = ebs_IntObj 1 end_of_list");
  EXPECT_EQ("5|", keys(set));
  readAsciiStream(set, "ebs_ObjectISet 1.00 { }");
  EXPECT_EQ(0, set.size());

  // Covers the literals of the interpreted form: a comment, a number, a string, true and false, a
  // copy of an earlier key, a list with a trailing comma, and an object text after a backslash.
  // Numbers become doubles, so 7 = -3 is stored as a double and converted by toInt32.
  readAsciiStream(set,
           "ebs_ObjectISet 1.00\ninterpret\n{\n  #scan parameters\n  1 = 0.25\n  2 = \"frontal\"\n  3 = true\n  4 = '1'\n"
           "  5 = { NULL , NULL, }\n  6 = false 7 = -3 8 = \\ebs_IntObj 2\n}");
  EXPECT_DOUBLE_EQ(0.25, set.toDouble(1));
  EXPECT_EQ(ert_String("frontal"), set.toString(2));
  EXPECT_TRUE(set.toBool(3));
  EXPECT_DOUBLE_EQ(0.25, set.toDouble(4));
  // The reference '1' copies the object of key 1 instead of sharing it, so a later change to one
  // of the two keys does not show in the other.
  EXPECT_NE(set.objectRef(4).get(), set.objectRef(1).get());
  EXPECT_EQ(2, static_cast<const ebs_ObjectList&>(set.objectRef(5).object(ebs_basicClassId(ebs_CID_ObjectList))).size());
  EXPECT_FALSE(set.toBool(6));
  EXPECT_EQ(-3, set.toInt32(7));
  EXPECT_EQ(2, set.toInt32(8));
  EXPECT_NE(std::string::npos, errorOf([&] { readAsciiStream(set, "ebs_ObjectISet 1.00 interpret { 9 = tru }"); })
                                   .find("Could not detect class ID"));  // not "true": an object text

  // A failed read: a stored form whose arrays were sized leaves the set
  // empty, the keyed forms keep the pairs read before the failure (and the
  // failing pair's key, its element empty), and a failure before either
  // leaves the two elements as they were.
  struct Row {
    const char* text;
    const char* error;
    // The count 2 arises in two ways. A refused block size, count or version leaves both original
    // elements, because these checks come before the set is emptied. In the row with keys 4 and 1
    // the originals are gone, and 2 counts the pair read plus the key whose object failed. The row
    // with '2' leaves 0, as the unknown identifier is raised before key 1 is inserted.
    int32 left;
  } rows[] = {
      {"ebs_ObjectISet 1.00 block size = 5 size = 4", "void ebs_ObjectISet::mergeBlocks():\ninternal error blockSizeE > size()",
       2},
      {"ebs_ObjectISet 1.00 block size = 2 size = 2 2 = NULL 1 = NULL", "order error: idArrE[ 1 ] = 1, idArrE[ 0 ] = 2", 0},
      {"ebs_ObjectISet 1.00 block size = 2 size = 2 2 = NULL 1 = ebs_NoSuch", "ebs_NoSuch", 0},
      {"ebs_ObjectISet 1.00 block size = 0 size = -1", "outside 0 to -1", 2},
      {"ebs_ObjectISet 1.00 interpret 1 = 2", "Interpretable content must be enclosed in brackets '{ ... }'", 0},
      {"ebs_ObjectISet 1.00 interpret { 1 = '2' 2 = 3 }", "Identifier '2' was not defined.", 0},
      {"ebs_ObjectISet 1.00 { 4 = NULL 1 = ebs_NoSuch }", "ebs_NoSuch", 2},
      {"ebs_ObjectISet 2.00 { }", "newer", 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // A fresh copy per row, so that what one failed read leaves behind cannot influence the next
    // row.
    ebs_ObjectISet failed = empties;
    std::string error = errorOf([&] { readAsciiStream(failed, row.text); });
    EXPECT_NE(std::string::npos, error.find(row.error)) << error;
    EXPECT_EQ(row.left, failed.size());
    // Called outside errorOf, so a set left with unordered runs or mismatched arrays would throw
    // here and fail the test.
    failed.checkConsistency();
  }
}

// The keyed forms under a stored merge size at either end of its range, of
// pairs in groups of ascending keys, each group below the ones before: a
// merge size of 2^31 - 1 sifted every key past all the earlier groups, one
// of 0 merged them all at every pair (minutes for this text). The pairs go
// in under the default, and the stored size stays with the set.
TEST_F(KeyedSets, KeyedFormsReadUnderAnyStoredMergeSize) {
  // A group is as long as the default fill size. Keys inside a group ascend, so they need no
  // sifting, and the 1024th fills the tail and merges it. That makes 128 merges for 131072 keys;
  // with a fill size of 0 there would be one merge per key.
  const int32 kGroups = 128, kGroup = 1024;
  std::string pairs = " {";
  for (int32 g = kGroups - 1; g >= 0; --g) {
    for (int32 i = 0; i < kGroup; ++i) pairs += " " + std::to_string(g * kGroup + i) + "=NULL";
  }
  pairs += " }";
  for (const char* fill : {"2147483647", "0"}) {
    SCOPED_TRACE(fill);
    ebs_ObjectISet set;
    // The stored size comes first in the text and is read into the set before the pairs, so it
    // would govern the insertions if the reader did not put the default in its place for that
    // time.
    readAsciiStream(set, std::string("ebs_ObjectISet 1.00 fill merge size = ") + fill + pairs);
    ASSERT_EQ(kGroups * kGroup, set.size());
    EXPECT_EQ(set.size(), set.blockSizeE);
    EXPECT_EQ(std::stoll(fill), set.fillMergeSizeE);
  }
}

// A set assigned from, added from or selecting from a set that only one of
// its own elements keeps alive: emptying the set or assigning that element
// deleted the source while it was still read. Each row runs in a child.
TEST_F(KeyedSets, SetsTakeFromTheirOwnElement) {
  ebs_ObjectISet inner;
  for (int32 k = 1; k <= 3; ++k) inner.set(k, ebs_IntObj(k));
  ebs_ObjectSSet innerByName;
  for (const char* name : {"a", "b", "c"}) innerByName.set(ebs_String(name), ebs_IntObj(name[0] - 'a' + 1));
  auto holds123 = [](const ebs_ObjectISet& setA) {
    return setA.size() == 3 && setA.toInt32(1) == 1 && setA.toInt32(2) == 2 && setA.toInt32(3) == 3;
  };
  // set( 1, inner ) stores a copy of inner, so the reference returned here points to an object
  // that the set's element alone owns. Changing that element during the operation can therefore
  // end the life of the source.
  auto held = [](ebs_ObjectISet& setA) -> const ebs_ObjectISet& {
    return static_cast<const ebs_ObjectISet&>(*setA.objectRef(1).get());
  };
  std::vector<fa_test::ChildRow> rows = {
      {"id-keyed = its element", [&] {
         ebs_ObjectISet set;
         set.set(1, inner);
         // The source has three elements and the target one, so the elements cannot be taken in
         // place: the clones are made in a set aside, which then changes places with this one. The
         // source goes only with the old contents.
         set = held(set);
         return holds123(set);
       }},
      {"id-keyed add", [&] {
         ebs_ObjectISet set;
         set.set(1, inner);
         // Key 1 of the source is also the key whose element owns the source. Setting it replaces
         // the owner at the first step, while keys 2 and 3 are still to be read, so the former
         // object has to be kept until the loop ends.
         set.add(held(set));
         return holds123(set);
       }},
      {"id-keyed subSet", [&] {
         ebs_ObjectISet set;
         set.set(1, inner);
         ert_TmplArr<int64> keys;
         keys.size(3);
         for (int32 i = 0; i < 3; ++i) keys[i] = i + 1;
         set.subSet(held(set), keys);
         return holds123(set);
       }},
      // Set to a member of the object it replaces (an id set's ids): that
      // object was freed before the member was read.
      {"id-keyed set to a member of the element's object", [&] {
         ebs_ObjectISet set;
         ebs_ObjectSet ids;
         ids.add(3, ebs_IntObj(1));
         ids.add(5, ebs_IntObj(2));
         set.set(1, ids);
         // The id array is a member of the object under key 1 and has another class, so the
         // element gets a new object. The old one must outlive the assignment; the expected ids 3
         // and 5 are those added above.
         set.set(1, static_cast<const ebs_ObjectSet&>(*set.objectRef(1).get()).idArr());
         const ebs_IntArr& held = static_cast<const ebs_IntArr&>(*set.objectRef(1).get());
         return held.size() == 2 && held[0] == 3 && held[1] == 5;
       }},
      {"name-keyed set to a member of the element's object", [&] {
         ebs_ObjectSSet set;
         ebs_ObjectSet ids;
         ids.add(7, ebs_IntObj(1));
         set.set(ebs_String("a"), ids);
         set.set(ebs_String("a"), static_cast<const ebs_ObjectSet&>(*set.objectRef(ebs_String("a")).get()).idArr());
         const ebs_IntArr& held = static_cast<const ebs_IntArr&>(*set.objectRef(ebs_String("a")).get());
         return held.size() == 1 && held[0] == 7;
       }},
      {"name-keyed select", [&] {
         ebs_ObjectSSet set;
         set.set(ebs_String("a"), innerByName);
         ebs_StringList names;
         for (const char* name : {"a", "b", "c"}) names.append(ebs_String(name));
         set.select(static_cast<const ebs_ObjectSSet&>(*set.objectRef(ebs_String("a")).get()), names);
         return set.size() == 3 && set.toInt32(ebs_String("c")) == 3;
       }},
  };
  fa_test::expectEachHoldsInChild(rows);
}

// What a keyed set holds, as far as its readers see: the fill size, the
// runs, and each key (every character of its length) with its object's form.
template <class Set>
std::string contentsOf(const Set& setA) {
  // The fill size and block size go in front, so two sets with equal keys and objects but
  // different runs give different texts. The == of the sets ignores both and could not show that.
  std::string text = std::to_string(setA.fillMergeSizeE) + " " + std::to_string(setA.blockSizeE) + ":";
  for (int32 i = 0; i < setA.size(); ++i) {
    const ebs_Object* object = setA.data[i].get();
    text += " " + keyText(setA.key(i)) + " = " + (object == nullptr ? std::string("NULL") : fa_test::formOf(*object));
  }
  return text;
}

// Whether setA holds none of sourceA's objects, nor (of a name-keyed set)
// one of its key strings.
template <class Set>
bool holdsNothingOf(const Set& setA, const Set& sourceA) {
  for (int32 i = 0; i < setA.size(); ++i) {
    for (int32 j = 0; j < sourceA.size(); ++j) {
      // Empty elements are skipped, because two null pointers would compare equal and look like a
      // shared object.
      if (!setA.data[i].isNull() && setA.data[i].get() == sourceA.data[j].get()) return false;
      // Integer keys are stored by value, so there is nothing to share. For the name-keyed set the
      // addresses of the key strings are compared: equal text is expected, the same string object
      // is not.
      if constexpr (std::is_same_v<Set, ebs_ObjectSSet>) {
        if (&setA.key(i) == &sourceA.key(j)) return false;
      }
    }
  }
  return true;
}

// Each copy (assignment or pick) into each filled target must give what it
// gives into an empty set of the target's fill size, take objects and key
// strings of its own and leave the source as it was.
template <class Set>
void expectCopiesAsIntoEmpty(const Set& sourceA,
                             const std::vector<std::pair<const char*, std::function<void(Set&)>>>& targetsA,
                             const std::vector<std::pair<const char*, std::function<void(Set&)>>>& copiesA) {
  const std::string source = contentsOf(sourceA);
  for (const auto& target : targetsA) {
    for (const auto& copy : copiesA) {
      SCOPED_TRACE(std::string(target.first) + ", " + copy.first);
      Set filled;
      target.second(filled);
      Set empty;
      // A pick inserts under the target's own fill size, which decides where its runs end. Without
      // the same value here the two results could differ in their runs although the copy was
      // right.
      empty.fillMergeSizeE = filled.fillMergeSizeE;
      copy.second(empty);
      copy.second(filled);
      EXPECT_EQ(contentsOf(empty), contentsOf(filled));
      EXPECT_TRUE(holdsNothingOf(filled, sourceA));
      EXPECT_EQ(source, contentsOf(sourceA));
    }
  }
}

// Copies into targets that hold elements already (which take the source's
// boxed values and key texts in their own objects and strings where those
// fit): of as many elements as the source, more, fewer; keys shorter and
// longer than the source's (one with a zero inside); objects of other
// classes, strings, empty elements on either side.
TEST_F(KeyedSets, CopiesIntoFilledSetsTakeWhatCopiesIntoEmptyOnesTake) {
  // Makes the three-byte key "c", zero, "z". The length is given because a text measured by its
  // terminator would end before the zero.
  ebs_String zeroKey("c");
  zeroKey.append("\0z", 2);
  ebs_ObjectSSet source;
  source.fillMergeSizeE = 4;  // a block of four and a tail
  source.set(ebs_String("alpha"), ebs_IntObj(1));
  source.set(ebs_String("b"), ebs_DoubleObj(2.5));
  source.set(zeroKey, ebs_StringObj(ebs_String("s")));
  source.set(ebs_String("dd"));
  source.set(ebs_String("e"), ebs_BoolObj(true));
  source.set(ebs_String("f"), ebs_IntObj(6));
  ASSERT_EQ(4, source.blockSizeE);
  // the source's keys in its order, given other objects
  auto sameKeys = [&source](ebs_ObjectSSet& setA, const std::function<void(ebs_ObjectSSet&, const ebs_String&, int32)>& putA) {
    setA.fillMergeSizeE = 4;
    // The keys are inserted in the source's storage order and under its fill size of 4. When all
    // six are set, the element at a position has the same key in both sets.
    for (int32 i = 0; i < source.size(); ++i) putA(setA, source.key(i), i);
  };
  ebs_StringList picked;
  // The names are out of order, "alpha" comes twice and "zz" is not in the source. The pick must
  // sort them, keep one element for the repeated name and skip the absent one, which leaves six.
  for (const ebs_String& name : {ebs_String("f"), ebs_String("alpha"), ebs_String("zz"), zeroKey, ebs_String("b"),
                                 ebs_String("alpha"), ebs_String("dd"), ebs_String("e")}) {
    picked.append(name);
  }
  using Fill = std::function<void(ebs_ObjectSSet&)>;
  const std::vector<std::pair<const char*, Fill>> targets = {
      {"as many, the same keys, other numbers",
       [&](ebs_ObjectSSet& setA) {
         sameKeys(setA, [](ebs_ObjectSSet& s, const ebs_String& k, int32 i) { s.set(k, ebs_IntObj(10 + i)); });
       }},
      {"as many, the same keys, the same classes",
       [&](ebs_ObjectSSet& setA) {
         sameKeys(setA, [&source](ebs_ObjectSSet& s, const ebs_String& k, int32 i) {
           if (!source.data[i].isNull()) s.set(k, source.data[i].get()->classId());
         });
       }},
      {"as many, empty elements and other classes",
       [&](ebs_ObjectSSet& setA) {
         sameKeys(setA, [](ebs_ObjectSSet& s, const ebs_String& k, int32 i) {
           // Even positions are empty and odd ones hold a float. So position 0 is empty where the
           // source has an int, and position 3 holds a float where the source, under "dd", has
           // nothing.
           if (i % 2 == 0) {
             s.set(k);
           } else {
             s.set(k, ebs_FloatObj(static_cast<float>(i)));
           }
         });
       }},
      {"more, longer keys, a tail",
       [](ebs_ObjectSSet& setA) {
         // With a fill size of 3 the eight keys are merged at the third and the sixth, which
         // leaves a block of six and a tail of two. The fill size also differs from the source's
         // 4.
         setA.fillMergeSizeE = 3;
         for (int32 i = 0; i < 8; ++i) setA.set(ebs_String("long key %d", i), ebs_IntObj(i));
       }},
      {"more, shorter keys",
       [](ebs_ObjectSSet& setA) {
         for (const char* k : {"a", "b", "c", "d", "e", "f", "g"}) setA.set(ebs_String(k), ebs_IntObj(k[0]));
       }},
      {"fewer", [](ebs_ObjectSSet& setA) { setA.set(ebs_String("q"), ebs_IntObj(0)); }},
  };
  expectCopiesAsIntoEmpty<ebs_ObjectSSet>(
      source, targets,
      {{"assigned", [&](ebs_ObjectSSet& setA) { setA = source; }},
       {"select", [&](ebs_ObjectSSet& setA) { setA.select(source, picked); }}});

  ebs_ObjectISet byId;
  // With a fill size of 2, keys 7 and -3 are merged, then 5 and 9, and 1 stays in the tail: -3 5 7
  // 9|1. The source thus has two runs, a string among numbers and an empty element.
  byId.fillMergeSizeE = 2;
  for (int64 k : {7, -3, 5}) byId.set(k, ebs_IntObj(static_cast<int32>(k)));
  byId.set(9, ebs_StringObj(ebs_String("s")));
  byId.set(1);
  ert_TmplArr<int64> ids;
  ids.size(4);
  for (int32 i = 0; i < 4; ++i) ids[i] = 9 - 2 * i;  // 9 7 5 3
  expectCopiesAsIntoEmpty<ebs_ObjectISet>(
      byId,
      {{"as many, other numbers",
        [](ebs_ObjectISet& setA) {
          for (int64 k = 0; k < 5; ++k) setA.set(k, ebs_IntObj(static_cast<int32>(k)));
        }},
       {"more, a tail", [](ebs_ObjectISet& setA) {
          setA.fillMergeSizeE = 3;
          // Gives the keys 0, -1, 2, -3, 4, -5, 6, which arrive out of order. Merges at the third
          // and the sixth key leave 6 alone in the tail.
          for (int64 k = 0; k < 7; ++k) setA.set(k % 2 == 0 ? k : -k, ebs_IntObj(1));
        }}},
      {{"assigned", [&](ebs_ObjectISet& setA) { setA = byId; }},
       {"subSet", [&](ebs_ObjectISet& setA) { setA.subSet(byId, ids); }}});
}

// Covers the set keyed by int32 ids, which keeps its ids as an array of their own, and its
// conversion into the int64-keyed set. Ids added one by one are sorted, while ids read from a
// binary form are taken in their stored order.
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
  // The next id is one above the largest held, 5 + 1. For the empty set above it is 0.
  EXPECT_EQ(6, set.nextId());
  // The number counts objects of the given class in id order, from 0. The int objects are at ids 1
  // and 5, so number 1 is id 5; the float at id 3 and the empty element at -5 are passed over.
  EXPECT_EQ(5, set.id(ebs_basicClassId(ebs_CID_IntObj), 1));
  // An id that is not held gives the element count, here 4, and not -1. A caller must compare the
  // result with size().
  EXPECT_EQ(4, set.indexOfId(2));
  // Adding an id without an object refuses one already in use, whereas adding it with an object,
  // as for id 1 below, assigns to the element.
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
    // The ids are written alone to learn how many bytes they take in this form. In the two counted
    // forms the element count follows behind them, at 6 + idBytes, and must be 4. It is fetched
    // with memcpy because that offset need not be aligned for an int32.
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
  // Stored ids are taken as they stand, out of order or repeated, and are
  // written back unchanged in binary. The text of a repeated id would not
  // read back: its writer refuses it, naming the id its reader would.
  const struct {
    const char* firstId;  // replaces the stored -5
    int32 first;
    const char* textRefused;  // or nullptr: the text reads back, its ids in order
  } stored[] = {{"\x09\0\0\0", 9, nullptr},
                {"\x03\0\0\0", 3, "ert_Error int32 ebs_ObjectSet::addId( int32 idA ): id = 3 is already in use"}};
  for (const auto& row : stored) {
    SCOPED_TRACE(row.first);
    std::string bytes = fa_test::formOf(set, esm_IO_BINARY);
    // Overwrites the first stored id in the bytes. The length 4 is needed when building the
    // string, as the id's upper bytes are zeros and would otherwise end it. The ids become 9 1 3 5
    // in one row and 3 1 3 5 in the other.
    bytes.replace(6 + 6 + 4, 4, std::string(row.firstId, 4));
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_BINARY);
    ebs_ObjectSet taken;
    taken.read(in);
    EXPECT_EQ(4, taken.size());
    EXPECT_EQ(row.first, taken.idAt(0));
    EXPECT_EQ(50, static_cast<const ebs_IntObj&>(taken.object(5)).value);  // the lookups still find id 5
    EXPECT_EQ(bytes, fa_test::formOf(taken, esm_IO_BINARY));
    if (row.textRefused != nullptr) {
      EXPECT_EQ(row.textRefused, errorOf([&] { fa_test::formOf(taken); }));
    } else {
      ebs_ObjectSet text;
      readAsciiStream(text, fa_test::formOf(taken));
      // The text reader adds entry by entry and so sorts the ids, unlike the binary one. The extra
      // parentheses keep the macro from splitting its arguments at the commas inside the braces.
      EXPECT_EQ((std::vector<int32>{1, 3, 5, 9}),
                std::vector<int32>(text.idArr().data, text.idArr().data + text.idArr().size()));
      EXPECT_EQ(50, static_cast<const ebs_IntObj&>(text.object(5)).value);
    }
    ebs_ObjectISet keyed;  // every id takes the element at its own position
    keyed.operator=(static_cast<const ebs_Object&>(taken));
    EXPECT_EQ(row.first == 9 ? "1 3 5 9 " : "1 3 5 ", keys(keyed));
    EXPECT_EQ(3.0f, keyed.toFloat(3));  // a repeated id ends with its later element
    EXPECT_EQ(50, keyed.toInt32(5));
    taken.id(0, 7);  // the first element moves to the new id, found or not
    EXPECT_EQ((std::vector<int32>{1, 3, 5, 7}),
              std::vector<int32>(taken.idArr().data, taken.idArr().data + taken.idArr().size()));
    EXPECT_EQ(4, taken.size());
  }
  std::string cut = fa_test::formOf(set, esm_IO_BINARY);
  // One byte short, so the read fails near its end, after elements have been filled. The target
  // starts with four elements, so the size of 0 below shows that it was emptied.
  cut.resize(cut.size() - 1);
  esm_InMemStream in(cut.data(), static_cast<int64>(cut.size()), esm_IO_BINARY);
  ebs_ObjectSet back = set;
  EXPECT_NE("", errorOf([&] { back.read(in); }));
  EXPECT_EQ(0, back.size());  // a failed binary read leaves nothing half filled

  readAsciiStream(back, "ebs_ObjectSet { id = 4 NULL id = 2 ebs_IntObj 1 }");
  EXPECT_EQ(2, back.idAt(0));
  EXPECT_NE(std::string::npos, errorOf([&] { readAsciiStream(back, "ebs_ObjectSet id = 4 NULL id = 4 NULL"); }).find("already in use"));
  EXPECT_EQ(1, back.size());  // the entries before the repeated id stay
  // Cut after an entry, without its end word, a set read as a smaller set.
  for (const char* cut : {"ebs_ObjectSet id = 4 NULL id = 2 ebs_IntObj 1", "ebs_ObjectSet { id = 4 NULL"}) {
    SCOPED_TRACE(cut);
    EXPECT_NE(std::string::npos, errorOf([&] { readAsciiStream(back, cut); }).find("parse error"));
  }

  ebs_ObjectISet keyed;
  keyed.set(2, ebs_IntObj(0));
  keyed.set(7);
  // Assigning an id set adds to what the keyed set holds: keys 2 and 7 stay and -5, 1, 3 and 5
  // join them, which gives six.
  keyed.operator=(static_cast<const ebs_Object&>(set));
  EXPECT_EQ(6, keyed.size());  // -5, 1, 2, 3, 5, 7
  EXPECT_EQ(50, keyed.toInt32(5));
}

// A stored set may hold the largest id: the next id is then the wrapped
// sum INT32_MIN, or the first gap when both ends of the range are held.
TEST_F(KeyedSets, NextIdAtTheEndsOfTheIdRange) {
  const struct {
    const char* ids;
    int32 next;
  } rows[] = {
      {"id = 2147483646 NULL", 2147483647},
      {"id = 2147483647 NULL", INT32_MIN},
      {"id = -7 NULL id = 2147483647 NULL", INT32_MIN},
      {"id = -2147483647 NULL id = 2147483647 NULL", INT32_MIN},
      {"id = -2147483648 NULL id = 2147483647 NULL", -2147483647},
      {"id = -2147483648 NULL id = -2147483647 NULL id = 5 NULL id = 2147483647 NULL", -2147483646},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.ids);
    ebs_ObjectSet set;
    readAsciiStream(set, std::string("ebs_ObjectSet ") + row.ids + " end_of_list");
    const int32 next = set.nextId();
    EXPECT_EQ(row.next, next);
    EXPECT_FALSE(set.contains(next));
    // add refuses an id in use by throwing, so this confirms the result by a second route besides
    // contains.
    set.add(next);  // a free id
  }
}

// Takes the name-keyed set through the same two-run rules as the id-keyed one, with the byte order
// of its keys added.
TEST_F(KeyedSets, StringSetOrdersKeysAsSignedBytes) {
  ebs_ObjectSSet set;
  EXPECT_EQ("ebs_ObjectSSet 1.00\nfill merge size = 1024\nblock size =    0\nsize =          0\n", fa_test::formOf(set));
  // As a signed byte 0xc3 is negative and sorts before "A". The empty key sorts first of all and
  // prints as nothing but its blank, so the expected text begins with a space. "ab" comes before
  // "abc" as the shorter of two with a common prefix.
  for (const char* k : {"d", "c", "abc", "A", "ab", "", "\xc3", "b"}) set.set(ebs_String(k));
  EXPECT_EQ(" \xc3 A ab abc b c d ", keys(set));  // descending inserts sift to the tail's front
  EXPECT_EQ(0, set.blockSizeE);
  for (const char* k : {"d", "c", "abc", "A", "ab", "", "\xc3", "b"}) EXPECT_GE(set.index(ebs_String(k)), 0) << k;
  EXPECT_EQ(-1, set.index(ebs_String("e")));
  ebs_ObjectRef* held = &set.set(ebs_String("b"));
  EXPECT_EQ(held, &set.set(ebs_String("b")));
  // A new key is checked before the arrays grow, so the refused one leaves the eight elements as
  // they were.
  EXPECT_EQ("ert_Error ebs_ObjectRef& ebs_ObjectSSet::set( const ebs_String& stringA ):\nstringA contains '\"'",
            errorOf([&] { set.set(ebs_String("say \"x\"")); }));
  EXPECT_EQ(8, set.size());

  set.mergeBlocks();
  set.set(ebs_String("ba"));
  set.set(ebs_String("B"));
  EXPECT_EQ(" \xc3 A ab abc b c d|B ba ", keys(set));
  set.remove(ebs_String("abc"));  // from the block
  // Removing "abc" takes one element out of the block, so its size must drop from 8 to 7. Removing
  // "ba" from the tail leaves it at 7.
  EXPECT_EQ(7, set.blockSizeE);
  set.remove(ebs_String("ba"));  // from the tail
  set.remove(ebs_String("zz"));
  EXPECT_EQ(" \xc3 A ab b c d|B ", keys(set));
  EXPECT_EQ("ert_Error const ebs_ObjectRef& ebs_ObjectSSet::objectRef( const ebs_String& stringA ) const:\n'zz' is not "
            "contained",
            errorOf([&] { set.toString(ebs_String("zz")); }));

  ebs_ObjectSSet big;
  for (int32 k = 0; k < 1023; ++k) big.set(ebs_String("%05i", k));
  EXPECT_EQ(0, big.blockSizeE);
  big.set(ebs_String("x"));
  EXPECT_EQ(1024, big.blockSizeE);
  // The tail is measured from the end of the block, so 1023 further keys do not merge although the
  // set now holds 2047. "z" makes the tail 1024 long and the block grows to 2048.
  for (int32 k = 0; k < 1023; ++k) big.set(ebs_String("y%04i", k));
  EXPECT_EQ(1024, big.blockSizeE);
  big.set(ebs_String("z"));
  EXPECT_EQ(2048, big.blockSizeE);
  EXPECT_EQ(2047, big.index(ebs_String("z")));
  ebs_ObjectSSet every;
  every.fillMergeSizeE = 1;
  for (const char* k : {"q", "p"}) every.set(ebs_String(k));
  EXPECT_EQ("p q|", keys(every));
  // init also puts the fill size back to its default. Emptying a set by free alone keeps the fill
  // size.
  every.init();
  EXPECT_EQ(1024, every.fillMergeSizeE);
  EXPECT_EQ(0, every.blockSizeE);
}

// Repeats the conversion rules for keys that are strings, then checks which copies share objects
// and which have their own.
TEST_F(KeyedSets, StringSetValuesCopiesAndSharing) {
  ebs_ObjectSSet set;
  set.set(ebs_String("seven"), ebs_IntObj(7));
  set.set(ebs_String("zero"), ebs_IntObj(0));
  set.set(ebs_String("neg"), ebs_DoubleObj(-2.7));
  set.set(ebs_String("wide"), ebs_Int64Obj((int64(1) << 32) + 5));
  set.set(ebs_String("text"), ebs_StringObj(ebs_String(" 12ab")));
  set.set(ebs_String("letters"), ebs_StringObj(ebs_String("ab")));
  set.set(ebs_String("huge"), ebs_StringObj(ebs_String("-99999999999")));
  set.set(ebs_String("flag"), ebs_BoolObj(true));
  set.set(ebs_String("empty"));
  ebs_String seven("seven");
  EXPECT_EQ(7, set.toInt32(seven));
  EXPECT_EQ(7, set.toInt64(seven));
  EXPECT_EQ(7.0f, set.toFloat(seven));
  EXPECT_EQ(7.0, set.toDouble(seven));
  EXPECT_TRUE(set.toBool(seven));
  EXPECT_FALSE(set.toBool(ebs_String("zero")));
  EXPECT_EQ(-2, set.toInt32(ebs_String("neg")));
  EXPECT_EQ(-2, set.toInt64(ebs_String("neg")));
  EXPECT_EQ(5, set.toInt32(ebs_String("wide")));
  EXPECT_TRUE(set.toBool(ebs_String("wide")));
  EXPECT_EQ(12, set.toInt32(ebs_String("text")));
  EXPECT_EQ(12.0f, set.toFloat(ebs_String("text")));
  EXPECT_EQ(12.0, set.toDouble(ebs_String("text")));
  EXPECT_EQ(0, set.toInt32(ebs_String("letters")));
  EXPECT_EQ(0.0, set.toDouble(ebs_String("letters")));
  // The text is below the int32 range and is clamped to its lowest value. That value is written as
  // a difference because 2147483648 with a minus sign in front is not an int literal.
  EXPECT_EQ(-2147483647 - 1, set.toInt32(ebs_String("huge")));
  EXPECT_EQ(ert_String(" 12ab"), set.toString(ebs_String("text")));
  EXPECT_EQ(&set.toString(ebs_String("text")), &set.indexedToString(set.index(ebs_String("text"))));  // no copy
  EXPECT_EQ("ert_Error int64 ebs_ObjectSSet::toInt64( const ebs_String& stringA ) const:\ncannot convert "
            "'ebs_StringObj' to int64",
            errorOf([&] { set.toInt64(ebs_String("text")); }));
  EXPECT_EQ("ert_Error bool ebs_ObjectSSet::toBool( const ebs_String& stringA ) const:\ncannot convert 'ebs_DoubleObj' "
            "to bool",
            errorOf([&] { set.toBool(ebs_String("neg")); }));
  int32 flag = set.index(ebs_String("flag"));
  EXPECT_EQ("ert_Error const ebs_String& ebs_ObjectSSet::indexedToString( int32 indexA ) const:\ncannot convert "
            "'ebs_BoolObj' to const ebs_String&",
            errorOf([&] { set.indexedToString(flag); }));
  // Four numeric readers by position refuse a bool, although an int converts to bool. The
  // conversion works in one direction.
  for (const std::function<void()>& f : std::initializer_list<std::function<void()>>{
           [&] { set.indexedToInt32(flag); }, [&] { set.indexedToInt64(flag); }, [&] { set.indexedToFloat(flag); },
           [&] { set.indexedToDouble(flag); }}) {
    EXPECT_NE(std::string::npos, errorOf(f).find("cannot convert 'ebs_BoolObj' to ")) << errorOf(f);
  }
  EXPECT_TRUE(set.indexedToBool(flag));
  EXPECT_NE(std::string::npos, errorOf([&] { set.toDouble(ebs_String("empty")); }).find("holds no object"));
  EXPECT_NE(std::string::npos, errorOf([&] { set.indexedToBool(-1); }).find("out of range"));

  // Another class replaces the object; the same class is assigned in place.
  ebs_Object* held = &set.set(ebs_String("seven"), ebs_IntObj(8));
  // Setting a key to a class it already holds returns the same object; setting it to another
  // class, in the next check, makes a new one.
  EXPECT_EQ(held, &set.set(ebs_String("seven"), ebs_basicClassId(ebs_CID_IntObj)));
  EXPECT_NE(held, &set.set(ebs_String("seven"), ebs_basicClassId(ebs_CID_FloatObj)));

  ebs_ObjectSSet merged(set), shared, other;
  EXPECT_EQ(merged.size(), merged.blockSizeE);
  // The nine keys of the source are still in its tail, so its block size is 0, while the copy has
  // one block of nine.
  EXPECT_NE(set.blockSizeE, merged.blockSizeE);
  merged.fillMergeSizeE = 3;
  EXPECT_TRUE(merged == set);  // the runs and the fill size take no part
  shared.assignShared(set);
  EXPECT_TRUE(shared == set);
  // Changes the object itself, not the element. The shared set sees the 4, and the earlier copy
  // keeps its 0, which is also why it no longer equals the source.
  static_cast<ebs_IntObj&>(set.objectRef(ebs_String("zero")).object(ebs_basicClassId(ebs_CID_IntObj))).value = 4;
  EXPECT_EQ(4, shared.toInt32(ebs_String("zero")));
  EXPECT_EQ(0, merged.toInt32(ebs_String("zero")));
  EXPECT_FALSE(merged == set);

  ebs_StringList wanted;
  for (const char* k : {"text", "absent", "flag"}) wanted.append(ebs_String(k));
  other.set(ebs_String("old"));
  other.select(set, wanted);
  EXPECT_EQ("flag text ", keys(other));
  EXPECT_NE(set.objectRef(ebs_String("text")).get(), other.objectRef(ebs_String("text")).get());
  shared.select(shared, wanted);  // itself as the source
  EXPECT_EQ("flag text ", keys(shared));
  other.set(ebs_String("zero"), ebs_IntObj(-1));
  // The target holds "flag", "text" and "zero", names the source has too, so after adding the
  // sizes are equal. The value 4 replaces the -1 set just before.
  other.add(set);
  EXPECT_EQ(set.size(), other.size());
  EXPECT_EQ(4, other.toInt32(ebs_String("zero")));  // held keys overwritten
  other.copy(merged);  // the typed assignment
  EXPECT_TRUE(other == merged);
  EXPECT_NE(std::string::npos, errorOf([&] { other.grow(); }).find("not available for ebs_ObjectSSet"));
  EXPECT_EQ("ert_Error ebs_Object& ebs_ObjectSSet::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ebs_ObjectISet&' into 'ebs_ObjectSSet&'",
            errorOf([&] { other.operator=(static_cast<const ebs_Object&>(ebs_ObjectISet())); }));
  // Comparison with a set of another class gives false, whereas assignment from one throws.
  EXPECT_FALSE(other == static_cast<const ebs_Object&>(ebs_ObjectISet()));
}

TEST_F(KeyedSets, StringSetForms) {
  ebs_ObjectSSet set;
  set.set(ebs_String("b"), ebs_IntObj(2));
  set.set(ebs_String("a"));
  set.mergeBlocks();
  // "A" sorts before "a" but is added after the merge, so it stands in the tail and is written
  // last. The written form keeps the storage order and the block size that goes with it.
  set.set(ebs_String("A"));
  EXPECT_EQ("ebs_ObjectSSet 1.00\nfill merge size = 1024\nblock size =    2\nsize =          3\n\"a\" = NULL\n"
            "\"b\" = ebs_IntObj 2 \n\"A\" = NULL\n",
            fa_test::formOf(set));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    std::string form = fa_test::formOf(set, type);
    esm_InMemStream in(form.data(), static_cast<int64>(form.size()), type);
    ebs_ObjectSSet back;
    back.read(in);
    EXPECT_TRUE(back == set);
    EXPECT_EQ("A a b|", keys(back));  // read back as one run
  }

  readAsciiStream(set, "ebs_ObjectSSet 1.00 block size = 2 size = 4\n\"b\" = NULL \"d\" = NULL \"a\" = NULL \"c\" = NULL");
  EXPECT_EQ("a b c d|", keys(set));
  // The second "k" finds the element of the first and reads into it, so the later value wins and
  // the set has one element. The fill size 7 from the text is still in place after the pairs.
  readAsciiStream(set, "ebs_ObjectSSet 1.00 fill merge size = 7 \"k\" = ebs_IntObj 1 \"k\" = ebs_IntObj 2 end_of_list");
  EXPECT_EQ("k|", keys(set));
  EXPECT_EQ(2, set.toInt32(ebs_String("k")));
  EXPECT_EQ(7, set.fillMergeSizeE);
  readAsciiStream(set, "ebs_ObjectSSet 1.00 \"n\" = NULL end_of_list");
  EXPECT_TRUE(set.objectRef(ebs_String("n")).isNull());
  readAsciiStream(set, "ebs_ObjectSSet 1.00 end_of_list");
  EXPECT_EQ(0, set.size());

  readAsciiStream(set,
           "ebs_ObjectSSet 1.00\ninterpret\n{\n  # attributes\n  \"name\" = \"frontal\"\n  \"light-x\" = 3\n"
           "  \"age\" = -0.5 \"on\" = true \"off\" = false\n  \"x\" = 1 \"x\" = \"one\"\n  \"eyedist\" = 2.5\n"
           "  \"copy\" = 'eye dist'\n  \"list\" = { ebs_IntObj 1, NULL, }\n  \"obj\" = \\ebs_IntObj 4\n}");
  EXPECT_EQ(ert_String("frontal"), set.toString(ebs_String("name")));
  EXPECT_EQ(ebs_CID_DoubleObj, set.objectRef(ebs_String("light-x")).get()->classId().number);
  EXPECT_EQ(3, set.toInt32(ebs_String("light-x")));
  EXPECT_EQ(-0.5, set.toDouble(ebs_String("age")));
  EXPECT_TRUE(set.toBool(ebs_String("on")));
  EXPECT_FALSE(set.toBool(ebs_String("off")));
  EXPECT_EQ(ert_String("one"), set.toString(ebs_String("x")));
  EXPECT_EQ(2.5, set.toDouble(ebs_String("copy")));
  EXPECT_NE(set.objectRef(ebs_String("copy")).get(), set.objectRef(ebs_String("eyedist")).get());
  EXPECT_EQ(2, static_cast<const ebs_ObjectList&>(*set.objectRef(ebs_String("list")).get()).size());
  EXPECT_EQ(4, set.toInt32(ebs_String("obj")));

  // As for the id set: sized stored forms leave nothing, keyed forms the
  // pairs read, earlier failures every element (-1 below).
  struct Row {
    const char* text;
    const char* error;
    // A block size of 0 makes the whole content one tail, which the merge takes over as it stands
    // without sorting. The order check after it therefore has to catch "b" before "a", and equal
    // keys as well. In the row with 'a', that key exists but is empty, which counts as undefined;
    // "b" is not yet inserted, so one element is left.
    int32 left;
  } rows[] = {
      {"ebs_ObjectSSet 1.00 block size = 2 size = 2 \"b\" = NULL \"a\" = NULL",
       "order error: *stringPtrArrE[ 1 ] = a, *stringPtrArrE[ 0 ] = b", 0},
      {"ebs_ObjectSSet 1.00 block size = 0 size = 2 \"b\" = NULL \"a\" = NULL", "order error: *stringPtrArrE[ 1 ] = a", 0},
      {"ebs_ObjectSSet 1.00 block size = 2 size = 2 \"a\" = NULL \"a\" = NULL", "order error: *stringPtrArrE[ 1 ] = a", 0},
      {"ebs_ObjectSSet 1.00 block size = 5 size = 4", "void ebs_ObjectSSet::mergeBlocks():\ninternal error blockSizeE > size()",
       -1},
      {"ebs_ObjectSSet 1.00 block size = 0 size = 9 \"a\" = NULL", "parse error", 0},
      {"ebs_ObjectSSet 1.00 interpret \"a\" = 1", "Interpretable content must be enclosed in brackets '{ ... }'", 0},
      {"ebs_ObjectSSet 1.00 interpret { \"a\" = 'b' \"b\" = 1 }", "Identifier 'b' was not defined.", 0},
      {"ebs_ObjectSSet 1.00 interpret { \"a\" = NULL \"b\" = 'a' }", "Identifier 'a' was not defined.", 1},
      {"ebs_ObjectSSet 1.00 { \"a\" = NULL", "\"", 1},  // cut short before "}"
      {"ebs_ObjectSSet 2.00 end_of_list", "newer", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    ebs_ObjectSSet failed = set;
    std::string error = errorOf([&] { readAsciiStream(failed, row.text); });
    EXPECT_NE(std::string::npos, error.find(row.error)) << error;
    EXPECT_EQ(row.left < 0 ? set.size() : row.left, failed.size());
    failed.checkConsistency();
  }

  // A key read as stored may hold what a new key may not; the text form
  // cannot carry it.
  readAsciiStream(set, "ebs_ObjectSSet 1.00 block size = 1 size = 1 \"a\" = NULL");
  std::string binary = fa_test::formOf(set, esm_IO_BINARY);
  // Changes the one-letter key into a quote. find takes the first such byte in the form, and the
  // key check below confirms that it was the key. A stored key is not put through the test for new
  // keys, so the read succeeds and the refusal comes when the set is written as text.
  binary.replace(binary.find('a'), 1, "\"");
  esm_InMemStream in(binary.data(), static_cast<int64>(binary.size()), esm_IO_BINARY);
  set.read(in);
  EXPECT_EQ("\"|", keys(set));
  EXPECT_NE(std::string::npos, errorOf([&] { fa_test::formOf(set); }).find("cannot carry"));
}

// A set whose key slots can be emptied, as a damaged set would have them.
struct SlotsOpen : ebs_ObjectSSet {
  // Clears the slot but leaves both array sizes alone, so the size check passes and the check for
  // empty slots is the one that reports.
  void dropKey(int32 indexA) { keysE[indexA] = ebs_SSetTraits::Slot(); }
};

TEST_F(KeyedSets, StringSetCheckFindsEmptyKeySlots) {
  for (int32 dropped : {0, 1, 2}) {  // in the block, the block's last, the tail
    SCOPED_TRACE(dropped);
    SlotsOpen set;
    set.set(ebs_String("a"));
    set.set(ebs_String("b"));
    // Leaves "a" and "b" in the block and "c" as the first key of the tail. That position is not
    // compared with the one before it, yet its slot must still be checked. Testing a slot before
    // comparing it also means that the message names the dropped position itself.
    set.mergeBlocks();
    set.set(ebs_String("c"));
    set.dropKey(dropped);
    EXPECT_EQ("ert_Error void ebs_ObjectSSet::checkConsistency() const:\nNULL pointer: stringPtrArrE[ " +
                  std::to_string(dropped) + " ] = NULL",
              errorOf([&] { set.checkConsistency(); }));
  }
}

}  // namespace
