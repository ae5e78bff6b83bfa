// The face-finding library's float-image helpers, kept with the Fourier
// feature that uses them because the face-finding library builds on this
// one (its facefunctions.h includes this header): vfr_normalizeVec makes an
// image zero-mean with unit population deviation (all zeros when the deviation is 0 or rounding makes
// the variance negative); vfr_suppressBackground fades the pixels beyond a
// radius of (W div 2 - W div 8) from the centre toward the mean gray value
// with a logistic ramp (a non-empty image narrower than 2 pixels raises).
// Both work in place; empty images stay unchanged.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_FACENORMALIZE_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_FACENORMALIZE_H_

#include "Kernel/common/src/Image/floatimage.h"

void vfr_normalizeVec(eim_FloatImage& imageA);
void vfr_suppressBackground(eim_FloatImage& imageA);

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_FACENORMALIZE_H_
