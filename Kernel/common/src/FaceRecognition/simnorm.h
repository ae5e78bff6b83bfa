// vfr_SimNorm, how pair similarities of clusters are combined: its names,
// parse and stream forms (text: the name; binary: the raw int32). The
// face-recognition relators that hold it interpret it; the fused relator
// only reads and drops it from an old stored form.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_SIMNORM_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_SIMNORM_H_

#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"

enum vfr_SimNorm : int32 {
  vfr_SIM_NORM_MAX = 0,
  vfr_SIM_NORM_AVG = 1,
  vfr_SIM_NORM_RMS = 2,
};

// The value named exactly nameA; "... could not parse '%s'" otherwise.
vfr_SimNorm vfr_simNorm(const char* nameA);
// Its name; other values raise "unhandled type value".
const char* vfr_name(vfr_SimNorm simNormA);
esm_InStream& operator>>(esm_InStream& inA, vfr_SimNorm& simNormA);
esm_OutStream& operator<<(esm_OutStream& outA, vfr_SimNorm simNormA);

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_SIMNORM_H_
