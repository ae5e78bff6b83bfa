// Test doubles for the SDK's module handles: a small library of modules
// (library 0x40f, "vst_") that the registry can create while a blob is read.
// vst_PassModule leaves the carrier as it is; vst_RejectModule clears its
// approval; vst_ColorModule refuses with the colour-image text of the
// library's colour detectors; vst_FailModule fails in both steps and
// answers the command "set value" (float argument, handed back);
// vst_PoseModule writes a pose entry of three angles; vst_RangeModule
// answers "set range" (two floats) and refuses an upper bound above 100.
#ifndef KERNEL_COMMON_SRC_SDK_TESTING_SDKDOUBLES_H_
#define KERNEL_COMMON_SRC_SDK_TESTING_SDKDOUBLES_H_

#include <string>

#include "Kernel/common/src/API/module.h"

enum vst_ClassNumber : uint32 {
  vst_CID_PassModule = 0x40f001,
  vst_CID_RejectModule = 0x40f002,
  vst_CID_ColorModule = 0x40f003,
  vst_CID_FailModule = 0x40f004,
  vst_CID_PoseModule = 0x40f005,
  vst_CID_RangeModule = 0x40f006,
};

// vtk_init first, then the doubles' table; once.
void vst_init();

// A new double of the class, by class id (the registry's factory).
ebs_Object* vst_create(uint32 classIdA);
// The same, held.
ebs_ObjectPtr vst_module(uint32 classIdA);

// The object's stored form: text, or binary (the class tag's first byte
// 0). The doubles' names do not resolve in text (their library slot has no
// tag), so they are stored in binary only.
std::string vst_blob(const ebs_Object& objectA, bool textA);

#endif  // KERNEL_COMMON_SRC_SDK_TESTING_SDKDOUBLES_H_
