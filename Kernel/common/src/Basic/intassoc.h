// ebs_IntAssoc: a two-way table between int32 keys and non-empty texts (class
// 16); every key names one text and every text one key. Texts are kept
// sorted (bytes compared as signed 8-bit values, the shorter text first on a
// common prefix) beside a permutation in ascending key order, so lookups
// both ways are binary searches. Texts are private copies. Failed changes
// leave the table as it was; a failed read keeps what it added before the
// failure. Texts that a stored form cannot carry are refused at write.
#ifndef KERNEL_COMMON_SRC_BASIC_INTASSOC_H_
#define KERNEL_COMMON_SRC_BASIC_INTASSOC_H_

#include "Kernel/common/src/Basic/bitfield.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/object.h"

class ebs_IntAssoc : public ebs_Object {
 public:
  ebs_IntAssoc() : numberOfAssocsE(0) {}
  ebs_IntAssoc(const ebs_IntAssoc& intAssocA);
  ~ebs_IntAssoc() override {}

  ebs_IntAssoc& operator=(const ebs_IntAssoc& intAssocA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  using ebs_Object::operator==;
  bool operator==(const ebs_IntAssoc& intAssocA) const;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  int32 size() const { return numberOfAssocsE; }
  const ebs_String& operator[](int32 keyA) const;
  int32 operator[](const ebs_String& stringA) const;
  bool findKey(const ert_String& stringA, int32& keyA) const;
  bool findString(int32 keyA, ert_String& stringA) const;
  bool contains(int32 keyA) const;
  bool contains(const ebs_String& stringA) const;
  // The entries in text order, for visiting all: positions 0 ... size() - 1.
  const ebs_String& stringAt(int32 positionA) const { return stringArrE[positionA]; }
  int32 keyAt(int32 positionA) const { return keyArrE[positionA]; }
  // A key not in use; false only when every int32 is taken.
  bool newKey(int32& keyA) const;

  void add(const ebs_String& stringA, int32 keyA);
  void remove(int32 keyA);
  void remove(const ebs_String& stringA, int32 keyA);
  // Adds what does not conflict; conflicts warn and keep the entry here.
  ebs_IntAssoc& operator+=(const ebs_IntAssoc& intAssocA);
  ebs_IntAssoc operator+(const ebs_IntAssoc& intAssocA) const;

  // Names joined by " | " to and from flags (bit k: the name of key k).
  // A name sets the flag of its key & 31, keys beyond bit 31 included.
  bool stringToBitField(const ert_String& stringA, ebs_BitField& bitFieldA) const;
  bool bitFieldToString(const ebs_BitField& bitFieldA, ert_String& stringA, int16 numberOfBitsA) const;

 private:
  // First position whose text is not smaller than textA (n when none).
  int32 stringPosition(const char* textA, int32 lengthA) const;
  // First position in key order whose key is not smaller than keyA.
  int32 keyPosition(int32 keyA) const;
  // The entry's position (string order) of keyA, or -1.
  int32 entryOfKey(int32 keyA) const;
  int32 entryOfString(const ert_String& stringA) const;

  ert_TmplArr<ebs_String> stringArrE;
  ebs_IntArr keyArrE;
  ebs_IntArr keyIndexArrE;
  int32 numberOfAssocsE;
};

#endif  // KERNEL_COMMON_SRC_BASIC_INTASSOC_H_
