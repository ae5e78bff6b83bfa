// vpf_Sample: one stored training patch for the pose features, its bytes row
// after row with their mean and inverse standard deviation computed once when
// it is filled (read takes them as stored). The sample does not know its
// width: the feature that evaluates it supplies its own patch width, and
// vpf_Feature::activity( const vpf_Sample& ) refuses samples with fewer bytes
// than its patch. A float source shorter than widthA x heightA is refused;
// sizes without pixels leave statistics 0. One thread per object.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_SAMPLE_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_SAMPLE_H_

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/object.h"

class ets_FloatVec;

class vpf_Sample : public ebs_Object {
 public:
  vpf_Sample() {}
  vpf_Sample(const vpf_Sample& sampleA) : ert_RefCounted(), ebs_Object() { operator=(sampleA); }
  explicit vpf_Sample(const ebs_Object& objectA) { operator=(objectA); }
  ~vpf_Sample() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  virtual vpf_Sample& operator=(const vpf_Sample& sampleA);

  // Statistics to 0; the bytes stay.
  void init();
  // widthA x heightA bytes from patchA, rows imageWidthA apart.
  void assign(const uint8* patchA, int32 imageWidthA, int32 widthA, int32 heightA);
  // The first widthA x heightA floats stretched from [min, max] to bytes
  // (min and max over the whole array).
  void assign(const ebs_FloatArr& floatArrA, int32 widthA, int32 heightA);
  // (byte - avg) x invDev per byte.
  void normalizedVec(ets_FloatVec& vecA) const;
  // Diagnostics: norm, mean, min and max of the normalised values on the
  // library's standard output, and the values as a BMP picture (30 gray
  // levels a deviation around 128); the bytes as a PNG picture.
  void saveNormalized(const char* fileA, int32 widthA, int32 heightA) const;
  void saveData(const char* fileA, int32 widthA, int32 heightA) const;

  ebs_ByteArr dataE;
  float avgE = 0.0f;
  float invDevE = 0.0f;

 private:
  // Mean and inverse deviation of countA pixels from their sums. The sums
  // are 64-bit: in 32 bits the squares of a patch above 66051 pixels wrapped
  // to a wrong deviation (often NaN, taken as none); below that the values,
  // and so every bit of the result, are those of 32-bit sums.
  void finish(int64 countA, uint64 sumA, uint64 sqrSumA);
};

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_SAMPLE_H_
