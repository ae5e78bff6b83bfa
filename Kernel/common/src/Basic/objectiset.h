// ebs_ObjectISet: objects under unique int64 keys, kept in a merged block and
// a sorted tail (keyedset_internal.h) and found by binary search. Stored with
// version 100: fill merge size, block size, size and one "key = object" entry
// a line (binary: three int32 and key-reference pairs). Text without the
// block form holds keyed pairs: "{ ... }", "interpret { ... }" with literal
// values, or pairs up to "end_of_list". Typed readers convert the boxed
// values. copy is the typed assignment; the array's count-changing
// operations raise.
#ifndef KERNEL_COMMON_SRC_BASIC_OBJECTISET_H_
#define KERNEL_COMMON_SRC_BASIC_OBJECTISET_H_

#include "Kernel/common/src/Basic/keyedset_internal.h"

struct ebs_ISetTraits {
  typedef int64 Key;
  typedef int64 Slot;
  static const char* const kSetSignature;
  static const char* const kMergeSignature;
  static const char* const kCheckSignature;
  static const char* const kReadSignature;
  static const char* const kKeyArrayName;
  static const int64 kMinBinaryKeyBytes = 8;
  static int compare(int64 aA, int64 bA) { return aA < bA ? -1 : (aA > bA ? 1 : 0); }
  static const int64& key(const int64& slotA) { return slotA; }
  static int64 makeSlot(int64 keyA) { return keyA; }
  static bool takesKeyInPlace(int64, int64) { return true; }
  static void setKeyInPlace(int64& slotA, int64 keyA) { slotA = keyA; }
  static void checkNewKey(int64) {}
  static bool isNullSlot(int64) { return false; }
  static void nullSlotError(int32) {}
  [[noreturn]] static void orderError(int32 indexA, int64 keyA, int64 previousA);
  static void writeKey(esm_OutStream& outA, int64 keyA);
  static void readKey(esm_InStream& inA, int64& slotA);
  static void readPairKey(esm_InStream& inA, int64& keyA) { readKey(inA, keyA); }
  // 'key' in an interpreted value: the key and the closing quote.
  static int64 readIdentifier(esm_InStream& inA);
  [[noreturn]] static void undefinedIdentifier(esm_InStream& inA, int64 keyA);
};

class ebs_ObjectISet : public ebs_KeyedSet<ebs_ISetTraits> {
 public:
  ebs_ObjectISet() {}
  ebs_ObjectISet(const ebs_ObjectISet& setA);
  explicit ebs_ObjectISet(const ebs_Object& objectA);
  ~ebs_ObjectISet() override {}

  using ebs_ObjectArr::object;

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override { return writeSet(outA); }
  esm_InStream& read(esm_InStream& inA) override;
  ebs_Object& copy(const ebs_Object& objectA) override { return operator=(objectA); }
  virtual ebs_ObjectISet& operator=(const ebs_ObjectISet& setA);

  int32 index(int64 idA) const { return indexOfKey(idA); }
  const ebs_ObjectRef& objectRef(int64 idA) const;
  ebs_ObjectRef& objectRef(int64 idA);
  ebs_ObjectRef& set(int64 idA) { return insertKey(idA); }
  ebs_Object& set(int64 idA, const ebs_ClassId& cidA) { return setClassOf(idA, cidA); }
  ebs_Object& set(int64 idA, const ebs_Object& objectA) { return setObjectOf(idA, objectA); }
  void remove(int64 idA) { removeKey(idA); }

  ebs_ObjectISet& share(const ebs_ObjectISet& setA) {
    shareSet(setA);
    return *this;
  }
  void subSet(const ebs_ObjectISet& setA, const ert_TmplArr<int64>& idArrA);
  ebs_ObjectISet& add(const ebs_ObjectISet& setA) {
    addSet(setA);
    return *this;
  }

  // Typed readers: the element's boxed value converted, or the "cannot
  // convert" error; key forms raise "not contained" for an absent key, and
  // every form raises for an empty element or a position out of range.
  int32 toInt32(int64 idA) const;
  int64 toInt64(int64 idA) const;
  float toFloat(int64 idA) const;
  double toDouble(int64 idA) const;
  bool toBool(int64 idA) const;
  const ebs_String& toString(int64 idA) const;
  int32 indexedToInt32(int32 indexA) const;
  int64 indexedToInt64(int32 indexA) const;
  float indexedToFloat(int32 indexA) const;
  double indexedToDouble(int32 indexA) const;
  bool indexedToBool(int32 indexA) const;
  const ebs_String& indexedToString(int32 indexA) const;
};

#endif  // KERNEL_COMMON_SRC_BASIC_OBJECTISET_H_
