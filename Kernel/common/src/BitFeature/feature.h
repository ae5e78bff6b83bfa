// vbf_Feature, the abstract bit feature: it rates one window (patch) of a bit
// image with a float, its activity. The patch is patchWidth() consecutive
// 32-bit words, word c holding patch column c and bit r of a word patch row r
// (row 0 in the least significant bit). activity reads the feature and the
// patch only, allocates nothing and checks nothing: every stored count and
// position it relies on is checked when the feature is read or created, so
// the caller only has to make patchWidth() words readable. Any two bit
// features compare equal (no contents are compared).
#ifndef KERNEL_COMMON_SRC_BITFEATURE_FEATURE_H_
#define KERNEL_COMMON_SRC_BITFEATURE_FEATURE_H_

#include "Kernel/common/src/Basic/object.h"

class vbf_Feature : public ebs_Object {
 public:
  vbf_Feature() {}
  vbf_Feature(const vbf_Feature&) : ert_RefCounted(), ebs_Object() {}
  ~vbf_Feature() override {}

  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;

  virtual int32 patchWidth() const = 0;
  virtual int32 patchHeight() const = 0;
  virtual float activity(const uint32* patchA) const = 0;
};

// The number of set bits of every byte value; one read-only table that all
// features count with.
extern const uint8 vbf_bitCountTable[256];

// Set bits of a word as the features count them: four byte look-ups.
inline uint32 vbf_bitCount(uint32 wordA) {
  return static_cast<uint32>(vbf_bitCountTable[wordA & 0xff]) + vbf_bitCountTable[(wordA >> 8) & 0xff] +
         vbf_bitCountTable[(wordA >> 16) & 0xff] + vbf_bitCountTable[wordA >> 24];
}

#endif  // KERNEL_COMMON_SRC_BITFEATURE_FEATURE_H_
