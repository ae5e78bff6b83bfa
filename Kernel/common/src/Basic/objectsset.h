// ebs_ObjectSSet: objects under unique string keys, kept in a merged block
// and a sorted tail (keyedset_internal.h) and found by binary search; keys
// compare as signed bytes over their stored length, the shorter first. Each
// key lives in a counted string of its own slot, never shared with another
// set. Stored with version 100: fill merge size, block size, size and one
// "\"key\" = object" entry a line (binary: three int32, then zero-terminated
// keys beside references). Text without the block form holds keyed pairs:
// "{ ... }", "interpret { ... }" with literal values, or pairs up to
// "end_of_list". Typed readers convert the boxed values. A new key holding
// '"' is refused; copy is the typed assignment; the array's count-changing
// operations raise.
#ifndef KERNEL_COMMON_SRC_BASIC_OBJECTSSET_H_
#define KERNEL_COMMON_SRC_BASIC_OBJECTSSET_H_

#include "Kernel/common/src/Basic/keyedset_internal.h"
#include "Kernel/common/src/Basic/stringlist.h"

struct ebs_SSetTraits {
  typedef ebs_String Key;
  typedef ert_TmplPtr<ebs_String> Slot;
  static const char* const kSetSignature;
  static const char* const kMergeSignature;
  static const char* const kCheckSignature;
  static const char* const kReadSignature;
  static const char* const kKeyArrayName;
  static const int64 kMinBinaryKeyBytes = 1;  // the terminating zero
  static int compare(const ebs_String& aA, const ebs_String& bA) { return ebs_compareStrings(aA, bA); }
  static const ebs_String& key(const Slot& slotA) { return *slotA; }
  static Slot makeSlot(const ebs_String& keyA);
  // Whether the string of slotA, held by it alone, takes keyA's text in
  // its own block (setKeyInPlace, which then allocates nothing).
  static bool takesKeyInPlace(const Slot& slotA, const ebs_String& keyA) {
    return !slotA.isNull() && slotA->refCount == 1 && slotA->ownData &&
           !slotA->takesNewBlock(static_cast<int64>(keyA.length) + 1);
  }
  static void setKeyInPlace(Slot& slotA, const ebs_String& keyA);
  static void checkNewKey(const ebs_String& keyA);
  static bool isNullSlot(const Slot& slotA) { return slotA.isNull(); }
  [[noreturn]] static void nullSlotError(int32 indexA);
  [[noreturn]] static void orderError(int32 indexA, const ebs_String& keyA, const ebs_String& previousA);
  static void writeKey(esm_OutStream& outA, const ebs_String& keyA);
  static void readKey(esm_InStream& inA, Slot& slotA);
  static void readPairKey(esm_InStream& inA, ebs_String& keyA);
  // 'key' in an interpreted value: characters up to the closing quote, with
  // blanks, line ends and '#' comments between them left out.
  static ebs_String readIdentifier(esm_InStream& inA);
  [[noreturn]] static void undefinedIdentifier(esm_InStream& inA, const ebs_String& keyA);
};

class ebs_ObjectSSet : public ebs_KeyedSet<ebs_SSetTraits> {
 public:
  ebs_ObjectSSet() {}
  ebs_ObjectSSet(const ebs_ObjectSSet& setA);
  explicit ebs_ObjectSSet(const ebs_Object& objectA);
  ~ebs_ObjectSSet() override {}

  using ebs_ObjectArr::object;
  using ebs_ObjectArr::set;
  using ebs_ObjectCollection::index;

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override { return writeSet(outA); }
  esm_InStream& read(esm_InStream& inA) override { return readSet(inA); }
  ebs_Object& copy(const ebs_Object& objectA) override { return operator=(objectA); }
  virtual ebs_ObjectSSet& operator=(const ebs_ObjectSSet& setA);

  // Back to 1,024 and no block; the caller merges a set with a tail first.
  void init() {
    fillMergeSizeE = 1024;
    blockSizeE = 0;
  }

  int32 index(const ebs_String& stringA) const { return indexOfKey(stringA); }
  const ebs_ObjectRef& objectRef(const ebs_String& stringA) const;
  ebs_ObjectRef& objectRef(const ebs_String& stringA);
  ebs_ObjectRef& set(const ebs_String& stringA) { return insertKey(stringA); }
  ebs_Object& set(const ebs_String& stringA, const ebs_ClassId& classIdA) { return setClassOf(stringA, classIdA); }
  ebs_Object& set(const ebs_String& stringA, const ebs_Object& objectA) { return setObjectOf(stringA, objectA); }
  void remove(const ebs_String& stringA) { removeKey(stringA); }

  // Merges, then clones setA's elements in under their keys.
  ebs_ObjectSSet& add(const ebs_ObjectSSet& setA) {
    addSet(setA);
    return *this;
  }
  // Emptied, then clones of setA's elements under the keys of keysA that
  // setA holds, in list order.
  void select(const ebs_ObjectSSet& setA, const ebs_StringList& keysA);
  // setA's keys copied and its very objects shared.
  ebs_ObjectSSet& assignShared(const ebs_ObjectSSet& setA) {
    shareSet(setA);
    return *this;
  }

  // Typed readers: the element's boxed value converted, or the "cannot
  // convert" error; key forms raise "not contained" for an absent key, and
  // every form raises for an empty element or a position out of range.
  const ebs_String& toString(const ebs_String& stringA) const;
  bool toBool(const ebs_String& stringA) const;
  int32 toInt32(const ebs_String& stringA) const;
  int64 toInt64(const ebs_String& stringA) const;
  float toFloat(const ebs_String& stringA) const;
  double toDouble(const ebs_String& stringA) const;
  const ebs_String& indexedToString(int32 indexA) const;
  bool indexedToBool(int32 indexA) const;
  int32 indexedToInt32(int32 indexA) const;
  int64 indexedToInt64(int32 indexA) const;
  float indexedToFloat(int32 indexA) const;
  double indexedToDouble(int32 indexA) const;
};

#endif  // KERNEL_COMMON_SRC_BASIC_OBJECTSSET_H_
