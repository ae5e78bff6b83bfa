// The object collection contract, the object array and the object list:
// sharing versus cloning, growth (grow shares, pushBack re-clones), checked positions, the
// stored forms and the other forms their readers accept.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectflist.h"
#include "Kernel/common/src/Basic/objectiset.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/objectsset.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Basic/testobject.h"

namespace {

using fa_test::bytesOf;
using fa_test::errorOf;

class Containers : public testing::Test {
 protected:
  static void SetUpTestSuite() { ebs_init(); }
};

template <class Type>
void readInto(Type& objectA, const std::string& bytesA, esm_IOType typeA = esm_IO_ASCII) {
  esm_InMemStream in(bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  objectA.read(in);
}

int32 valueAt(const ebs_ObjectCollection& collectionA, int32 indexA) {
  return static_cast<const ebs_IntObj&>(collectionA.object(indexA)).value;
}

ebs_ObjectArr intArr(std::initializer_list<int32> valuesA) {
  ebs_ObjectArr arr;
  for (int32 v : valuesA) arr.pushBack(ebs_IntObj(v));
  return arr;
}

TEST(TmplList, CursorFollowsInsertAndRemove) {
  ert_TmplList<int> list;
  list.insert(0) = 1;
  EXPECT_EQ(list.first, list.current);
  EXPECT_EQ(list.first, list.first->next);
  list.insert(1) = 3;            // append: the cursor on the new last element
  EXPECT_EQ(1, list.currentIndex);
  EXPECT_EQ(list.first, list.current->next);
  list.insert(0) = 0;            // new first element
  EXPECT_EQ(0, list.first->value);
  list.insert(2) = 2;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(i, list.element(i));
  EXPECT_EQ(0, list.element(0));  // walks back from index 3
  list.remove(3);                 // the last: the cursor wraps to index 0
  EXPECT_EQ(0, list.currentIndex);
  EXPECT_EQ(list.first, list.current);
  list.remove(1);                 // the cursor rests on the follower
  EXPECT_EQ(1, list.currentIndex);
  EXPECT_EQ(2, list.current->value);
  ert_TmplList<int> other;
  other.append(9);
  other = list;                   // longer into shorter: in place, then appended
  EXPECT_EQ(2, other.size());
  EXPECT_EQ(2, other.element(1));
  list.clear();
  other = list;
  EXPECT_EQ(0, other.size());
  EXPECT_EQ(nullptr, other.first);
  EXPECT_EQ(nullptr, other.current);
}

// A long list shrunk from its end by a shorter one (the shape of every
// container's assignment and copy from a shorter source): each removal of the
// last element wrapped the cursor to index 0, and walking back to the end
// for the next one made the shrink quadratic: 5 * 10^11 steps at this length.
TEST(TmplList, ShrinkingALongListWalksItOnce) {
  ert_TmplList<int> list;
  for (int i = 0; i < 1000000; ++i) list.append(i);
  ert_TmplList<int> shorter;
  shorter.append(7);
  list = shorter;
  ASSERT_EQ(1, list.size());
  EXPECT_EQ(7, list.element(0));
}

TEST_F(Containers, CollectionPointerAdmitsOnlyCollections) {
  ebs_ObjectCollectionPtr collection;
  EXPECT_EQ("ert_Error ebs_Object* ebs_create( uint32 classIdA ): creation of class 'ebs_ObjectCollection' is "
            "disabled or not implemented",
            errorOf([&] { collection.create(ebs_basicClassId(ebs_CID_ObjectCollection)); }));
  EXPECT_EQ("ert_Error ebs_ObjectCollectionPtr& ebs_ObjectCollectionPtr::create( const ebs_ClassId& classIdA ):request "
            "to create a class 'ebs_Object' that is not derived from ebs_ObjectCollection",
            errorOf([&] { collection.create(ebs_basicClassId(ebs_CID_Object)); }));
  std::string text = "ebs_IntObj 3";
  esm_InMemStream in(text.data(), static_cast<int64>(text.size()), esm_IO_ASCII);
  EXPECT_NE("(no error)", errorOf([&] { collection.load(in); }));
  ebs_ObjectPtr intObj;
  intObj.create(ebs_basicClassId(ebs_CID_IntObj));
  intObj.load(in);  // nothing was consumed
  EXPECT_EQ(3, static_cast<ebs_IntObj*>(intObj.get())->value);

  std::string list = "ebs_ObjectList ebs_IntObj 1 end_of_list";
  esm_InMemStream listIn(list.data(), static_cast<int64>(list.size()), esm_IO_ASCII);
  collection.load(listIn);
  EXPECT_EQ(1, collection->size());
  // A load that fails part way leaves the new collection as far as it was
  // read (the one held before is released).
  ebs_ObjectCollection* held = collection.get();
  std::string cut = "ebs_ObjectList ebs_IntObj 1 ebs_IntObj 2 no_such_class 3";
  esm_InMemStream cutIn(cut.data(), static_cast<int64>(cut.size()), esm_IO_ASCII);
  EXPECT_NE("(no error)", errorOf([&] { collection.load(cutIn); }));
  EXPECT_NE(held, collection.get());
  EXPECT_EQ(3, collection->size());  // 1, 2 and the element whose read failed
  EXPECT_TRUE(collection->objectPtr(2).isNull());
  ebs_ObjectSetPtr set;
  set.create(ebs_basicClassId(ebs_CID_ObjectSet));
  ebs_ObjectSet* heldSet = set.get();
  std::string cutSet = "ebs_ObjectSet";
  esm_InMemStream cutSetIn(cutSet.data(), static_cast<int64>(cutSet.size()), esm_IO_ASCII);
  EXPECT_NE("(no error)", errorOf([&] { set.load(cutSetIn); }));
  EXPECT_EQ(heldSet, set.get());
  ebs_ObjectPtr arr;
  arr.create(ebs_basicClassId(ebs_CID_ObjectArr));
  ebs_ObjectListPtr typed;
  typed.create(ebs_basicClassId(ebs_CID_ObjectList));
  ebs_ObjectList* before = typed.get();
  EXPECT_EQ("ert_Error ebs_ObjectListPtr& ebs_ObjectListPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot "
            "convert class 'ebs_ObjectArr*' to 'ebs_ObjectList*'",
            errorOf([&] { typed = arr; }));
  EXPECT_EQ(before, typed.get());
  collection = arr;
  EXPECT_EQ(2, arr->refCount);
  typed = ebs_ObjectPtr();
  EXPECT_TRUE(typed.isNull());
  EXPECT_EQ("ert_NotImplementedError int32 ebs_ObjectCollection::index( const ebs_Object& ) const: function is not "
            "implemented in ebs_ObjectArr",
            errorOf([&] { collection->index(*arr); }));
}

// Through its public base a typed pointer held any class (assigned or
// created as an ebs_ObjectPtr, read by ebs_readObject, taken, adopted,
// swapped in), which get() then took for a list: each is refused as the
// typed assignment refuses it, and the pointer keeps its list.
TEST_F(Containers, TypedPointersRefuseAForeignClassThroughTheirBase) {
  const std::string intForm = "ebs_IntObj 7";
  auto foreign = [] {
    ebs_ObjectPtr other;
    other.adopt(new ebs_IntObj(7));
    return other;
  };
  const std::function<void(ebs_ObjectPtr&)> entries[] = {
      [&](ebs_ObjectPtr& p) { p = foreign(); },
      [&](ebs_ObjectPtr& p) { p.create(ebs_basicClassId(ebs_CID_IntObj)); },
      [&](ebs_ObjectPtr& p) {
        esm_InMemStream in(intForm.data(), static_cast<int64>(intForm.size()), esm_IO_ASCII);
        ebs_readObject(in, p);
      },
      [&](ebs_ObjectPtr& p) { p.take(foreign().get()); },
      [&](ebs_ObjectPtr& p) { p.adopt(new ebs_IntObj(7)); },
      [&](ebs_ObjectPtr& p) {
        ebs_ObjectPtr other = foreign();
        other.swap(p);
      },
  };
  int entry = 0;
  for (const auto& run : entries) {
    SCOPED_TRACE(entry++);
    ebs_ObjectListPtr typed;
    typed.create(ebs_basicClassId(ebs_CID_ObjectList));
    ebs_ObjectList* before = typed.get();
    EXPECT_EQ("ert_Error ebs_ObjectListPtr& ebs_ObjectListPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot "
              "convert class 'ebs_IntObj*' to 'ebs_ObjectList*'",
              errorOf([&] { run(typed); }));
    EXPECT_EQ(before, typed.get());
    EXPECT_EQ(1, before->refCount);
  }
}

TEST_F(Containers, ArrayGrowsBySharingAndSetsInPlace) {
  ebs_ObjectArr arr;
  int32 capacities[] = {1, 2, 4, 4, 8};
  for (int32 capacity : capacities) {
    EXPECT_TRUE(arr.grow().isNull());
    EXPECT_EQ(capacity, arr.allocatedSize);
  }
  ebs_ObjectArr pushed = intArr({1, 2});
  ebs_ObjectPtr former = pushed.objectPtr(0);
  pushed.pushBack(ebs_IntObj(3));  // capacity 2 -> 4: the old elements hold new clones
  EXPECT_EQ(4, pushed.allocatedSize);
  ASSERT_EQ(3, pushed.size());
  EXPECT_NE(former.get(), &pushed.object(0));
  EXPECT_EQ(1, former->refCount);
  for (int32 i = 0; i < 3; ++i) EXPECT_EQ(i + 1, valueAt(pushed, i));
  ebs_Object* second = &pushed.object(1);
  pushed.pushBack(ebs_IntObj(4));  // room left: nothing cloned
  EXPECT_EQ(second, &pushed.object(1));
  // An element pushed onto its own full array is cloned before the growth
  // releases it.
  ebs_ObjectArr own = intArr({8});
  own.pushBack(own.object(0));
  ASSERT_EQ(2, own.size());
  EXPECT_EQ(8, valueAt(own, 1));
  ebs_ObjectPtr keeper = pushed.objectPtr(0);

  pushed.set(0, ebs_IntObj(7));  // same class: changed in place
  EXPECT_EQ(7, static_cast<ebs_IntObj*>(keeper.get())->value);
  pushed.set(0, ebs_Int64Obj(1));  // another class: a clone replaces it
  EXPECT_EQ(7, static_cast<ebs_IntObj*>(keeper.get())->value);
  EXPECT_NE(keeper.get(), &pushed.object(0));

  // Appending a whole collection clones each object; appended to itself the
  // array doubles, and a null entry stays null.
  ebs_ObjectArr all;
  all.pushBackAll(intArr({5, 6}));
  all.grow();
  all.pushBackAll(all);
  ASSERT_EQ(6, all.size());
  EXPECT_EQ(8, all.allocatedSize);
  const int32 expected[] = {5, 6, -1, 5, 6, -1};
  for (int32 i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    if (expected[i] < 0) {
      EXPECT_TRUE(all.objectPtr(i).isNull());
    } else {
      EXPECT_EQ(expected[i], static_cast<const ebs_IntObj&>(all.object(i)).value);
    }
  }
  EXPECT_NE(&all.object(0), &all.object(3));
  // One array pushed as an element nests, the whole-collection form does not.
  ebs_ObjectArr nested;
  nested.pushBack(ebs_ObjectArr());
  EXPECT_EQ(1, nested.size());
  nested.pushBackAll(ebs_ObjectArr());
  EXPECT_EQ(1, nested.size());
}

TEST_F(Containers, ArrayBulkOperationsShareCloneAndCheck) {
  ebs_ObjectArr source = intArr({10, 11, 12});
  ebs_ObjectArr arr;
  arr.copyFrom(source, 1);
  EXPECT_EQ(&source.object(1), &arr.object(1));
  arr.copyFrom(source, 0);
  EXPECT_NE(&source.object(1), &arr.object(1));
  EXPECT_TRUE(arr == source);

  ebs_Object* third = &arr.object(2);
  ebs_Object* firstObject = &arr.object(0);
  arr.select(arr, fa_test::int32Arr({2, 0}), 1);  // self as source: the same objects
  EXPECT_EQ(2, arr.size());
  EXPECT_EQ(third, &arr.object(0));
  EXPECT_EQ(firstObject, &arr.object(1));

  arr.reorder(source, fa_test::int32Arr({2}), 1);
  EXPECT_EQ(12, valueAt(arr, 0));
  EXPECT_EQ(11, valueAt(arr, 1));
  EXPECT_EQ(12, valueAt(arr, 2));
  arr.subArr(source, 1, 10, 1);
  EXPECT_EQ(2, arr.size());
  arr.subArr(source, 3, 1, 1);
  EXPECT_EQ(0, arr.size());

  ebs_ObjectArr kept = intArr({1, 2});
  struct Row {
    const char* name;
    std::function<void()> f;
  } rows[] = {
      {"select", [&] { kept.select(source, fa_test::int32Arr({0, 3}), 1); }},
      {"reorder", [&] { kept.reorder(source, fa_test::int32Arr({-1}), 1); }},
      {"subArr", [&] { kept.subArr(source, 0, -1, 1); }},
      {"object", [&] { kept.object(2); }},
      {"set", [&] { kept.set(-1, ebs_IntObj(0)); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      row.f();
      ADD_FAILURE() << "no error";
    } catch (const ert_RangeError&) {
    }
    EXPECT_TRUE(kept == intArr({1, 2}));
  }
  kept.grow();
  EXPECT_NE(std::string::npos, errorOf([&] { kept.object(2); }).find("element 2 holds no object"));
  EXPECT_TRUE(kept.objectPtr(2).isNull());
  EXPECT_EQ(1, kept.countClass(ebs_basicClassId(ebs_CID_Object)) - 1);
  EXPECT_EQ(1, kept.indexOfClass(ebs_basicClassId(ebs_CID_IntObj), 1));
  EXPECT_EQ(3, kept.indexOfClass(ebs_basicClassId(ebs_CID_IntObj), -1));
  EXPECT_EQ(3, kept.indexOfClass(ebs_basicClassId(ebs_CID_IntObj), INT32_MIN));
  EXPECT_FALSE(kept == intArr({1, 2}));  // sizes differ
  EXPECT_FALSE(intArr({1, 2}) == kept);

  ebs_ObjectList list;
  list.pushBack(ebs_IntObj(4));
  EXPECT_FALSE(intArr({4}).operator==(list));
  arr = list;
  EXPECT_EQ(4, valueAt(arr, 0));
  EXPECT_EQ("ert_Error ebs_Object& ebs_ObjectArr::copy( const ebs_Object& objectA ): cannot convert class "
            "'ebs_ObjectList&' into 'ebs_ObjectArr&'",
            errorOf([&] { arr.copy(list); }));
  EXPECT_EQ("ert_Error ebs_Object& ebs_ObjectArr::operator=( const ebs_Object& objectA ): cannot convert class "
            "'ebs_IntObj&' into 'ebs_ObjectArr&'",
            errorOf([&] { arr.operator=(static_cast<const ebs_Object&>(ebs_IntObj(1))); }));
}

TEST_F(Containers, ArrayForms) {
  ebs_ObjectArr arr;
  EXPECT_EQ("ebs_ObjectArr size = 0\n", fa_test::formOf(arr));
  arr.pushBack(ebs_IntObj(1));
  arr.grow();
  EXPECT_EQ("ebs_ObjectArr size = 2\nebs_ObjectRef to ebs_IntObj 1 \nebs_ObjectRef to NULL \n", fa_test::formOf(arr));
  struct Row {
    const char* text;
    int32 size;
  } rows[] = {
      {"ebs_ObjectArr end_of_list", 0},
      {"ebs_ObjectArr { }", 0},
      {"ebs_ObjectArr { ebs_IntObj 1 NULL }", 2},
      {"ebs_ObjectArr ebs_IntObj 1 ebs_ObjectRef to NULL end_of_list", 2},
      {"ebs_ObjectList size = 1 NULL", 1},             // any object tag is taken
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    ebs_ObjectArr back;
    readInto(back, row.text);
    EXPECT_EQ(row.size, back.size());
  }
  // Cut short, without its end word, a list read as a shorter array.
  ebs_ObjectArr back;
  for (const char* cut : {"ebs_ObjectArr ebs_IntObj 1 ebs_IntObj 2", "ebs_ObjectArr { ebs_IntObj 1", "ebs_ObjectArr"}) {
    SCOPED_TRACE(cut);
    EXPECT_NE(std::string::npos, errorOf([&] { readInto(back, cut); }).find("parse error")) << cut;
  }
  // A stored count beyond the data is refused before anything is allocated.
  std::string huge("\0\0\x16\0\0\0\xff\xff\xff\x7f", 10);
  EXPECT_NE(std::string::npos, errorOf([&] { readInto(back, huge, esm_IO_BINARY); }).find("exceeds"));
  ebs_ObjectArr braced = intArr({1});
  EXPECT_NE("(no error)", errorOf([&] { readInto(braced, "ebs_ObjectArr { ebs_IntObj 2 junk }"); }));
  EXPECT_TRUE(braced == intArr({1}));  // the braced form reads aside first
}

// What the writer writes of a nested structure reads back: each kind of
// collection (its elements held by references) wrapped around itself, level
// by level, is written until the writer refuses (it must, before 300
// levels), and the deepest form it wrote reads back as a stored object is
// read (through a load), in text and in binary.
TEST_F(Containers, NestingTheWriterTakesReadsBack) {
  struct Row {
    const char* name;
    ebs_ObjectPtr (*wrap)(const ebs_Object&);
  } rows[] = {
      {"ebs_ObjectArr", [](const ebs_Object& innerA) { return ebs_ObjectArr().pushBack(innerA).clone(); }},
      {"ebs_ObjectList", [](const ebs_Object& innerA) { return ebs_ObjectList().pushBack(innerA).clone(); }},
      {"ebs_ObjectSet",
       [](const ebs_Object& innerA) {
         ebs_ObjectSet set;
         set.add(1, innerA);
         return set.clone();
       }},
  };
  for (const Row& row : rows) {
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      SCOPED_TRACE(std::string(row.name) + (type == esm_IO_ASCII ? " text" : " binary"));
      ebs_ObjectPtr object = ebs_IntObj(7).clone();
      int32 written = 0;
      ert_TmplArr<uint8> deepest;
      std::string refusal = "(no error)";
      for (int32 depth = 1; depth <= 300; ++depth) {
        object = row.wrap(*object);
        ert_TmplArr<uint8> bytes;
        refusal = errorOf([&] { object->writeToByteArr(bytes, type); });
        if (refusal != "(no error)") break;
        written = depth;
        deepest = bytes;
      }
      EXPECT_NE(std::string::npos, refusal.find("nested deeper than")) << refusal;
      ASSERT_GT(written, 0);
      esm_InMemStream in(deepest.data, deepest.size(), type);
      ebs_ObjectPtr back;
      EXPECT_EQ("(no error)", errorOf([&] { ebs_readObject(in, back); })) << written << " levels";
    }
  }
}

ebs_ObjectList intList(std::initializer_list<int32> valuesA) {
  ebs_ObjectList list;
  for (int32 v : valuesA) list.pushBack(ebs_IntObj(v));
  return list;
}

TEST_F(Containers, ListOperations) {
  ebs_ObjectList list = intList({0, 1, 2});  // a, b, c
  ebs_Object* a = &list.object(0);
  ebs_Object* c = &list.object(2);
  list.reorder(fa_test::int32Arr({2, 0, 1}));
  EXPECT_EQ(c, &list.object(0));
  EXPECT_EQ(a, &list.object(1));
  list.reorder(fa_test::int32Arr({1}));
  EXPECT_EQ(1, list.size());
  EXPECT_EQ(a, &list.object(0));

  ebs_ObjectList two = intList({5, 6});
  two.insert(1, intList({7, 8}));
  EXPECT_TRUE(two == intList({5, 7, 8, 6}));
  two.insert(4, two);  // self as source
  EXPECT_TRUE(two == intList({5, 7, 8, 6, 5, 7, 8, 6}));
  EXPECT_FALSE(intList({5, 7}) == intList({5, 7, 8}));  // a prefix is not equal
  // Elements compare by their objects' own equality, also where both lists
  // share one object: a float that is not a number equals nothing.
  ebs_ObjectList floats;
  floats.pushBack(ebs_FloatObj(1.0f));
  floats.pushBack(ebs_FloatObj(std::nanf("")));
  ebs_ObjectList sharing(floats, 1);
  ASSERT_EQ(&floats.object(1), &sharing.object(1));
  EXPECT_FALSE(sharing == floats);
  EXPECT_TRUE(sharing != floats);
  floats.set(1, ebs_FloatObj(2.0f));
  EXPECT_TRUE(sharing == floats);

  ebs_ObjectArr arr = intArr({1, 2, 3});
  ebs_ObjectList shared(arr, 1);
  EXPECT_EQ(&arr.object(2), &shared.object(2));
  shared.copyFrom(arr, 1, 5, 0);
  EXPECT_EQ(2, shared.size());
  EXPECT_NE(&arr.object(1), &shared.object(0));
  shared.copyFrom(arr, 3, 1, 1);
  EXPECT_EQ(0, shared.size());
  EXPECT_EQ(3, ebs_ObjectList(arr).index(arr.object(2)) + 1);
  EXPECT_EQ(3, shared.copyFrom(arr, 1).index(ebs_IntObj(3)));  // identity only: the count

  ebs_ObjectList copied = intList({1});
  copied.copy(copied);  // self as source keeps the contents
  EXPECT_TRUE(copied == intList({1}));
  EXPECT_EQ("ert_Error ebs_Object& ebs_ObjectList::copy( const ebs_Object& objectA ): cannot convert class "
            "'ebs_ObjectArr&' into 'ebs_ObjectList&'",
            errorOf([&] { copied.copy(arr); }));
  EXPECT_EQ(ert_String("ert_RangeError ebs_ObjectList& ebs_ObjectList::insert( int32 indexA, const ebs_ObjectList& "
                       "listA ):\nindexA = 2 is out of range [0, 1]"),
            ert_String(errorOf([&] { copied.insert(2, two); }).c_str()));
  EXPECT_TRUE(copied == intList({1}));

  // A clone that fails (an object whose class cannot be made by its id)
  // keeps what was done before it: the assignment from an array and copy
  // have emptied the list and keep the elements before it, insert (from the
  // last element of its source down) the ones after it; the element being
  // filled stays, empty.
  struct Uncreatable : ebs_Test {
    void run() const override {}
  };
  ebs_ObjectArr mixed = intArr({4});
  mixed.grow().ptr().adopt(new Uncreatable());
  mixed.grow().assign(ebs_IntObj(6));  // pushBack's growth would clone the uncreatable object
  ebs_ObjectList source(mixed, 1);
  ebs_ObjectList target = intList({1, 2, 3});
  EXPECT_NE(std::string::npos, errorOf([&] { target = static_cast<const ebs_Object&>(mixed); }).find("disabled"));
  ASSERT_EQ(2, target.size());
  EXPECT_EQ(4, valueAt(target, 0));
  EXPECT_TRUE(target.ref(1).isNull());
  target = intList({1, 2, 3});
  EXPECT_NE(std::string::npos, errorOf([&] { target.copy(source); }).find("disabled"));
  ASSERT_EQ(2, target.size());
  EXPECT_EQ(4, valueAt(target, 0));
  target = intList({1});
  EXPECT_NE(std::string::npos, errorOf([&] { target.insert(1, source); }).find("disabled"));
  ASSERT_EQ(3, target.size());
  EXPECT_TRUE(target.ref(1).isNull());
  EXPECT_EQ(6, valueAt(target, 2));
}

// The copies of every element of another collection from an id set, whose
// int32 element operations take ids: walked by position they raised "id '0'
// is not contained" unless the ids were 0 to size() - 1.
TEST_F(Containers, CopiesWalkAnIdSetByItsIds) {
  ebs_ObjectSet set;
  set.add(5, ebs_IntObj(1));
  set.add(7, ebs_IntObj(2));
  ert_TmplArr<int32> positions01;
  positions01.size(2);
  positions01[0] = 0;
  positions01[1] = 1;
  auto holds12 = [](const ebs_ObjectCollection& collectionA) {
    return collectionA.size() == 2 && valueAt(collectionA, 0) == 1 && valueAt(collectionA, 1) == 2;
  };
  struct Row {
    const char* name;
    std::function<bool()> holds;
  } rows[] = {
      {"array copyFrom", [&] { return holds12(ebs_ObjectArr().copyFrom(set, 1)); }},
      {"array from a collection", [&] { return holds12(ebs_ObjectArr(static_cast<const ebs_ObjectCollection&>(set))); }},
      {"array pushBackAll", [&] { return holds12(ebs_ObjectArr().pushBackAll(set)); }},
      {"list copyFrom", [&] { return holds12(ebs_ObjectList().copyFrom(set, 0)); }},
      {"array select", [&] { return holds12(ebs_ObjectArr().select(set, positions01, 1)); }},
      {"array reorder", [&] { return holds12(ebs_ObjectArr().reorder(set, positions01, 0)); }},
      {"list copyFrom positions", [&] { return holds12(ebs_ObjectList().copyFrom(set, positions01, 1)); }},
      {"list copyFrom a range", [&] {
         ebs_ObjectList list;
         list.copyFrom(set, 1, 5, 0);
         return list.size() == 1 && valueAt(list, 0) == 2;
       }},
      {"list reorder", [&] { return holds12(ebs_ObjectList().reorder(set, positions01, 1)); }},
      {"array subArr", [&] {
         ebs_ObjectArr arr;
         arr.subArr(set, 1, 5, 1);
         return arr.size() == 1 && valueAt(arr, 0) == 2;
       }},
      {"file list copyFrom", [&] {
         ebs_ObjectFList list;
         list.copyFrom(set);
         return holds12(list);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    bool holds = false;
    EXPECT_EQ("(no error)", errorOf([&] { holds = row.holds(); }));
    EXPECT_TRUE(holds);
  }
}

// A container assigned from (or copying from) a collection that only one of
// its own elements keeps alive: resizing or assigning that element would
// delete the source while its elements are still to be read. Each row runs
// in a child, where a read after the deletion ends it; each must take the
// source's three objects.
TEST_F(Containers, BulkCopiesTakeFromTheirOwnElement) {
  // element 0 the only holder of source (a clone), element 1 filling the block
  auto holding = [](const ebs_Object& sourceA) {
    ebs_ObjectArr arr;
    arr.pushBack(sourceA);
    arr.pushBack(ebs_IntObj(9));
    return arr;
  };
  auto holdsSource = [](const ebs_ObjectCollection& collectionA) {
    return collectionA.size() == 3 && valueAt(collectionA, 0) == 1 && valueAt(collectionA, 2) == 3;
  };
  auto inner = [](ebs_ObjectArr& arrA) -> const ebs_ObjectCollection& {
    return static_cast<const ebs_ObjectCollection&>(arrA.object(0));
  };
  // a file list of in-memory elements: sourceA (a clone) and a second one
  auto fileListHolding = [](const ebs_Object& sourceA) {
    ebs_ObjectList elements;
    elements.pushBack(sourceA);
    elements.pushBack(sourceA);
    elements.pushBack(ebs_IntObj(9));
    elements.pushBack(ebs_IntObj(9));
    return ebs_ObjectFList(elements);
  };
  auto listHolding = [](const ebs_Object& sourceA) {
    ebs_ObjectList list;
    list.pushBack(sourceA);
    list.pushBack(ebs_IntObj(9));
    return list;
  };
  ebs_ObjectSet idSet3;  // ids 0 to 2, so that the id is the position
  for (int32 id = 0; id < 3; ++id) idSet3.add(id, ebs_IntObj(id + 1));
  const ebs_ObjectArr arr3 = intArr({1, 2, 3});
  const ebs_ObjectList list3 = intList({1, 2, 3});
  std::vector<fa_test::ChildRow> rows = {
      {"array = its element", [&] {
         ebs_ObjectArr arr = holding(arr3);
         arr = static_cast<const ebs_ObjectArr&>(arr.object(0));
         return holdsSource(arr);
       }},
      {"array = its element's list", [&] {
         ebs_ObjectArr arr = holding(list3);
         arr = static_cast<const ebs_Object&>(arr.object(0));
         return holdsSource(arr);
       }},
      {"array copy", [&] {
         ebs_ObjectArr arr = holding(arr3);
         arr.copy(arr.object(0));
         return holdsSource(arr);
       }},
      {"array copyFrom, sharing", [&] {
         ebs_ObjectArr arr = holding(arr3);
         arr.copyFrom(inner(arr), 1);
         return holdsSource(arr);
       }},
      {"array copyFrom, cloning", [&] {
         ebs_ObjectArr arr = holding(arr3);
         arr.copyFrom(inner(arr), 0);
         return holdsSource(arr);
       }},
      {"array select", [&] {
         ebs_ObjectArr arr = holding(arr3);
         arr.select(inner(arr), fa_test::int32Arr({0, 1, 2}), 1);
         return holdsSource(arr);
       }},
      {"array reorder", [&] {
         ebs_ObjectArr arr = holding(arr3);
         arr.reorder(inner(arr), fa_test::int32Arr({0}), 1);
         return holdsSource(arr);
       }},
      {"array subArr", [&] {
         ebs_ObjectArr arr = holding(arr3);
         arr.subArr(inner(arr), 0, 3, 1);
         return holdsSource(arr);
       }},
      {"array pushBackAll", [&] {
         ebs_ObjectArr arr = holding(arr3);
         arr.pushBackAll(inner(arr));
         return arr.size() == 5 && valueAt(arr, 2) == 1 && valueAt(arr, 4) == 3;
       }},
      {"list = its element", [&] {
         ebs_ObjectList list = listHolding(list3);
         list = static_cast<const ebs_ObjectList&>(list.object(0));
         return holdsSource(list);
       }},
      {"list copyFrom", [&] {
         ebs_ObjectList list = listHolding(list3);
         list.copyFrom(static_cast<const ebs_ObjectCollection&>(list.object(0)), 1);
         return holdsSource(list);
       }},
      {"list copyFrom by index", [&] {
         ebs_ObjectList list = listHolding(list3);
         list.copyFrom(static_cast<const ebs_ObjectCollection&>(list.object(0)), fa_test::int32Arr({0, 1, 2}), 1);
         return holdsSource(list);
       }},
      {"list copyFrom a range", [&] {
         ebs_ObjectList list = listHolding(list3);
         list.copyFrom(static_cast<const ebs_ObjectCollection&>(list.object(0)), 0, 3, 1);
         return holdsSource(list);
       }},
      {"list reorder", [&] {
         ebs_ObjectList list = listHolding(list3);
         list.reorder(static_cast<const ebs_ObjectCollection&>(list.object(0)), fa_test::int32Arr({0}), 1);
         return holdsSource(list);
       }},
      {"id set = its element", [&] {
         ebs_ObjectSet set;
         set.add(0, idSet3);
         set = static_cast<const ebs_ObjectSet&>(set.object(0));
         return holdsSource(set);
       }},
      {"id set shareFrom", [&] {
         ebs_ObjectSet set;
         set.add(0, idSet3);
         set.shareFrom(static_cast<const ebs_ObjectSet&>(set.object(0)));
         return holdsSource(set);
       }},
      {"file list = its element", [&] {
         ebs_ObjectFList list = fileListHolding(ebs_ObjectFList(list3));
         list = static_cast<const ebs_ObjectFList&>(list.object(0));
         return holdsSource(list);
       }},
      {"file list = its element's list", [&] {
         ebs_ObjectFList list = fileListHolding(list3);
         list = static_cast<const ebs_Object&>(list.object(0));
         return holdsSource(list);
       }},
      {"file list copy", [&] {
         // three numbers copied into in place, the fourth element (the
         // source's only holder) removed
         ebs_ObjectList elements = intList({0, 0, 0});
         elements.pushBack(ebs_ObjectFList(list3));
         ebs_ObjectFList list(elements);
         list.copy(list.object(3));
         return holdsSource(list);
       }},
      {"file list copy, the source's only holder past numbers copied in place", [&] {
         // the source 1, an empty list, 3; element 1 a list whose one
         // element is the source, emptied by the copy of element 1 before
         // element 2 is read
         ebs_ObjectList sourceElements = intList({1});
         sourceElements.pushBack(ebs_ObjectList());
         sourceElements.pushBack(ebs_IntObj(3));
         ebs_ObjectList holder;
         holder.pushBack(ebs_ObjectFList(sourceElements));
         ebs_ObjectList elements = intList({0});
         elements.pushBack(holder);
         elements.pushBack(ebs_IntObj(0));
         ebs_ObjectFList list(elements);
         list.copy(static_cast<ebs_ObjectList&>(list.object(1)).object(0));
         return holdsSource(list);
       }},
      {"file list copyFrom", [&] {
         ebs_ObjectFList list = fileListHolding(ebs_ObjectFList(list3));
         list.copyFrom(static_cast<const ebs_ObjectCollection&>(list.object(0)));
         return holdsSource(list);
       }},
  };
  fa_test::expectEachHoldsInChild(rows);
}

// An object that owns a collection of every kind as members, each holding
// the numbers 1, 2, 3 (ids 0 to 2, keys 1 to 3, names "a" to "c"), and the
// names "a" to "c": a member goes with its holder, whatever count it carries.
class Holder : public ebs_Object {
 public:
  Holder() {
    const char* const kNames[] = {"a", "b", "c"};
    for (int32 v = 1; v <= 3; ++v) {
      arr.pushBack(ebs_IntObj(v));
      list.pushBack(ebs_IntObj(v));
      set.add(v - 1, ebs_IntObj(v));
      byId.set(v, ebs_IntObj(v));
      byName.set(ebs_String(kNames[v - 1]), ebs_IntObj(v));
      names.list.append(ebs_String(kNames[v - 1]));
    }
    fileList = list;
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr made;
    made.adopt(new Holder());
    return made;
  }
  ebs_ObjectArr arr;
  ebs_ObjectList list;
  ebs_ObjectFList fileList;
  ebs_ObjectSet set;
  ebs_ObjectISet byId;
  ebs_ObjectSSet byName;
  ebs_StringListObj names;
};

Holder& heldBy(const ebs_Object& objectA) { return const_cast<Holder&>(static_cast<const Holder&>(objectA)); }

// A container copying from a member collection of an object that one of its
// own elements holds: replacing (or removing, or emptying) that element
// deletes the holder and its members, so a hold on the source kept nothing
// alive, the copy read on from its freed elements and the hold's release
// wrote to its freed count. Each row runs in a child; each must take the
// member's three numbers.
TEST_F(Containers, BulkCopiesTakeFromAMemberOfTheirOwnElement) {
  auto holder = [] {
    ebs_ObjectPtr made;
    made.adopt(new Holder());
    return made;
  };
  // the holder at element 0, a number filling the block
  auto arrHolding = [&] {
    ebs_ObjectArr arr;
    arr.pushBack(ebs_IntObj(9));
    arr.pushBack(ebs_IntObj(9));
    arr.data[0] = holder();
    return arr;
  };
  auto listHolding = [&] {
    ebs_ObjectList list;
    list.append() = holder();
    list.pushBack(ebs_IntObj(9));
    return list;
  };
  auto holds123 = [](const ebs_ObjectCollection& collectionA) {
    return collectionA.size() == 3 && valueAt(collectionA, 0) == 1 && valueAt(collectionA, 2) == 3;
  };
  const ert_TmplArr<int32> all = fa_test::int32Arr({0, 1, 2});
  std::vector<fa_test::ChildRow> rows = {
      {"array = a list", [&] {
         ebs_ObjectArr arr = arrHolding();
         arr = heldBy(arr.object(0)).list;
         return holds123(arr);
       }},
      {"array copy", [&] {
         ebs_ObjectArr arr = arrHolding();
         arr.copy(heldBy(arr.object(0)).arr);
         return holds123(arr);
       }},
      {"array copyFrom", [&] {
         ebs_ObjectArr arr = arrHolding();
         arr.copyFrom(heldBy(arr.object(0)).list, 0);
         return holds123(arr);
       }},
      {"array select", [&] {
         ebs_ObjectArr arr = arrHolding();
         arr.select(heldBy(arr.object(0)).arr, all, 1);
         return holds123(arr);
       }},
      {"array reorder", [&] {
         ebs_ObjectArr arr = arrHolding();
         arr.reorder(heldBy(arr.object(0)).arr, fa_test::int32Arr({0}), 0);
         return holds123(arr);
       }},
      {"array subArr", [&] {
         ebs_ObjectArr arr = arrHolding();
         arr.subArr(heldBy(arr.object(0)).arr, 0, 3, 1);
         return holds123(arr);
       }},
      {"array pushBackAll", [&] {
         // the full block re-clones the holder and lets the first one go
         ebs_ObjectArr arr = arrHolding();
         arr.pushBackAll(heldBy(arr.object(0)).set);
         return arr.size() == 5 && valueAt(arr, 2) == 1 && valueAt(arr, 4) == 3;
       }},
      {"list = an array", [&] {
         ebs_ObjectList list = listHolding();
         list = static_cast<const ebs_Object&>(heldBy(list.object(0)).arr);
         return holds123(list);
       }},
      {"list = a list", [&] {
         ebs_ObjectList list = listHolding();
         list = heldBy(list.object(0)).list;
         return holds123(list);
       }},
      {"list = a file list", [&] {
         ebs_ObjectList list = listHolding();
         list = heldBy(list.object(0)).fileList;
         return holds123(list);
       }},
      {"list copy", [&] {
         ebs_ObjectList list = listHolding();
         list.copy(heldBy(list.object(0)).list);
         return holds123(list);
       }},
      {"list copyFrom", [&] {
         ebs_ObjectList list = listHolding();
         list.copyFrom(heldBy(list.object(0)).arr, 1);
         return holds123(list);
       }},
      {"list copyFrom by index", [&] {
         ebs_ObjectList list = listHolding();
         list.copyFrom(heldBy(list.object(0)).arr, all, 0);
         return holds123(list);
       }},
      {"list copyFrom a range", [&] {
         ebs_ObjectList list = listHolding();
         list.copyFrom(heldBy(list.object(0)).list, 0, 3, 1);
         return holds123(list);
       }},
      {"list reorder", [&] {
         ebs_ObjectList list = listHolding();
         list.reorder(heldBy(list.object(0)).list, fa_test::int32Arr({0}), 1);
         return holds123(list);
       }},
      {"file list = a file list", [&] {
         ebs_ObjectFList list(listHolding());
         list = heldBy(list.object(0)).fileList;
         return holds123(list);
       }},
      {"file list = a list", [&] {
         ebs_ObjectFList list(listHolding());
         list = heldBy(list.object(0)).list;
         return holds123(list);
       }},
      {"file list = names", [&] {
         ebs_ObjectFList list(listHolding());
         list = static_cast<const ebs_Object&>(heldBy(list.object(0)).names);
         return list.size() == 3 && std::string(list.fileNames().element(2).cStr()) == "c";
       }},
      {"file list copy", [&] {
         // three numbers copied into in place, the fourth element (the
         // holder) removed
         ebs_ObjectList elements = intList({0, 0, 0});
         elements.append() = holder();
         ebs_ObjectFList list(elements);
         list.copy(heldBy(list.object(3)).fileList);
         return holds123(list);
       }},
      {"file list copyFrom a file list", [&] {
         ebs_ObjectFList list(listHolding());
         list.copyFrom(heldBy(list.object(0)).fileList);
         return holds123(list);
       }},
      {"file list copyFrom an array", [&] {
         ebs_ObjectFList list(listHolding());
         list.copyFrom(heldBy(list.object(0)).arr);
         return holds123(list);
       }},
      {"id set = an id set", [&] {
         ebs_ObjectSet set;
         set.add(0) = holder();
         set = heldBy(set.object(0)).set;
         return holds123(set);
       }},
      {"id set shareFrom", [&] {
         ebs_ObjectSet set;
         set.add(0) = holder();
         set.shareFrom(heldBy(set.object(0)).set);
         return holds123(set);
       }},
      {"id-keyed = an id set", [&] {
         ebs_ObjectISet set;
         set.set(0) = holder();
         set = static_cast<const ebs_Object&>(heldBy(*set.objectRef(0).get()).set);
         return set.size() == 3 && set.toInt32(0) == 1 && set.toInt32(2) == 3;
       }},
      {"id-keyed = an id-keyed set", [&] {
         ebs_ObjectISet set;
         set.set(1) = holder();
         set = heldBy(*set.objectRef(1).get()).byId;
         return set.size() == 3 && set.toInt32(1) == 1 && set.toInt32(3) == 3;
       }},
      {"id-keyed add", [&] {
         ebs_ObjectISet set;
         set.set(1) = holder();
         set.add(heldBy(*set.objectRef(1).get()).byId);
         return set.size() == 3 && set.toInt32(1) == 1 && set.toInt32(3) == 3;
       }},
      {"id-keyed subSet", [&] {
         ebs_ObjectISet set;
         set.set(1) = holder();
         ert_TmplArr<int64> keys;
         keys.size(3);
         for (int32 i = 0; i < 3; ++i) keys[i] = i + 1;
         set.subSet(heldBy(*set.objectRef(1).get()).byId, keys);
         return set.size() == 3 && set.toInt32(1) == 1 && set.toInt32(3) == 3;
       }},
      {"name-keyed add", [&] {
         ebs_ObjectSSet set;
         set.set(ebs_String("a")) = holder();
         set.add(heldBy(*set.objectRef(ebs_String("a")).get()).byName);
         return set.size() == 3 && set.toInt32(ebs_String("a")) == 1 && set.toInt32(ebs_String("c")) == 3;
       }},
      {"name-keyed select", [&] {
         ebs_ObjectSSet set;
         set.set(ebs_String("a")) = holder();
         ebs_StringList names;
         for (const char* name : {"a", "b", "c"}) names.append(ebs_String(name));
         set.select(heldBy(*set.objectRef(ebs_String("a")).get()).byName, names);
         return set.size() == 3 && set.toInt32(ebs_String("c")) == 3;
       }},
      // Into targets of as many elements or more, which take the numbers
      // and key texts in their own objects and strings: the holder, at the
      // first element or past the source's count, goes only at the end.
      {"name-keyed = a name-keyed set, into as many", [&] {
         ebs_ObjectSSet set;
         set.set(ebs_String("a")) = holder();
         set.set(ebs_String("b"), ebs_IntObj(9));
         set.set(ebs_String("c"), ebs_IntObj(9));
         set = heldBy(*set.objectRef(ebs_String("a")).get()).byName;
         return set.size() == 3 && set.toInt32(ebs_String("a")) == 1 && set.toInt32(ebs_String("c")) == 3;
       }},
      {"name-keyed = a name-keyed set, into more", [&] {
         ebs_ObjectSSet set;
         for (const char* name : {"a", "b", "c"}) set.set(ebs_String(name), ebs_IntObj(9));
         set.set(ebs_String("d")) = holder();
         set = heldBy(*set.objectRef(ebs_String("d")).get()).byName;
         return set.size() == 3 && set.toInt32(ebs_String("a")) == 1 && set.toInt32(ebs_String("c")) == 3;
       }},
      {"name-keyed select, into more", [&] {
         ebs_ObjectSSet set;
         for (const char* name : {"a", "b", "c"}) set.set(ebs_String(name), ebs_IntObj(9));
         set.set(ebs_String("d")) = holder();
         ebs_StringList names;
         for (const char* name : {"a", "b", "c"}) names.append(ebs_String(name));
         set.select(heldBy(*set.objectRef(ebs_String("d")).get()).byName, names);
         return set.size() == 3 && set.toInt32(ebs_String("a")) == 1 && set.toInt32(ebs_String("c")) == 3;
       }},
      {"id-keyed = an id-keyed set, into more", [&] {
         ebs_ObjectISet set;
         for (int64 k = 1; k <= 3; ++k) set.set(k, ebs_IntObj(9));
         set.set(4) = holder();
         set = heldBy(*set.objectRef(4).get()).byId;
         return set.size() == 3 && set.toInt32(1) == 1 && set.toInt32(3) == 3;
       }},
      {"id-keyed subSet, into as many", [&] {
         ebs_ObjectISet set;
         set.set(1) = holder();
         for (int64 k = 2; k <= 3; ++k) set.set(k, ebs_IntObj(9));
         ert_TmplArr<int64> keys;
         keys.size(3);
         for (int32 i = 0; i < 3; ++i) keys[i] = i + 1;
         set.subSet(heldBy(*set.objectRef(1).get()).byId, keys);
         return set.size() == 3 && set.toInt32(1) == 1 && set.toInt32(3) == 3;
       }},
  };
  fa_test::expectEachHoldsInChild(rows);
}
// An object that, let go of, makes a shared copy of its own: into a file
// list of two holders from a member of the first, so that copy keeps the
// holders it replaces until it has read the member. copiedE tells whether
// that copy took the member's numbers.
class CopiesWhenLetGo : public ebs_Object {
 public:
  explicit CopiesWhenLetGo(bool& copiedA) : copiedE(copiedA) {}
  CopiesWhenLetGo(const CopiesWhenLetGo&) = delete;
  CopiesWhenLetGo& operator=(const CopiesWhenLetGo&) = delete;
  ~CopiesWhenLetGo() override {
    ebs_ObjectList holders;
    for (int32 i = 0; i < 2; ++i) holders.append().ptr().adopt(new Holder());
    ebs_ObjectFList list;
    list.copyFrom(holders);
    holders.free();
    list.copyFrom(heldBy(list.object(0)).list);
    copiedE = list.size() == 3 && valueAt(list, 0) == 1 && valueAt(list, 2) == 3;
  }
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr made;
    made.adopt(new CopiesWhenLetGo(copiedE));
    return made;
  }

 private:
  bool& copiedE;
};

// A copy that keeps its target's former objects until it has read its
// source lets them go last; one of them that makes a copy of its own as it
// goes (which keeps objects too) runs that copy while the first still holds
// the objects it kept: each copy keeps its own. Each row's target alone
// holds such an object and a holder, and takes the numbers 1 and 2 over
// them; each runs in a child.
TEST_F(Containers, CopiesMadeAsKeptObjectsGoKeepTheirOwn) {
  bool copied = false;
  auto formers = [&copied] {
    ebs_ObjectList list;
    list.append().ptr().adopt(new CopiesWhenLetGo(copied));
    list.append().ptr().adopt(new Holder());
    return list;
  };
  auto holds12 = [](const ebs_ObjectCollection& collectionA) {
    return collectionA.size() == 2 && valueAt(collectionA, 0) == 1 && valueAt(collectionA, 1) == 2;
  };
  const ebs_ObjectList list12 = intList({1, 2});
  std::vector<fa_test::ChildRow> rows = {
      {"file list copyFrom", [&] {
         ebs_ObjectFList list;
         list.copyFrom(formers());
         copied = false;
         list.copyFrom(list12);
         return copied && holds12(list);
       }},
      {"id set shareFrom", [&] {
         ebs_ObjectSet set;
         ebs_ObjectSet numbers;
         {
           const ebs_ObjectList held = formers();
           for (int32 i = 0; i < 2; ++i) {
             set.add(i) = held.ref(i);
             numbers.add(i, list12.object(i));
           }
         }
         copied = false;
         set.shareFrom(numbers);
         return copied && holds12(set);
       }},
      {"keyed set add", [&] {
         ebs_ObjectISet set;
         ebs_ObjectISet numbers;
         {
           const ebs_ObjectList held = formers();
           for (int32 i = 0; i < 2; ++i) {
             set.set(i) = held.ref(i);
             numbers.set(i, list12.object(i));
           }
         }
         copied = false;
         set.add(numbers);
         return copied && set.size() == 2 && set.toInt32(0) == 1 && set.toInt32(1) == 2;
       }},
  };
  fa_test::expectEachHoldsInChild(rows);
}

// A copy that clones into a target whose objects other holders share: each
// shared object stays as it was (the target takes a clone), only an object
// the target alone holds may take the source's value in place. Each row
// fills its target with objects of sharers (7, 8, 9), copies 1, 2, 3 in and
// gives the target's values and the sharers'.
TEST_F(Containers, CopiesIntoSharedObjectsLeaveTheirSharers) {
  const ebs_ObjectList list123 = intList({1, 2, 3});
  struct Row {
    const char* name;
    std::function<std::vector<int32>(const ebs_ObjectArr&)> run;
  } rows[] = {
      {"file list = a file list", [&](const ebs_ObjectArr& sharersA) {
         ebs_ObjectFList list;
         list.copyFrom(sharersA);
         list = ebs_ObjectFList(list123);
         return std::vector<int32>{valueAt(list, 0), valueAt(list, 1), valueAt(list, 2)};
       }},
      {"file list = a list", [&](const ebs_ObjectArr& sharersA) {
         ebs_ObjectFList list;
         list.copyFrom(sharersA);
         list = list123;
         return std::vector<int32>{valueAt(list, 0), valueAt(list, 1), valueAt(list, 2)};
       }},
      {"id set = an id set", [&](const ebs_ObjectArr& sharersA) {
         ebs_ObjectSet set, source;
         for (int32 i = 0; i < 3; ++i) {
           set.add(i) = sharersA.data[i].ptr();
           source.add(i, list123.object(i));
         }
         set = source;
         return std::vector<int32>{valueAt(set, 0), valueAt(set, 1), valueAt(set, 2)};
       }},
      {"id-keyed add", [&](const ebs_ObjectArr& sharersA) {
         ebs_ObjectISet set, source;
         for (int32 i = 0; i < 3; ++i) {
           set.set(i) = sharersA.data[i].ptr();
           source.set(i) = list123.ref(i);
         }
         set.add(source);
         return std::vector<int32>{set.toInt32(0), set.toInt32(1), set.toInt32(2)};
       }},
      {"id-keyed = an id set", [&](const ebs_ObjectArr& sharersA) {
         ebs_ObjectISet set;
         ebs_ObjectSet source;
         for (int32 i = 0; i < 3; ++i) {
           set.set(i) = sharersA.data[i].ptr();
           source.add(i, list123.object(i));
         }
         set = static_cast<const ebs_Object&>(source);
         return std::vector<int32>{set.toInt32(0), set.toInt32(1), set.toInt32(2)};
       }},
      {"name-keyed add", [&](const ebs_ObjectArr& sharersA) {
         ebs_ObjectSSet set, source;
         const char* const kNames[] = {"a", "b", "c"};
         for (int32 i = 0; i < 3; ++i) {
           set.set(ebs_String(kNames[i])) = sharersA.data[i].ptr();
           source.set(ebs_String(kNames[i])) = list123.ref(i);
         }
         set.add(source);
         return std::vector<int32>{set.toInt32(ebs_String("a")), set.toInt32(ebs_String("b")),
                                   set.toInt32(ebs_String("c"))};
       }},
      {"name-keyed = a name-keyed set", [&](const ebs_ObjectArr& sharersA) {
         ebs_ObjectSSet set, source;
         const char* const kNames[] = {"a", "b", "c"};
         for (int32 i = 0; i < 3; ++i) {
           set.set(ebs_String(kNames[i])) = sharersA.data[i].ptr();
           source.set(ebs_String(kNames[i])) = list123.ref(i);
         }
         set = source;
         return std::vector<int32>{set.toInt32(ebs_String("a")), set.toInt32(ebs_String("b")),
                                   set.toInt32(ebs_String("c"))};
       }},
      {"name-keyed select", [&](const ebs_ObjectArr& sharersA) {
         ebs_ObjectSSet set, source;
         ebs_StringList names;
         const char* const kNames[] = {"a", "b", "c"};
         for (int32 i = 0; i < 3; ++i) {
           set.set(ebs_String(kNames[i])) = sharersA.data[i].ptr();
           source.set(ebs_String(kNames[i])) = list123.ref(i);
           names.append(ebs_String(kNames[i]));
         }
         set.select(source, names);
         return std::vector<int32>{set.toInt32(ebs_String("a")), set.toInt32(ebs_String("b")),
                                   set.toInt32(ebs_String("c"))};
       }},
      {"id-keyed = an id-keyed set", [&](const ebs_ObjectArr& sharersA) {
         ebs_ObjectISet set, source;
         for (int32 i = 0; i < 3; ++i) {
           set.set(i) = sharersA.data[i].ptr();
           source.set(i) = list123.ref(i);
         }
         set = source;
         return std::vector<int32>{set.toInt32(0), set.toInt32(1), set.toInt32(2)};
       }},
      {"id-keyed subSet", [&](const ebs_ObjectArr& sharersA) {
         ebs_ObjectISet set, source;
         ert_TmplArr<int64> keys;
         keys.size(3);
         for (int32 i = 0; i < 3; ++i) {
           set.set(i) = sharersA.data[i].ptr();
           source.set(i) = list123.ref(i);
           keys[i] = i;
         }
         set.subSet(source, keys);
         return std::vector<int32>{set.toInt32(0), set.toInt32(1), set.toInt32(2)};
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ebs_ObjectArr sharers = intArr({7, 8, 9});
    EXPECT_EQ((std::vector<int32>{1, 2, 3}), row.run(sharers));
    EXPECT_EQ((std::vector<int32>{7, 8, 9}), (std::vector<int32>{valueAt(sharers, 0), valueAt(sharers, 1), valueAt(sharers, 2)}));
  }
}

// A keyed set holding 5 and 6 (keys "a" and "b", or 0 and 1) given by copyA
// a set holding 1 and the set itself; the set's elements after.
template <class Set, class Key>
ebs_ObjectArr keyedHoldingItself(Key firstA, Key secondA, const std::function<void(Set&, const Set&)>& copyA) {
  ebs_ObjectPtr innerPtr;
  innerPtr.adopt(new Set());
  Set& inner = static_cast<Set&>(*innerPtr);
  inner.set(firstA, ebs_IntObj(5));
  inner.set(secondA, ebs_IntObj(6));
  Set outer;
  outer.set(firstA, ebs_IntObj(1));
  outer.set(secondA) = innerPtr;
  copyA(inner, outer);
  return ebs_ObjectArr(static_cast<const ebs_ObjectCollection&>(inner));
}
ebs_ObjectArr nameKeyedHoldingItself(const std::function<void(ebs_ObjectSSet&, const ebs_ObjectSSet&)>& copyA) {
  return keyedHoldingItself<ebs_ObjectSSet>(ebs_String("a"), ebs_String("b"), copyA);
}
ebs_ObjectArr idKeyedHoldingItself(const std::function<void(ebs_ObjectISet&, const ebs_ObjectISet&)>& copyA) {
  return keyedHoldingItself<ebs_ObjectISet>(int64(0), int64(1), copyA);
}

// A target assigned a source one of whose objects is the target itself,
// with elements on both sides to assign in place: that object is cloned as
// the target was (5, 6), not half assigned (1, 6).
TEST_F(Containers, AssigningASourceThatHoldsTheTargetClonesItAsItWas) {
  struct Row {
    const char* name;
    std::function<ebs_ObjectArr()> run;  // the target's elements after
  } rows[] = {
      {"file list", [] {
         ebs_ObjectFListPtr inner;
         inner.adopt(new ebs_ObjectFList());
         inner->copyFrom(intArr({5, 6}));
         ebs_ObjectArr outer = intArr({1});
         outer.pushBack(ebs_IntObj(0));
         outer.data[1] = inner;
         ebs_ObjectFList outerList;
         outerList.copyFrom(outer);
         *inner = outerList;
         return ebs_ObjectArr(static_cast<const ebs_ObjectCollection&>(*inner));
       }},
      {"id set", [] {
         ebs_ObjectSetPtr inner;
         inner.adopt(new ebs_ObjectSet());
         inner->add(0, ebs_IntObj(5));
         inner->add(1, ebs_IntObj(6));
         ebs_ObjectSet outer;
         outer.add(0, ebs_IntObj(1));
         outer.add(1) = inner;
         *inner = outer;
         return ebs_ObjectArr(static_cast<const ebs_ObjectCollection&>(*inner));
       }},
      {"name-keyed set", [] { return nameKeyedHoldingItself([](ebs_ObjectSSet& innerA, const ebs_ObjectSSet& outerA) {
         innerA = outerA;
       }); }},
      {"name-keyed select", [] { return nameKeyedHoldingItself([](ebs_ObjectSSet& innerA, const ebs_ObjectSSet& outerA) {
         ebs_StringList names;
         for (const char* name : {"a", "b"}) names.append(ebs_String(name));
         innerA.select(outerA, names);
       }); }},
      {"id-keyed set", [] { return idKeyedHoldingItself([](ebs_ObjectISet& innerA, const ebs_ObjectISet& outerA) {
         innerA = outerA;
       }); }},
      {"id-keyed subSet", [] { return idKeyedHoldingItself([](ebs_ObjectISet& innerA, const ebs_ObjectISet& outerA) {
         ert_TmplArr<int64> keys;
         keys.size(2);
         keys[0] = 0;
         keys[1] = 1;
         innerA.subSet(outerA, keys);
       }); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ebs_ObjectArr after = row.run();
    ASSERT_EQ(2, after.size());
    EXPECT_EQ(1, valueAt(after, 0));
    const ebs_ObjectCollection& former = static_cast<const ebs_ObjectCollection&>(after.object(1));
    ASSERT_EQ(2, former.size());
    EXPECT_EQ(5, valueAt(former, 0));
    EXPECT_EQ(6, valueAt(former, 1));
  }
}

// A container holding 1 given a copy of itself: the copy holds 1 alone, as
// the container was, not also the empty element the addition made first.
TEST_F(Containers, AddingAContainerToItselfAddsItAsItWas) {
  struct Row {
    const char* name;
    std::function<ebs_ObjectArr()> run;  // the container's elements after
  } rows[] = {
      {"list pushBack", [] {
         ebs_ObjectList list;
         list.pushBack(ebs_IntObj(1));
         list.pushBack(list);
         return ebs_ObjectArr(static_cast<const ebs_ObjectCollection&>(list));
       }},
      {"id set add", [] {
         ebs_ObjectSet set;
         set.add(0, ebs_IntObj(1));
         set.add(1, set);
         return ebs_ObjectArr(static_cast<const ebs_ObjectCollection&>(set));
       }},
      {"name-keyed set", [] {
         ebs_ObjectSSet set;
         set.set(ebs_String("a"), ebs_IntObj(1));
         set.set(ebs_String("b"), set);
         return ebs_ObjectArr(static_cast<const ebs_ObjectCollection&>(set));
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ebs_ObjectArr after = row.run();
    ASSERT_EQ(2, after.size());
    EXPECT_EQ(1, valueAt(after, 0));
    const ebs_ObjectCollection& copy = static_cast<const ebs_ObjectCollection&>(after.object(1));
    ASSERT_EQ(1, copy.size());
    EXPECT_EQ(1, valueAt(copy, 0));
  }
}

class ListFiles : public fa_test::ScratchDir {
 protected:
  static void SetUpTestSuite() { ebs_init(); }
};

TEST_F(ListFiles, ListForms) {
  ebs_ObjectList empty;
  EXPECT_EQ("ebs_ObjectList \nend_of_list\n", fa_test::formOf(empty));
  ebs_ObjectList back = intList({9});
  readInto(back, fa_test::formOf(empty));
  EXPECT_EQ(0, back.size());

  writeFile("inner.txt", "ebs_ObjectList { ebs_IntObj 4 }");
  writeFile("a.txt", "ebs_IntObj 1");
  writeFile("b.txt", "ebs_IntObj 2");
  writeFile("names.txt", dir + "a.txt\r\n" + dir + "b.txt\n");
  struct Row {
    std::string text;
    std::string expected;
  } rows[] = {
      {"ebs_ObjectList { ebs_IntObj 1 NULL }", "ebs_ObjectList \nebs_ObjectRef to ebs_IntObj 1 \nebs_ObjectRef to NULL "
                                               "\nend_of_list\n"},
      {"ebs_ObjectList load \"" + dir + "inner.txt\" ebs_IntObj 5",
       "ebs_ObjectList \nebs_ObjectRef to ebs_IntObj 4 \nend_of_list\n"},
      {dir + "a.txt\n" + dir + "b.txt\n",
       "ebs_ObjectList \nebs_ObjectRef to ebs_IntObj 1 \nebs_ObjectRef to ebs_IntObj 2 \nend_of_list\n"},
      {"ebs_ObjectArr size = 1 ebs_IntObj 3", "ebs_ObjectList \nebs_ObjectRef to ebs_IntObj 3 \nend_of_list\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    ebs_ObjectList list;
    readInto(list, row.text);
    EXPECT_EQ(row.expected, fa_test::formOf(list));
  }
  ebs_ObjectList list;
  // Without its end word a list cut after an element read as a shorter list.
  EXPECT_EQ("ert_Error esm_InStream parse error in line 1:\nreading  ''\nexpected 'end_of_list'\n",
            errorOf([&] { readInto(list, "ebs_ObjectList ebs_IntObj 1"); }));
  EXPECT_EQ("ert_Error esm_InStream parse error in line 1:\nreading  ''\nexpected '}'\n",
            errorOf([&] { readInto(list, "ebs_ObjectList { ebs_IntObj 1"); }));
  EXPECT_EQ("ert_Error ebs_Object& ebs_ObjectList::operator=( const ebs_Object& objectA ): cannot convert class "
            "'ebs_IntObj&' into 'ebs_ObjectList&'",
            errorOf([&] { readInto(list, "ebs_IntObj 3"); }));
  writeFile("loop.txt", "ebs_ObjectList load \"" + dir + "loop.txt\"");
  EXPECT_NE(std::string::npos,
            errorOf([&] { readInto(list, "ebs_ObjectList load \"" + dir + "loop.txt\""); }).find("refers back"));

  ebs_ObjectList full = intList({1, 2});
  full.append();
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ebs_ObjectListPtr loaded;
    std::string bytes = fa_test::formOf(full, type);
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), type);
    loaded.load(in);
    EXPECT_TRUE(*loaded == full);
  }
}

ebs_ObjectFList namedList(std::initializer_list<const char*> namesA) {
  ebs_StringList names;
  for (const char* name : namesA) names.append(ebs_String(name));
  ebs_ObjectFList list;
  list = names;
  return list;
}

TEST_F(ListFiles, FileListLoadsOnFirstNeed) {
  writeFile("a.txt", "ebs_IntObj 1");
  writeFile("b.txt", "ebs_FloatObj 2");
  writeFile("empty.txt", "");
  ebs_ObjectFList list = namedList({(dir + "a.txt").c_str(), (dir + "b.txt").c_str(), (dir + "empty.txt").c_str()});
  EXPECT_FALSE(list.ref(0).ptr().loaded());
  ebs_ObjectPtr first = list.objectPtr(0), second = list.objectPtr(0);
  EXPECT_NE(first.get(), second.get());  // read anew, the element kept nothing
  EXPECT_FALSE(list.ref(0).ptr().loaded());
  EXPECT_EQ(1, valueAt(list, 0));
  EXPECT_TRUE(list.ref(0).ptr().loaded());
  EXPECT_EQ(&list.object(0), &list.object(0));
  writeFile("a.txt", "ebs_IntObj 5");
  EXPECT_EQ(1, valueAt(list, 0));
  list.unload(0, false);
  EXPECT_EQ(5, valueAt(list, 0));  // read again after unload
  EXPECT_EQ(1, list.countClass(ebs_basicClassId(ebs_CID_FloatObj)));
  EXPECT_EQ(1, list.indexOfClass(ebs_basicClassId(ebs_CID_FloatObj), 0));
  EXPECT_EQ(3, list.indexOfClass(ebs_basicClassId(ebs_CID_FloatObj), 1));
  EXPECT_EQ("ert_Error const ebs_Object& ebs_ObjectFList::object( int32 indexA ) const:\nelement 2 holds no object",
            errorOf([&] { static_cast<const ebs_ObjectFList&>(list).object(2); }));  // an empty file
  EXPECT_EQ(ert_String("ert_RangeError ebs_ObjectFRef& ebs_ObjectFList::ref( int32 indexA ):\nindexA = 3 is out of range "
                       "[0, 3)"),
            ert_String(errorOf([&] { list.unload(3, true); }).c_str()));
  // Unloading reaches a file list inside an id set, whose int32 operations
  // take ids: the set's ids are walked, not its positions.
  ebs_ObjectSet byId;
  byId.add(5, list);
  ebs_ObjectArr holder;
  holder.pushBack(byId);
  ebs_ObjectFList& inner = static_cast<ebs_ObjectFList&>(static_cast<ebs_ObjectSet&>(holder.object(0)).object(5));
  EXPECT_EQ(5, valueAt(inner, 0));
  EXPECT_EQ("(no error)", errorOf([&] { holder.unload(true); }));
  EXPECT_FALSE(inner.ref(0).ptr().loaded());
  list.set(0, ebs_IntObj(6));
  EXPECT_EQ(6, valueAt(list, 0));

  // Copies: names kept and objects cloned, shared by copyFrom, or the
  // contents copied into this list's own objects by copy.
  ebs_ObjectFList assigned(list), shared, copied = namedList({(dir + "a.txt").c_str()});
  EXPECT_NE(&assigned.object(0), &list.object(0));
  EXPECT_EQ(ert_String((dir + "b.txt").c_str()), assigned.fileNames().element(1));
  shared.copyFrom(list);
  EXPECT_EQ(&shared.object(0), &list.object(0));
  shared.copyFrom(intArr({3}));
  EXPECT_EQ(ert_String(""), shared.fileNames().element(0));
  ebs_ObjectFList part(list, 1, 9);
  EXPECT_EQ(2, part.size());
  EXPECT_EQ(0, ebs_ObjectFList(list, 3, 1).size());
  EXPECT_NE(std::string::npos, errorOf([&] { ebs_ObjectFList(list, -1, 2); }).find("negative"));
  ebs_ObjectFList two(list, 0, 2);
  copied.copy(two);
  EXPECT_EQ(2, copied.size());
  EXPECT_EQ(ert_String((dir + "a.txt").c_str()), copied.fileNames().element(0));  // the name stays
  EXPECT_EQ(ert_String(""), copied.fileNames().element(1));                     // appended in memory
  EXPECT_TRUE(copied == two);
  copied.copy(ebs_ObjectFList(two, 0, 1));
  EXPECT_EQ(1, copied.size());
  EXPECT_TRUE(copied == two);  // only copied's one position is compared
  EXPECT_FALSE(copied != two);
  EXPECT_FALSE(two == copied);  // copied has no element 1
  EXPECT_TRUE(two != copied);
  EXPECT_FALSE(two == static_cast<const ebs_Object&>(intList({6, 2})));
  EXPECT_EQ("ert_Error ebs_Object& ebs_ObjectFList::operator=( const ebs_Object& objectA ): cannot convert class "
            "'ebs_IntObj&' into 'ebs_ObjectFList&'",
            errorOf([&] { copied.operator=(static_cast<const ebs_Object&>(ebs_IntObj(1))); }));
  EXPECT_EQ("ert_Error ebs_Object& ebs_ObjectFList::copy( const ebs_Object& objectA ): cannot convert class "
            "'ebs_ObjectList&' into 'ebs_ObjectFList&'",
            errorOf([&] { copied.copy(intList({1})); }));

  ebs_ObjectFList grown(two, 0, 1);
  grown.insert(1, grown);  // itself as the source
  grown.insert(0, ebs_ObjectFList(intList({7})));
  EXPECT_EQ(3, grown.size());
  EXPECT_EQ(7, valueAt(grown, 0));
  EXPECT_EQ(6, valueAt(grown, 2));
  EXPECT_NE(std::string::npos, errorOf([&] { grown.insert(4, grown); }).find("out of range"));
  // From another list, a file that fails to load leaves the clones before it.
  EXPECT_NE(std::string::npos,
            errorOf([&] { grown.insert(3, namedList({(dir + "a.txt").c_str(), (dir + "missing.txt").c_str()})); })
                .find("File not found"));
  EXPECT_EQ(4, grown.size());
  EXPECT_EQ(5, valueAt(grown, 3));  // a.txt holds 5 by now
  ebs_ObjectList plain(list);  // clones, every file read; the empty file gives an empty element
  EXPECT_EQ(3, plain.size());
  EXPECT_TRUE(plain.ref(2).isNull());
  // Emptied first: a file that fails to load leaves the clones before it.
  EXPECT_NE(std::string::npos,
            errorOf([&] { plain = namedList({(dir + "a.txt").c_str(), (dir + "missing.txt").c_str()}); })
                .find("File not found"));
  EXPECT_EQ(1, plain.size());
  EXPECT_EQ(5, valueAt(plain, 0));

  list.collectivate();
  EXPECT_EQ(ert_String(""), list.fileNames().element(0));
  EXPECT_EQ("ebs_ObjectFList \nebs_ObjectFRef to ebs_IntObj 6 \nebs_ObjectFRef to ebs_FloatObj 2 \nebs_ObjectFRef to NULL "
            "\nend_of_list\n",
            fa_test::formOf(list));
}

// A deep copy copies into each element's own object, read from its file
// first; an element that has none refuses the copy.
TEST_F(ListFiles, FileListCopyLoadsTheObjectsItCopiesInto) {
  writeFile("a.txt", "ebs_IntObj 1");
  writeFile("empty.txt", "");
  ebs_ObjectFList named = namedList({(dir + "a.txt").c_str()});
  named.copy(ebs_ObjectFList(intList({7})));
  EXPECT_TRUE(named.ref(0).ptr().loaded());
  EXPECT_EQ(7, valueAt(named, 0));
  ebs_ObjectFList empty = namedList({(dir + "empty.txt").c_str()});
  EXPECT_EQ("ert_Error ebs_Object& ebs_ObjectFList::object( int32 indexA ):\nelement 0 holds no object",
            errorOf([&] { empty.copy(ebs_ObjectFList(intList({7}))); }));
}

TEST_F(ListFiles, FileListForms) {
  ebs_ObjectFList empty;
  EXPECT_EQ("ebs_ObjectFList \nend_of_list\n", fa_test::formOf(empty));
  ebs_ObjectFList named = namedList({"a.dat", "models\\b.dat"});
  EXPECT_EQ("ebs_ObjectFList \nebs_ObjectFRef to \"a.dat\"\nebs_ObjectFRef to \"models/b.dat\"\nend_of_list\n",
            fa_test::formOf(named));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    for (const ebs_ObjectFList* source : {&empty, &named}) {
      ebs_ObjectFList back = namedList({"x"});
      readInto(back, fa_test::formOf(*source, type), type);
      EXPECT_EQ(source->size(), back.size());
      if (source->size() > 0) {
        EXPECT_EQ(ert_String("models/b.dat"), back.fileNames().element(1));
      }
    }
  }

  writeFile("a.txt", "ebs_IntObj 1");
  writeFile("tagged.txt", "ebs_ObjectFList \"" + dir + "a.txt\"\n\"b.dat\"\nend_of_list\n");
  writeFile("names.lst", dir + "a.txt\nb.dat\n");
  writeFile("objects.txt", "ebs_ObjectList { ebs_IntObj 4 NULL }");
  writeFile("loop.txt", "ebs_ObjectFList load \"" + dir + "loop.txt\"");
  struct Row {
    std::string text;
    std::string names;  // "|"-joined, "*" for an element without name
  } rows[] = {
      {"a.dat\nb.dat\n", "a.dat|b.dat"},
      {"a.dat\r\n\nb.dat", "a.dat|*|b.dat"},
      {"ebs_ObjectFList \"a.dat\"\n  \"b\\c.dat\"\nend_of_list", "a.dat|b/c.dat"},
      {"ebs_ObjectFList load \"" + dir + "tagged.txt\" \"ignored\"", dir + "a.txt|b.dat"},
      {"ebs_ObjectFList load \"" + dir + "names.lst\"", dir + "a.txt|b.dat"},
      {"ebs_ObjectFList load \"" + dir + "objects.txt\"", "*|*"},
      {"ebs_ObjectList { ebs_IntObj 2 }", "*"},
      {"ebs_StringListObj \"x\\y\" end_of_list", "x/y"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    ebs_ObjectFList list = namedList({"old"});
    readInto(list, row.text);
    std::string names;
    ebs_StringList held = list.fileNames();
    for (int32 i = 0; i < list.size(); ++i) {
      const ebs_String& name = held.element(i);
      names += (i > 0 ? "|" : "") + (name.length == 0 ? std::string("*") : std::string(name.cStr()));
    }
    EXPECT_EQ(row.names, names);
  }
  // Without its end word a tagged list cut after a name read as a shorter
  // list, and one cut inside its last name read as a list of another name.
  for (const char* cut : {"ebs_ObjectFList \"a.dat\"", "ebs_ObjectFList \"a.dat\"\n\"b.d"}) {
    SCOPED_TRACE(cut);
    ebs_ObjectFList list;
    EXPECT_NE(std::string::npos, errorOf([&] { readInto(list, cut); }).find("parse error"));
  }
  std::string negative = fa_test::formOf(empty, esm_IO_BINARY);
  negative.replace(negative.size() - 4, 4, std::string("\xff\xff\xff\xff", 4));
  ebs_ObjectFList back = named;
  readInto(back, negative, esm_IO_BINARY);
  EXPECT_EQ(0, back.size());
  EXPECT_NE(std::string::npos,
            errorOf([&] { readInto(back, "ebs_ObjectFList load \"" + dir + "loop.txt\""); }).find("refers back"));
  EXPECT_EQ("ert_Error ebs_Object& ebs_ObjectFList::operator=( const ebs_Object& objectA ): cannot convert class "
            "'ebs_IntObj&' into 'ebs_ObjectFList&'",
            errorOf([&] { readInto(back, "ebs_IntObj 3"); }));

  // Loaded through pointers and file references; a failed read leaves the
  // pointer holding the new list as far as it was read.
  ebs_ObjectPtr ptr;
  ebs_ObjectFList::load(ptr, (dir + "names.lst").c_str());
  EXPECT_EQ(2, static_cast<ebs_ObjectFList&>(*ptr).size());
  std::string cut = fa_test::formOf(named, esm_IO_BINARY);
  cut.resize(cut.size() - 18);  // inside the second element's tag
  esm_InMemStream in(cut.data(), static_cast<int64>(cut.size()), esm_IO_BINARY);
  ebs_Object* before = ptr.get();
  EXPECT_NE("", errorOf([&] { ebs_ObjectFList::load(ptr, in); }));
  ASSERT_NE(before, ptr.get());
  EXPECT_EQ(ebs_CID_ObjectFList, ptr->classId().number);
  EXPECT_EQ(ert_String("a.dat"), static_cast<ebs_ObjectFList&>(*ptr).fileNames().element(0));
  ebs_ObjectFRPtr byExtension((dir + "names.lst").c_str());
  ASSERT_NE(nullptr, byExtension.object());
  EXPECT_EQ(ebs_CID_ObjectFList, byExtension.object()->classId().number);
  ebs_ObjectList objects;
  readInto(objects, dir + "a.txt\n");  // a plain text of names read by an object list loads each
  EXPECT_EQ(1, valueAt(objects, 0));
  ebs_StringListObj names;
  names.list.append(ebs_String((dir + "a.txt").c_str()));
  objects = static_cast<const ebs_Object&>(names);
  EXPECT_EQ(1, valueAt(objects, 0));
}

// A container cloning a source that holds the container itself (an array
// given to the set of its own element, an element's copyFrom of the array
// holding it): each clone of the container must be the container as it was,
// [5] here, not what it had become part-way through the copy.
TEST_F(Containers, CopiesOfASourceHoldingTheTargetTakeItAsItWas) {
  auto holdingAt1 = [](const ebs_Object& innerA) {
    ebs_ObjectArr arr = intArr({1});
    arr.pushBack(innerA);
    return arr;
  };
  ebs_ObjectList list5;
  list5.copyFrom(intArr({5}), 0);
  ebs_ObjectFList fileList5;
  fileList5.copyFrom(intArr({5}));
  struct Row {
    const char* name;
    std::function<ebs_ObjectArr()> run;
  } rows[] = {
      {"array set with its own array", [&] {
         ebs_ObjectArr arr = holdingAt1(intArr({5}));
         arr.set(1, arr);
         return arr;
       }},
      {"array element copyFrom, cloning", [&] {
         ebs_ObjectArr arr = holdingAt1(intArr({5}));
         static_cast<ebs_ObjectArr&>(arr.object(1)).copyFrom(arr, 0);
         return arr;
       }},
      {"list element copyFrom, cloning", [&] {
         ebs_ObjectArr arr = holdingAt1(list5);
         static_cast<ebs_ObjectList&>(arr.object(1)).copyFrom(arr, 0);
         return arr;
       }},
      {"file list element copy of the file list", [&] {
         ebs_ObjectFList outer;
         outer.copyFrom(holdingAt1(fileList5));
         outer.object(1).copy(outer);
         return ebs_ObjectArr(static_cast<const ebs_ObjectCollection&>(outer));
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ebs_ObjectArr arr;
    EXPECT_EQ("(no error)", errorOf([&] { arr = row.run(); }));
    if (arr.size() != 2) continue;
    const ebs_ObjectCollection& inner = static_cast<const ebs_ObjectCollection&>(arr.object(1));
    EXPECT_EQ(2, inner.size());
    if (inner.size() != 2) continue;
    EXPECT_EQ(1, valueAt(inner, 0));
    const ebs_ObjectCollection& former = static_cast<const ebs_ObjectCollection&>(inner.object(1));
    EXPECT_EQ(1, former.size());
    EXPECT_EQ(5, valueAt(former, 0));
  }
}

}  // namespace
