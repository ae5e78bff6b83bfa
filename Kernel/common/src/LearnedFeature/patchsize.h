// vlf_PatchSize: the width and height in pixels of the window a learned
// feature, detector or classifier works on. Stores whatever it is given or
// reads (validation belongs to its users). Text input also takes the short
// form "( width, height )" without a header. Any two compare equal (classes).
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_PATCHSIZE_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_PATCHSIZE_H_

#include "Kernel/common/src/Basic/object.h"

class vlf_PatchSize : public ebs_Object {
 public:
  vlf_PatchSize() {}
  vlf_PatchSize(int32 widthA, int32 heightA) : widthE(widthA), heightE(heightA) {}
  vlf_PatchSize(const vlf_PatchSize& sizeA);
  explicit vlf_PatchSize(const ebs_Object& objectA);
  ~vlf_PatchSize() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  virtual vlf_PatchSize& operator=(const vlf_PatchSize& sizeA);

  int32 widthE = 0;
  int32 heightE = 0;
};

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_PATCHSIZE_H_
