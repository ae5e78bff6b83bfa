// The image scanners' 5-tap pre filter, kernel (-1, 2, 6, 2, -1) / 8 with
// the result clamped to 0...255, as two separable passes (rows, then
// columns) through one scratch block; the two outermost rows and columns
// repeat the nearest filtered value. Pointers and sizes come from callers;
// images under 5 x 5 (whose borders would repeat values never computed) and
// strides that make rows overlap are refused with ert_Error before anything
// is read. Reentrant.
#ifndef KERNEL_COMMON_SRC_BASIC_PREFILTER_H_
#define KERNEL_COMMON_SRC_BASIC_PREFILTER_H_

#include "Kernel/common/src/Basic/types.h"

// strideA: bytes between rows of both images; bytes beyond widthA in a row of
// dstA are not written.
void vpf_preFilter(const uint8* srcA, int32 widthA, int32 heightA, int32 strideA, uint8* dstA);

// The column pass alone on columnsA columns columnStepA bytes apart, rows
// rowStrideA bytes apart; nothing for columnsA <= 0.
void vpf_preFilterColumns(const uint8* srcA, int32 heightA, int32 columnsA, int32 columnStepA, int32 rowStrideA,
                          uint8* dstA);

#endif  // KERNEL_COMMON_SRC_BASIC_PREFILTER_H_
