// The pattern-table bit features: every block of the patch is matched
// against a stored bit pattern (exactly for the 2x2 blocks, within a
// per-block threshold of 0 to 7 differing bits for the 2x4 blocks), the match
// bits of four blocks index a group's 16 int16 table values, and the sum of
// the values times the activity factor is the activity.
//   vbf_I04Dns2x2Ftr  2x2 blocks at every row of every column pair
//   vbf_I04Dns2x4Ftr  2x4 blocks at rows 0 to 28 of every column pair
//   vbf_I04Tld2x4Ftr  2x4 blocks tiling 8-column tiles
// create fills the words and the table from one pattern (threshold) byte and
// one real weight per block; the table value of a group is the sum of the
// weights of its matching blocks minus that of the others, after scaling the
// weights to a unit sum of magnitudes, quantised so the largest is 32767.
#ifndef KERNEL_COMMON_SRC_BITFEATURE_PATTERNTABLEFTR_H_
#define KERNEL_COMMON_SRC_BITFEATURE_PATTERNTABLEFTR_H_

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/BitFeature/feature.h"

// The fields and stored form the three classes share (not a class of the
// registry: each concrete class is a vbf_Feature of its own). It declares no
// virtual operation of its own, so that each class's typed assignment takes
// the first slot after the bit feature's, where callers through the table
// find it; each class's own write and read hand their differences to the
// shared code.
class vbf_PatternTableFtr : public vbf_Feature {
 public:
  vbf_PatternTableFtr() {}
  vbf_PatternTableFtr(const vbf_PatternTableFtr&) : ert_RefCounted(), vbf_Feature() {}
  ~vbf_PatternTableFtr() override {}

  void free() override {}
  int32 patchWidth() const override { return patchWidthE; }
  int32 patchHeight() const override { return patchHeightE; }

  int32 patchWidthE = 0;
  int32 patchHeightE = 0;
  ebs_IntArr dataArrE;  // "ptn arr" of the 2x2 class, "data arr" of the 2x4 classes
  ebs_ShortArr tableE;
  float activityFactorE = 0.0f;

 protected:
  void copyFields(const vbf_PatternTableFtr& featureA);
  // A table built by a create before it changes a field (see
  // vbf_internal::take), its factor and the weights' unit-sum scale.
  struct Table {
    ebs_ShortArr values;
    float factor = 0.0f;
    float scale = 0.0f;
  };
  // Builds the table of a patch heightA high from one weight per block,
  // consumed front to back by groups of groupSizeA(k) weights.
  static void buildTable(const ebs_FloatArr& weightsA, int32 groupsA, int32 heightA,
                         int32 (*groupSizeA)(int32 groupA, int32 heightA), Table& tableA);
  // The feature takes the table and its factor (allocating nothing).
  void takeTable(Table& tableA);
  // Reads what follows the height where the old forms differ there.
  using WordsReader = void (*)(const vbf_PatternTableFtr& featureA, esm_InStream& inA, int32 versionA,
                               ebs_IntArr& dataA);
  // Refuses (through refuseRead) counts that do not fit the stored size.
  using ReadCheck = void (*)(const vbf_PatternTableFtr& featureA, int32 widthA, int32 heightA,
                             const ebs_IntArr& dataA, const ebs_ShortArr& tableA);
  // How a class's stored form differs from the others': its version, the
  // key of its words, their reader (null: the words under the key) and the
  // check of what was read.
  struct Form {
    int32 version;
    const char* dataKey;
    WordsReader readWords;
    ReadCheck checkRead;
  };
  esm_OutStream& writeTable(esm_OutStream& outA, const Form& formA) const;
  esm_InStream& readTable(esm_InStream& inA, const Form& formA);
};

class vbf_I04Dns2x2Ftr : public vbf_PatternTableFtr {
 public:
  vbf_I04Dns2x2Ftr() {}
  vbf_I04Dns2x2Ftr(const vbf_I04Dns2x2Ftr& featureA) : ert_RefCounted(), vbf_PatternTableFtr() { operator=(featureA); }
  explicit vbf_I04Dns2x2Ftr(const ebs_Object& objectA) { operator=(objectA); }
  ~vbf_I04Dns2x2Ftr() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  using vbf_Feature::operator==;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  float activity(const uint32* patchA) const override;
  virtual vbf_I04Dns2x2Ftr& operator=(const vbf_I04Dns2x2Ftr& featureA);

  // Width at least 1, height a multiple of 4 from 4 to 32, and (W-1)*(H-1)
  // pattern bytes and weights, else refused before any change. Returns the
  // sum of the weights' magnitudes (1 when they are all 0).
  float create(int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const ebs_FloatArr& ffcArrA);

 protected:
  static const Form kForm;
  void checkRead(int32 widthA, int32 heightA, const ebs_IntArr& dataA, const ebs_ShortArr& tableA) const;
};

class vbf_I04Dns2x4Ftr : public vbf_PatternTableFtr {
 public:
  vbf_I04Dns2x4Ftr() {}
  vbf_I04Dns2x4Ftr(const vbf_I04Dns2x4Ftr& featureA) : ert_RefCounted(), vbf_PatternTableFtr() { operator=(featureA); }
  explicit vbf_I04Dns2x4Ftr(const ebs_Object& objectA) { operator=(objectA); }
  ~vbf_I04Dns2x4Ftr() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  using vbf_Feature::operator==;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  float activity(const uint32* patchA) const override;
  virtual vbf_I04Dns2x4Ftr& operator=(const vbf_I04Dns2x4Ftr& featureA);

  // Height 32, width at least 1 and (W-1)*29 entries in every array, else
  // refused before any change, as is a threshold above 7.
  void create(int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const ebs_ByteArr& thrArrA,
              const ebs_FloatArr& ffcArrA);

 protected:
  static const Form kForm;
  void checkRead(int32 widthA, int32 heightA, const ebs_IntArr& dataA, const ebs_ShortArr& tableA) const;
};

class vbf_I04Tld2x4Ftr : public vbf_PatternTableFtr {
 public:
  vbf_I04Tld2x4Ftr() {}
  vbf_I04Tld2x4Ftr(const vbf_I04Tld2x4Ftr& featureA) : ert_RefCounted(), vbf_PatternTableFtr() { operator=(featureA); }
  explicit vbf_I04Tld2x4Ftr(const ebs_Object& objectA) { operator=(objectA); }
  ~vbf_I04Tld2x4Ftr() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  using vbf_Feature::operator==;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  float activity(const uint32* patchA) const override;
  virtual vbf_I04Tld2x4Ftr& operator=(const vbf_I04Tld2x4Ftr& featureA);

  // Width a non-negative multiple of 8, height 32 and 4*W entries in every
  // array, else refused before any change, as is any threshold above 7.
  void create(int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const ebs_ByteArr& thrArrA,
              const ebs_FloatArr& ffcArrA);

 protected:
  static const Form kForm;
  // Version 1.00 kept the pattern words and the bias words apart.
  void readWords(esm_InStream& inA, int32 versionA, ebs_IntArr& dataA) const;
  void checkRead(int32 widthA, int32 heightA, const ebs_IntArr& dataA, const ebs_ShortArr& tableA) const;
};

#endif  // KERNEL_COMMON_SRC_BITFEATURE_PATTERNTABLEFTR_H_
