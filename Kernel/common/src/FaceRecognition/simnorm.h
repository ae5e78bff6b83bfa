// The recognition library's three small choice sets: how complex Gabor
// coefficients are laid out as floats (vfr_CmplVecDataType), how pair
// similarities of clusters are combined (vfr_SimNorm) and the family of
// similarity types (vfr_SimType, names only). Each has its names, a parse
// and stream forms (text: the name; binary: the raw int32, unchecked).
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_SIMNORM_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_SIMNORM_H_

#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"

enum vfr_CmplVecDataType : int32 {
  vfr_ABS_ONLY = 0,
  vfr_PHS_ONLY = 1,
  vfr_ABS_PHS_CONCAT = 2,
  vfr_ABS_PHS_INTERL = 3,
};

enum vfr_SimNorm : int32 {
  vfr_SIM_NORM_MAX = 0,
  vfr_SIM_NORM_AVG = 1,
  vfr_SIM_NORM_RMS = 2,
};

// Value 2k + 1 is value 2k's variant with deviation ("_DEV").
enum vfr_SimType : int32 {
  vfr_RAW_SIM = 0,
  vfr_RAW_SIM_DEV = 1,
  vfr_SUB_MEAN = 2,
  vfr_SUB_MEAN_DEV = 3,
  vfr_SUB_MAX_1 = 4,
  vfr_SUB_MAX_1_DEV = 5,
  vfr_SUB_MAX_2 = 6,
  vfr_SUB_MAX_2_DEV = 7,
  vfr_SUB_4_MAX_2 = 8,
  vfr_SUB_4_MAX_2_DEV = 9,
  vfr_SUB_8_MAX_2 = 10,
  vfr_SUB_8_MAX_2_DEV = 11,
  vfr_SUB_16_MAX_2 = 12,
  vfr_SUB_16_MAX_2_DEV = 13,
  vfr_SUB_32_MAX_2 = 14,
  vfr_SUB_32_MAX_2_DEV = 15,
  vfr_0_1_SIM = 16,
};

// The value named exactly nameA; "... could not parse '%s'" otherwise.
vfr_CmplVecDataType vfr_cmplVecDataType(const char* nameA);
vfr_SimNorm vfr_simNorm(const char* nameA);
vfr_SimType vfr_simType(const char* nameA);
// Its name; other values raise "unhandled type value".
const char* vfr_name(vfr_CmplVecDataType cmplVecDataTypeA);
const char* vfr_name(vfr_SimNorm simNormA);
const char* vfr_name(vfr_SimType simTypeA);

esm_InStream& operator>>(esm_InStream& inA, vfr_CmplVecDataType& valueA);
esm_OutStream& operator<<(esm_OutStream& outA, vfr_CmplVecDataType valueA);
esm_InStream& operator>>(esm_InStream& inA, vfr_SimNorm& simNormA);
esm_OutStream& operator<<(esm_OutStream& outA, vfr_SimNorm simNormA);
esm_InStream& operator>>(esm_InStream& inA, vfr_SimType& valueA);
esm_OutStream& operator<<(esm_OutStream& outA, vfr_SimType valueA);

// The integer form of vfr_SimNorm in every stream mode (text "%i"), stored
// without a range check.
esm_InStream& vfr_readInt(esm_InStream& inA, vfr_SimNorm& simNormA);
esm_OutStream& vfr_writeInt(esm_OutStream& outA, vfr_SimNorm simNormA);

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_SIMNORM_H_
