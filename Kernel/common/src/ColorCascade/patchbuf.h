// vcf_PatchBuf owns the two integral images of a colour patch: the linear
// sums and the squared sums, four int32 channels a corner. A vcf_Patch made
// by vcf_Patch::create points into them and may be used only while the
// buffer lives and neither array is resized, assigned, read or freed.
#ifndef KERNEL_COMMON_SRC_COLORCASCADE_PATCHBUF_H_
#define KERNEL_COMMON_SRC_COLORCASCADE_PATCHBUF_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/ColorCascade/colorobject.h"

class vcf_PatchBuf : public ebs_Object {
 public:
  vcf_PatchBuf() {}
  VCF_COMMON_DECLS(vcf_PatchBuf);
  // Nothing to release early: free keeps every field.
  void free() override {}
  ~vcf_PatchBuf() override {}
  virtual vcf_PatchBuf& operator=(const vcf_PatchBuf& bufA);

  void init() {}

  ebs_IntArr linE;
  ebs_IntArr sqrE;
};

#endif  // KERNEL_COMMON_SRC_COLORCASCADE_PATCHBUF_H_
