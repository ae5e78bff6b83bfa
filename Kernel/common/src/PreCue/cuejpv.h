// The pre-cue library's records of the block image codec: the same code,
// fields, stored forms and streams as vpi_JpvParam / vpi_Jpv, registered as
// vpt_JpvParam (0x42b003) and vpt_Jpv (0x42b004) with their own assignment
// texts.
#ifndef KERNEL_COMMON_SRC_PRECUE_CUEJPV_H_
#define KERNEL_COMMON_SRC_PRECUE_CUEJPV_H_

#include "Kernel/common/src/PreImage/jpv.h"

struct vpt_JpvTraits {
  static const ebs_ClassId& paramClass();
  static const ebs_ClassId& codecClass();
  static constexpr const char* kParamAssign = "ebs_Object& vpt_JpvParam::operator=( const ebs_Object& objectA )";
  static constexpr const char* kCodecAssign = "ebs_Object& vpt_Jpv::operator=( const ebs_Object& objectA )";
};

typedef vpi_JpvParamOf<vpt_JpvTraits> vpt_JpvParam;
typedef vpi_JpvOf<vpt_JpvTraits> vpt_Jpv;

#endif  // KERNEL_COMMON_SRC_PRECUE_CUEJPV_H_
