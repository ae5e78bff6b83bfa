// Operations whose argument is part of their target: a memory stream opened
// over the block it handed out, file references and pointers assigned one
// that the object they hold owns, objects read from their own bytes or
// strings. Unmended, each freed what it still read
// (the sanitizers end the child the row runs in).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/complexarr.h"
#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/command.h"
#include "Kernel/common/src/Basic/familyptr.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/floatarrarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/intassoc.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectflist.h"
#include "Kernel/common/src/Basic/objectfref.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/Basic/streamref.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/Basic/stringarr.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/Basic/test_util.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;

const char kStreamsOwnBlock[] =
    "ert_Error bool esm_OutMemStream::open( void* blockA, int64 sizeA, esm_IOType ioTypeA ): blockA lies in the "
    "stream's own blocks";

// A growing stream holding nA bytes 0, 1, 2, ...; opened over blockOf( out )
// it must refuse and go on as it was: its bytes kept, the next write taken.
bool streamRefusesItsOwnBlock(int32 nA, const std::function<void*(esm_OutMemStream&)>& blockOfA, int64 sizeA) {
  esm_OutMemStream out(esm_IO_BINARY);
  std::vector<uint8> bytes(static_cast<size_t>(nA));
  // The cast keeps the low eight bits, so the pattern repeats every 256 bytes: in the row of 9000
  // bytes the last one, number 8999, is 39.
  for (int32 i = 0; i < nA; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8>(i);
  out._write(bytes.data(), nA);
  void* block = blockOfA(out);
  // The whole text is compared, signature included. An open() that went through, or one that
  // failed for another reason, gives a different string and fails the row.
  if (errorOf([&] { out.open(block, sizeA, esm_IO_BINARY); }) != kStreamsOwnBlock) return false;
  out._put(7);
  bytes.push_back(7);
  // The size counts the byte put after the refusal: 100 bytes become 101, and the last must be 7.
  // Comparing the whole content shows that the refused open() neither emptied nor moved what was
  // written before it.
  return out.open() && out.size() == nA + 1 && memcmp(out.data(), bytes.data(), bytes.size()) == 0;
}

// An object that owns a file reference, as modules own theirs.
class RefHolder : public ebs_Object {
 public:
  const ebs_ClassId& classId() const override { return ebs_basicClassId(ebs_CID_Object); }
  ebs_ObjectFRef ref;
};

// A reference whose object is a holder of a reference named "inner.dat"
// that holds the integer 5; the holder is kept by the reference alone.
void holdRefHolder(ebs_ObjectFRPtr& ptrA, RefHolder*& holderA) {
  ebs_ObjectPtr holder;
  holder.adopt(new RefHolder());
  // The raw pointer owns nothing. It serves the caller to name the inner reference and dangles as
  // soon as the object it points to is replaced, so it must not be used after the assignment under
  // test.
  holderA = static_cast<RefHolder*>(holder.get());
  ebs_ObjectPtr five;
  five.adopt(new ebs_IntObj(5));
  holderA->ref.ptr().setFileName("inner.dat");
  holderA->ref.ptr().share(five);
  // The local pointer ends with this function, which leaves ptrA as the one owner. Replacing what
  // ptrA holds therefore destroys the holder together with its inner reference, and that is the
  // situation the rows need.
  ptrA.share(holder);
}

bool refHoldsNamedFive(const ebs_ObjectFRPtr& ptrA) {
  // The cast yields null for an empty pointer as well as for an object of another class, so a
  // wrong result makes the check false instead of reading a value that is not there.
  const ebs_IntObj* five = dynamic_cast<const ebs_IntObj*>(ptrA.get());
  return ptrA.fileName() == "inner.dat" && five != nullptr && five->value == 5;
}

// A byte array holding the stored form of a 100-byte array, read from
// those very bytes, must become that array.
bool byteArrReadsItsOwnForm(esm_IOType ioTypeA, bool fitMemoryA) {
  ebs_ByteArr hundred(100);
  // Values wrap at 256: element 85 is 255, element 86 is 2 and element 99 is 41. Neighbours
  // differ, so a shifted or cut read shows up in the comparison.
  for (int32 i = 0; i < 100; ++i) hundred[i] = static_cast<uint8>(3 * i);
  ebs_ByteArr arr;
  hundred.writeToByteArr(arr, ioTypeA);
  arr.fitMemory = fitMemoryA;
  // Source and target are the same array. The bytes it holds describe an array of a hundred
  // elements and are not those elements themselves, so the read has to replace both content and
  // size while the form is still needed.
  arr.readFromByteArr(arr, ioTypeA);
  return arr == hundred;
}

// A pointer that holds a byte array of formA reads a new object through
// readA from a stream over those very bytes: the array must outlive the read.
template <class Ptr>
bool readsFromItsHeldBytes(const std::string& formA, const std::function<void(Ptr&, esm_InStream&)>& readA,
                           const std::function<bool(const Ptr&)>& checkA) {
  ebs_ByteArr* bytes = new ebs_ByteArr(static_cast<int32>(formA.size()));
  memcpy(bytes->data, formA.data(), formA.size());
  Ptr ptr;
  // From here ptr owns the array, while bytes is kept as a plain pointer to set up the stream.
  ptr.adopt(bytes);
  // The stream borrows the block and does not keep the array alive. Once readA has replaced the
  // pointee, bytes and the stream may both refer to released memory, which is why the check looks
  // at ptr alone.
  esm_InMemStream in(bytes->data, bytes->size(), esm_IO_ASCII);
  readA(ptr, in);
  return checkA(ptr);
}

// The mask keeps the low twelve bits as the number of the class, so 0x1005 and 0x005 lead to the
// same one. The function has this shape because the family pointer below takes it as a template
// argument.
const ebs_ClassId& basicClassOf(uint32 idA) { return ebs_basicClassId(static_cast<int32>(idA & 0xfff)); }
typedef ebs_FamilyPtr<ebs_ByteArr, ebs_CID_ByteArr, basicClassOf, false> ByteArrFamilyPtr;

// A collection pointer holding a list whose only element is a byte array of
// an empty list's form loads a list from a stream over those bytes.
bool collectionLoadsFromBytesItsListKeeps() {
  const std::string form = formOf(ebs_ObjectList());
  ebs_ObjectList* list = new ebs_ObjectList();
  list->append().assign(ebs_ByteArr(static_cast<int32>(form.size())));
  // The array passed to assign() was a temporary, so the block to fill is that of the object the
  // list now holds. It has to be fetched from the list before the pointer takes the list over.
  ebs_ByteArr* bytes = static_cast<ebs_ByteArr*>(list->ref(0).get());
  memcpy(bytes->data, form.data(), form.size());
  ebs_ObjectCollectionPtr ptr;
  ptr.adopt(list);
  esm_InMemStream in(bytes->data, bytes->size(), esm_IO_ASCII);
  ptr.load(in);
  // The list held before had one element and the loaded one has none, so the form check also tells
  // a real load from a pointer that was left as it was.
  return ptr->isA(ebs_basicClassId(ebs_CID_ObjectList)) && formOf(*ptr) == form;
}

// blockA (the target's own block: its elements or characters, or those of
// an element) is made to hold formA, at least minCountA elements, fitted or
// not, and the target is read through readA from a memory stream over it
// (through a stream reference when byRefA). Read in place, resizing freed
// the block under the stream, emptying a string wrote its zero over the
// first character, or elements written overtook bytes not yet read. The
// target must then give formA's text form again (expectedA).
template <class Target, class Elem>
bool readsFromItsOwnBlock(Target& targetA, ert_TmplArr<Elem>& blockA, const std::string& formA, esm_IOType typeA,
                          bool fitMemoryA, int32 minCountA, const std::function<void(Target&, esm_InStream&)>& readA,
                          const std::string& expectedA, bool byRefA = false) {
  // Rounds the byte count up to whole elements: 10 bytes over elements of four bytes give (10 + 3)
  // / 4 = 3. A larger minCountA wins, for rows where the array must already have room for its
  // result.
  const int32 count = std::max<int32>(minCountA, static_cast<int32>((formA.size() + sizeof(Elem) - 1) / sizeof(Elem)));
  // Sizing comes first because it may move the block. The copy and the stream below both use the
  // address that holds after it, and nothing may resize the block again until the read starts.
  blockA.size(count);
  memcpy(static_cast<void*>(blockA.data), formA.data(), formA.size());
  blockA.fitMemory = fitMemoryA;
  // The length is that of the form and not of the rounded block, so the unused bytes behind it are
  // no part of the input.
  esm_InMemStream* in = new esm_InMemStream(blockA.data, static_cast<int64>(formA.size()), typeA);
  esm_InStreamRef ref;
  // The reference takes over the new stream in both cases; byRefA merely selects whether the
  // target sees the stream itself or the reference in front of it. A target that handles its own
  // block must recognise it through either.
  ref.attachNew(in);
  readA(targetA, byRefA ? static_cast<esm_InStream&>(ref) : *in);
  return formOf(targetA) == expectedA;
}

ebs_ByteArr fortyBytes() {
  ebs_ByteArr bytes(40);
  // The product wraps from element 37 on: 259 is stored as 3, and the last element, 273, as 17.
  for (int32 i = 0; i < 40; ++i) bytes[i] = static_cast<uint8>(7 * i);
  return bytes;
}

template <class Arr>
bool arrReadsFromItsOwnBlock(const Arr& sourceA, esm_IOType typeA, bool fitMemoryA, int32 minCountA = 0,
                             bool byRefA = false) {
  Arr arr;
  // The array is passed twice, once as the target to read and once as the block that carries the
  // form, since here both are the same object.
  return readsFromItsOwnBlock<Arr>(arr, arr, formOf(sourceA, typeA), typeA, fitMemoryA, minCountA,
                                   [](Arr& a, esm_InStream& in) { a.read(in); }, formOf(sourceA), byRefA);
}

// A set, list or array whose only element is a byte array holding the stored form
// of one holding the integer 9 (under id 5) reads from a stream over those
// very bytes: it must become that set, list or array.
template <class Collection>
bool collectionReadsBytesItsElementKeeps(esm_IOType ioTypeA) {
  Collection expected;
  Collection collection;
  // Points at the slot that will carry the bytes. The three kinds differ in how a slot is made: a
  // set creates it under an id, an array must be sized before it has one, and a list appends it.
  ebs_ObjectRef* held = nullptr;
  if constexpr (std::is_same_v<Collection, ebs_ObjectSet>) {
    expected.set(5).assign(ebs_IntObj(9));
    held = &collection.set(5);
  } else if constexpr (std::is_same_v<Collection, ebs_ObjectArr>) {
    expected.size(1);
    expected.data[0].assign(ebs_IntObj(9));
    collection.size(1);
    held = &collection.data[0];
  } else {
    expected.append().assign(ebs_IntObj(9));
    held = &collection.append();
  }
  const std::string form = formOf(expected, ioTypeA);
  // The slot keeps its own copy of the temporary array, so the form is written into the copy,
  // found through the slot. Reading the collection then replaces the very element the stream lies
  // over.
  held->assign(ebs_ByteArr(static_cast<int32>(form.size())));
  ebs_ByteArr* bytes = static_cast<ebs_ByteArr*>(held->get());
  memcpy(bytes->data, form.data(), form.size());
  esm_InMemStream in(bytes->data, bytes->size(), ioTypeA);
  collection.read(in);
  // Before the read the element was a byte array, not the integer 9, so an unchanged collection
  // cannot give this form.
  return formOf(collection, ioTypeA) == form;
}

// viewA borrows countA elements of ownerA's block from fromA on, as views
// of a part of an array are made (the block stays ownerA's).
template <class Arr>
void borrowPart(Arr& viewA, Arr& ownerA, int32 fromA, int32 countA) {
  viewA.data = ownerA.data + fromA;
  // Capacity equals size, so the view claims no room beyond its part. For start 2 and count 5 it
  // covers elements 2 to 6 and leaves 7 to 9 to the owner.
  viewA.sizeE = viewA.allocatedSize = countA;
  // Without this the view would release an address inside the owner's block at its end. The view
  // is valid just as long as the owner keeps that block in place.
  viewA.ownData = false;
}

// An array of tenA elements 0, 1, 2, ... (fitMemory as given) takes opA with
// a view of its elements 2 to 6 and must hold what it holds after the same
// operation with a copy of that view.
template <class Arr>
bool takesViewOfOwnBlock(bool fitMemoryA, const std::function<void(Arr&, const Arr&)>& opA) {
  Arr arr;
  arr.size(10);
  // Adding 0 turns the element into a plain arithmetic value, int for a short and float for a
  // float. decltype(arr[0]) alone would name a reference, to which the loop counter cannot be
  // cast.
  for (int32 i = 0; i < 10; ++i) arr[i] = static_cast<decltype(arr[0] + 0)>(i);
  // The model result is worked out on separate memory: expected is a copy made before the
  // operation, and part holds the values 2 to 6 in a block of its own, so no overlap can influence
  // it.
  Arr expected(arr);
  Arr part;
  part.size(5);
  for (int32 i = 0; i < 5; ++i) part[i] = arr[i + 2];
  opA(expected, part);
  // Set just before the operation under test, so filling the array and making the copy go the same
  // way for fitted and unfitted rows.
  arr.fitMemory = fitMemoryA;
  Arr view;
  borrowPart(view, arr, 2, 5);
  opA(arr, view);
  // The operation may have moved the array's block and left the view pointing at the old one, so
  // from here on the view is not read.
  return arr == expected;
}

TEST(BasicAliasing, ArgumentsThatArePartOfTheirTarget) {
  // The library is initialised before any row builds an object or looks up a class by its id.
  ebs_init();
  fa_test::expectEachHoldsInChild({
      {"stream over its one block", [] { return streamRefusesItsOwnBlock(100, [](esm_OutMemStream& o) { return o.data(); }, 100); }},
      {"stream over its joined blocks",
       [] { return streamRefusesItsOwnBlock(9000, [](esm_OutMemStream& o) { return o.data(); }, 9000); }},
      {"stream over a part of its block",
       [] { return streamRefusesItsOwnBlock(100, [](esm_OutMemStream& o) { return static_cast<uint8*>(o.data()) + 40; }, 8); }},
      {"file reference assigned a reference its object owns",
       [] {
         ebs_ObjectFRef outer;
         RefHolder* holder = nullptr;
         holdRefHolder(outer.ptr(), holder);
         // The right side lies inside the object that the left side holds. Both the file name and
         // the object have to be taken over before that object goes, and the check afterwards asks
         // for both.
         outer = holder->ref;
         return refHoldsNamedFive(outer.ptr());
       }},
      {"byte array read from its own binary form", [] { return byteArrReadsItsOwnForm(esm_IO_BINARY, false); }},
      {"byte array of a fitted block read from its own text form",
       [] { return byteArrReadsItsOwnForm(esm_IO_ASCII, true); }},
      {"string array read from a string it holds",
       [] {
         ebs_StringArr three;
         three.size(3);
         three[0] = "x";
         three[1] = "y";
         three[2] = "z";
         ebs_String form;
         // The form comes from a separate array, so arr starts with one long string instead of the
         // three short ones it has to end with.
         three.writeToString(form);
         ebs_StringArr arr;
         arr.size(1);
         arr[0] = form;
         // Reading must bring the array from one string to three and overwrite element 0, the very
         // string that is being read.
         arr.readFromString(arr[0]);
         return arr.size() == 3 && arr[0] == "x" && arr[2] == "z";
       }},
      {"file pointer assigned a pointer its object owns",
       [] {
         ebs_ObjectFRPtr outer;
         RefHolder* holder = nullptr;
         holdRefHolder(outer, holder);
         // The same case one level lower: here the file pointers are assigned directly, without
         // the reference objects around them, so the pointer's own assignment has to cope with its
         // source going away.
         outer = holder->ref.ptr();
         return refHoldsNamedFive(outer);
       }},
      {"boxed value read into the pointer that holds its bytes",
       [] {
         return readsFromItsHeldBytes<ebs_ObjectPtr>(
             formOf(ebs_IntObj(42)), [](ebs_ObjectPtr& p, esm_InStream& in) { ebs_IntObj::readNew(p, in); },
             [](const ebs_ObjectPtr& p) { return static_cast<const ebs_IntObj&>(*p).value == 42; });
       }},
      {"string object read into the pointer that holds its bytes",
       [] {
         return readsFromItsHeldBytes<ebs_ObjectPtr>(
             formOf(ebs_StringObj("abc")), [](ebs_ObjectPtr& p, esm_InStream& in) { ebs_StringObj::load(p, in); },
             [](const ebs_ObjectPtr& p) { return static_cast<const ebs_StringObj&>(*p).value == "abc"; });
       }},
      {"file list read into the pointer that holds its bytes",
       [] {
         return readsFromItsHeldBytes<ebs_ObjectPtr>(
             formOf(ebs_ObjectFList()), [](ebs_ObjectPtr& p, esm_InStream& in) { ebs_ObjectFList::load(p, in); },
             [](const ebs_ObjectPtr& p) { return p->isA(ebs_basicClassId(ebs_CID_ObjectFList)); });
       }},
      {"typed pointer loading from the bytes of its pointee",
       [] {
         ebs_ByteArr three(3);
         three[0] = 7;
         three[1] = 8;
         three[2] = 9;
         return readsFromItsHeldBytes<ert_TmplPtr<ebs_ByteArr>>(
             formOf(three), [](ert_TmplPtr<ebs_ByteArr>& p, esm_InStream& in) { p.load(in); },
             [&three](const ert_TmplPtr<ebs_ByteArr>& p) { return *p == three; });
       }},
      {"family pointer reading from the bytes of its pointee",
       [] {
         ebs_ByteArr two(2);
         two[0] = 5;
         two[1] = 6;
         return readsFromItsHeldBytes<ByteArrFamilyPtr>(
             formOf(two), [](ByteArrFamilyPtr& p, esm_InStream& in) { p.read(in); },
             [&two](const ByteArrFamilyPtr& p) { return *p.get() == two; });
       }},
      {"collection pointer loading from bytes its collection keeps", [] { return collectionLoadsFromBytesItsListKeeps(); }},
      {"object set read from bytes its element keeps (text)",
       [] { return collectionReadsBytesItsElementKeeps<ebs_ObjectSet>(esm_IO_ASCII); }},
      {"object set read from bytes its element keeps (binary)",
       [] { return collectionReadsBytesItsElementKeeps<ebs_ObjectSet>(esm_IO_BINARY); }},
      {"object list read from bytes its element keeps (text)",
       [] { return collectionReadsBytesItsElementKeeps<ebs_ObjectList>(esm_IO_ASCII); }},
      {"object list read from bytes its element keeps (binary)",
       [] { return collectionReadsBytesItsElementKeeps<ebs_ObjectList>(esm_IO_BINARY); }},
      {"object array read from bytes its element keeps (text)",
       [] { return collectionReadsBytesItsElementKeeps<ebs_ObjectArr>(esm_IO_ASCII); }},
      {"object array read from bytes its element keeps (binary)",
       [] { return collectionReadsBytesItsElementKeeps<ebs_ObjectArr>(esm_IO_BINARY); }},
      {"array assigned a view of its own block",
       [] { return takesViewOfOwnBlock<ebs_ShortArr>(false, [](ebs_ShortArr& a, const ebs_ShortArr& v) { a = v; }); }},
      {"fitted array assigned a view of its own block",
       [] { return takesViewOfOwnBlock<ebs_ShortArr>(true, [](ebs_ShortArr& a, const ebs_ShortArr& v) { a = v; }); }},
      {"full array appending a view of its own block",
       [] { return takesViewOfOwnBlock<ebs_ShortArr>(false, [](ebs_ShortArr& a, const ebs_ShortArr& v) { a.append(v); }); }},
      {"array selecting from a view of its own block",
       [] {
         return takesViewOfOwnBlock<ebs_FloatArr>(false, [](ebs_FloatArr& a, const ebs_FloatArr& v) {
           ebs_IntArr index;
           index.size(12);
           // The picks run 0 to 4 and start again, twelve in all. That is more than the ten
           // elements the array starts with, so the result cannot simply be laid over the old
           // content.
           for (int32 i = 0; i < 12; ++i) index[i] = i % 5;
           a.select(v, index);
         });
       }},
      {"fitted array reordered from a view of its own block",
       [] {
         return takesViewOfOwnBlock<ebs_FloatArr>(true, [](ebs_FloatArr& a, const ebs_FloatArr& v) {
           ebs_IntArr index;
           index.size(5);
           // The picks reverse the view. Written straight into the array, the values would overlap
           // their source: elements 0 to 3 become 6, 5, 4, 3, but element 4 would then read the 4
           // just stored in element 2 instead of the original 2.
           for (int32 i = 0; i < 5; ++i) index[i] = 4 - i;
           a.reorder(v, index);
         });
       }},
      {"fitted array cut from a view of its own block",
       [] {
         return takesViewOfOwnBlock<ebs_FloatArr>(true, [](ebs_FloatArr& a, const ebs_FloatArr& v) { a.subArr(v, 1, 3); });
       }},
      {"byte array read from a stream over its fitted block",
       [] { return arrReadsFromItsOwnBlock(fortyBytes(), esm_IO_BINARY, true); }},
      {"byte array read through a stream reference over its fitted block",
       [] { return arrReadsFromItsOwnBlock(fortyBytes(), esm_IO_BINARY, true, 0, true); }},
      {"float array of zeros read in text from a stream over its kept block",
       [] {
         ebs_FloatArr zeros;
         zeros.size(200);
         // A zero can take fewer characters in text than the four bytes of its float, so elements
         // written in place could run ahead of the reading position. The 1.5 at the very end shows
         // whether the text was still intact there.
         for (int32 i = 0; i < 200; ++i) zeros[i] = i == 199 ? 1.5f : 0.0f;
         // The minimum of 200 gives the array its final size beforehand, so the block can stay
         // where it is and the overlap of text and elements is what gets tested.
         return arrReadsFromItsOwnBlock(zeros, esm_IO_ASCII, false, 200);
       }},
      {"complex array read from a stream over its fitted block",
       [] {
         ebs_ComplexArr values;
         values.size(5);
         for (int32 i = 0; i < 5; ++i) values[i] = ebs_Complex(0.5f * i, -1.0f);
         return arrReadsFromItsOwnBlock(values, esm_IO_BINARY, true);
       }},
      {"int array growing in its open text form over its own block",
       [] {
         // The form is written by hand without a count, so the reader learns the size from the
         // closing bracket and has to grow on the way. The text has 12 + 20 + 150 + 2 = 184
         // characters, which fill 46 elements of four bytes, fewer than the sixty to be read.
         std::string form = "ebs_IntArr (";
         for (int32 i = 0; i < 60; ++i) form += " " + std::to_string(i);
         form += " )";
         ebs_IntArr expected;
         expected.size(60);
         for (int32 i = 0; i < 60; ++i) expected[i] = i;
         ebs_IntArr arr;
         return readsFromItsOwnBlock<ebs_IntArr>(arr, arr, form, esm_IO_ASCII, false, 0,
                                                 [](ebs_IntArr& a, esm_InStream& in) { a.read(in); }, formOf(expected));
       }},
      {"float array of arrays read from a stream over an inner array",
       [] {
         ebs_FloatArrArr source;
         source.size(3);
         for (int32 i = 0; i < 3; ++i) {
           source[i].size(4);
           for (int32 j = 0; j < 4; ++j) source[i][j] = 0.25f * (i + j);
         }
         ebs_FloatArrArr arr;
         arr.size(2);
         // The stream lies over the second inner array, while the read is called on the outer one.
         // Going from two inner arrays to three must not disturb the bytes of the one that carries
         // the input.
         return readsFromItsOwnBlock<ebs_FloatArrArr>(arr, arr[1], formOf(source, esm_IO_BINARY), esm_IO_BINARY, false,
                                                      0, [](ebs_FloatArrArr& a, esm_InStream& in) { a.read(in); },
                                                      formOf(source));
       }},
      {"string object read from a stream over its own characters",
       [] {
         ebs_StringObj text;
         return readsFromItsOwnBlock<ebs_StringObj>(text, text.value, formOf(ebs_StringObj("a longer text")),
                                                    esm_IO_ASCII, false, 0,
                                                    [](ebs_StringObj& t, esm_InStream& in) { t.read(in); },
                                                    formOf(ebs_StringObj("a longer text")));
       }},
      {"string read in binary from a stream over its own characters",
       [] {
         ebs_StringObj text;
         // A string in binary ends at a zero byte. Adding the character explicitly makes it count
         // in the length, 12 bytes here, so the stream contains it.
         const std::string form = std::string("binary text") + '\0';
         return readsFromItsOwnBlock<ebs_StringObj>(text, text.value, form, esm_IO_BINARY, false, 0,
                                                    [](ebs_StringObj& t, esm_InStream& in) { in >> t.value; },
                                                    formOf(ebs_StringObj("binary text")));
       }},
      {"token read from a stream over its own characters",
       [] {
         ert_String token;
         // No blank and no line end follow, so the token ends with the stream itself.
         const std::string form = std::string(100, 'x');
         // The token is a bare string and no object with a stored form. The holder takes its value
         // after the read, so that the common check can compare forms.
         ebs_StringObj holder;
         return readsFromItsOwnBlock<ebs_StringObj>(holder, token, form, esm_IO_ASCII, false, 0,
                                                    [&token](ebs_StringObj& h, esm_InStream& in) {
                                                      in >> token;
                                                      h.value = token.cStr();
                                                    },
                                                    formOf(ebs_StringObj(form.c_str())));
       }},
      {"string array read from a stream over one of its strings",
       [] {
         ebs_StringArr source;
         source.size(3);
         source[0] = "one";
         source[1] = "two";
         source[2] = "three";
         ebs_StringArr arr;
         arr.size(2);
         return readsFromItsOwnBlock<ebs_StringArr>(arr, arr[1], formOf(source), esm_IO_ASCII, false, 0,
                                                    [](ebs_StringArr& a, esm_InStream& in) { a.read(in); },
                                                    formOf(source));
       }},
      {"string list read in blocks from a stream over one of its strings",
       [] {
         ebs_StringListObj source;
         source.list.append(ebs_String("one"));
         source.list.append(ebs_String("a second, longer string"));
         ebs_StringListObj obj;
         obj.list.size(2);
         // The blocks of the list lie behind one of its own strings. The list must already have
         // two elements, or there would be no second string to carry the form.
         return readsFromItsOwnBlock<ebs_StringListObj>(obj, obj.list.element(1), formOf(source, esm_IO_BINARY),
                                                        esm_IO_BINARY, false, 0,
                                                        [](ebs_StringListObj& o, esm_InStream& in) { o.read(in); },
                                                        formOf(source));
       }},
      {"string list read in lines from a stream over one of its strings",
       [] {
         ebs_StringListObj expected;
         expected.list.append(ebs_String("one"));
         expected.list.append(ebs_String("a second, longer line"));
         ebs_StringListObj obj;
         obj.list.size(2);
         // The line end after the second line closes it and does not start a third, so the
         // expected list has two strings.
         return readsFromItsOwnBlock<ebs_StringListObj>(obj, obj.list.element(0), "one\na second, longer line\n",
                                                        esm_IO_ASCII, false, 0,
                                                        [](ebs_StringListObj& o, esm_InStream& in) { o.list.readLines(in); },
                                                        formOf(expected));
       }},
      {"command read from a stream over its own text (text and binary)",
       [] {
         // The quotation marks inside the text make the text form prove that the command comes
         // back unchanged, spaces and quoted name included.
         const ebs_Command source(ert_String("copy \"a file\" to another place"));
         bool held = true;
         for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
           ebs_Command command;
           // Each type starts with a fresh command, and after a failure the next type is not
           // tried, since held is tested first.
           held = held && readsFromItsOwnBlock<ebs_Command>(command, command.text, formOf(source, type), type, false, 0,
                                                            [](ebs_Command& c, esm_InStream& in) { c.read(in); },
                                                            formOf(source));
         }
         return held;
       }},
      {"int association read from a stream over one of its texts",
       [] {
         ebs_IntAssoc source;
         source.add(ebs_String("first"), 1);
         source.add(ebs_String("a second, longer text"), 2);
         ebs_IntAssoc assoc;
         // One entry is needed so that there is a text to lay the stream over. The read has to
         // replace this entry by the two of the source.
         assoc.add(ebs_String("held"), 7);
         return readsFromItsOwnBlock<ebs_IntAssoc>(assoc, const_cast<ebs_String&>(assoc.stringAt(0)),
                                                   formOf(source, esm_IO_BINARY), esm_IO_BINARY, false, 0,
                                                   [](ebs_IntAssoc& a, esm_InStream& in) { a.read(in); },
                                                   formOf(source));
       }},
      {"file pointer reading its name from a stream over that name",
       [] {
         ebs_ObjectFRPtr ptr("some/stored/name.dat");
         // This is a reference to the pointer's own string and no copy, so readFileName() assigns
         // to the characters its stream is reading. The result is therefore compared with a fresh
         // literal and not with this name.
         const ebs_String& name = ptr.fileName();
         esm_InMemStream in(name.cStr(), static_cast<int64>(name.length), esm_IO_ASCII);
         ptr.readFileName(in);
         return ptr.fileName() == ebs_String("some/stored/name.dat");
       }},
      {"line and zero-ended text read from a stream over their own characters",
       [] {
         const char* text = "a line longer than the first block of a string";
         ert_String line;
         ebs_StringObj holder;
         // The bytes after the line end must stay out of the result: the expected text stops
         // before "rest".
         const bool lineHeld = readsFromItsOwnBlock<ebs_StringObj>(holder, line, std::string(text) + "\nrest",
                                                                   esm_IO_ASCII, false, 0,
                                                                   [&line](ebs_StringObj& h, esm_InStream& in) {
                                                                     line.readLine(in);
                                                                     h.value = line;
                                                                   },
                                                                   formOf(ebs_StringObj(text)));
         ert_String zeroEnded;
         // The holder is used again; its earlier value is overwritten inside the read function.
         // Here a zero byte ends the text in the middle of the input, and what follows it must not
         // be taken.
         return lineHeld && readsFromItsOwnBlock<ebs_StringObj>(holder, zeroEnded, std::string(text) + '\0' + "rest",
                                                                esm_IO_BINARY, false, 0,
                                                                [&zeroEnded](ebs_StringObj& h, esm_InStream& in) {
                                                                  zeroEnded.readZeroTerminated(in);
                                                                  h.value = zeroEnded;
                                                                },
                                                                formOf(ebs_StringObj(text)));
       }},
  });
}

// A caller's block beside the stream's own is taken as before.
TEST(BasicAliasing, ACallersBlockIsStillTaken) {
  esm_OutMemStream out(esm_IO_BINARY);
  // Gives the stream a block of its own first, so that the later open() has something to tell the
  // caller's block from.
  out._put(1);
  uint8 block[4] = {};
  EXPECT_TRUE(out.open(block, 4, esm_IO_BINARY));
  out._put(9);
  EXPECT_EQ(9, block[0]);
  // The byte put before is not counted: opening over the caller's block starts the stream anew,
  // and its single byte lies in that block.
  EXPECT_EQ(1, out.size());
}

}  // namespace
