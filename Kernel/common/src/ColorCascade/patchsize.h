// vcf_PatchSize, a window's width and height in pixels, as the precision
// detector stores the size it scans. Any int32 values are held and stored as
// they are; the user of the size checks it. A text stream may also give the
// compact "( w, h )" form in its place (no tag, no version); nothing writes it.
#ifndef KERNEL_COMMON_SRC_COLORCASCADE_PATCHSIZE_H_
#define KERNEL_COMMON_SRC_COLORCASCADE_PATCHSIZE_H_

#include "Kernel/common/src/ColorCascade/colorobject.h"

class vcf_PatchSize : public ebs_Object {
 public:
  vcf_PatchSize() {}
  vcf_PatchSize(int32 widthA, int32 heightA) : widthE(widthA), heightE(heightA) {}
  VCF_COMMON_DECLS(vcf_PatchSize);
  // Nothing to release early: free keeps every field.
  void free() override {}
  ~vcf_PatchSize() override {}
  virtual vcf_PatchSize& operator=(const vcf_PatchSize& sizeA);

  void init();

  int32 widthE = 0;
  int32 heightE = 0;
};

#endif  // KERNEL_COMMON_SRC_COLORCASCADE_PATCHSIZE_H_
